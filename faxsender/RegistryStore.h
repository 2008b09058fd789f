// SettingsStore over a registry key (opened with creation allowed at every access), and the
// program's interface language.
#pragma once
#include <windows.h>

#include <string>

#include "SettingsStore.h"

namespace quillax {

class RegistryStore : public SettingsStore {
public:
    RegistryStore(HKEY root, std::wstring path) : m_root(root), m_path(std::move(path)) {}

    std::optional<std::wstring> ReadString(const std::wstring& name) const override;
    std::optional<uint32_t> ReadDword(const std::wstring& name) const override;
    bool WriteString(const std::wstring& name, const std::wstring& value) override;
    bool WriteDword(const std::wstring& name, uint32_t value) override;

private:
    HKEY m_root;
    std::wstring m_path;
};

// The value "language" under HKLM\SOFTWARE\K7Q2\Other (32-bit view), read only; nullopt when
// the key or value is missing or not a 32-bit integer.
std::optional<uint32_t> ReadInterfaceLanguage();

}  // namespace quillax
