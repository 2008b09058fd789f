// The value store under Software\VAZ\Quillax: a thin seam over the registry key so that the
// codecs and forms also run on a store held in memory (native tests, form tests).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace quillax {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // nullopt when the value is missing, unreadable or of another type.
    virtual std::optional<std::wstring> ReadString(const std::wstring& name) const = 0;
    virtual std::optional<uint32_t> ReadDword(const std::wstring& name) const = 0;
    // false when the store refused the write.
    virtual bool WriteString(const std::wstring& name, const std::wstring& value) = 0;
    virtual bool WriteDword(const std::wstring& name, uint32_t value) = 0;
};

class MemorySettingsStore : public SettingsStore {
public:
    using Value = std::variant<std::wstring, uint32_t>;

    std::optional<std::wstring> ReadString(const std::wstring& name) const override {
        auto it = values.find(name);
        if (it == values.end() || !std::holds_alternative<std::wstring>(it->second)) return std::nullopt;
        return std::get<std::wstring>(it->second);
    }
    std::optional<uint32_t> ReadDword(const std::wstring& name) const override {
        auto it = values.find(name);
        if (it == values.end() || !std::holds_alternative<uint32_t>(it->second)) return std::nullopt;
        return std::get<uint32_t>(it->second);
    }
    bool WriteString(const std::wstring& name, const std::wstring& value) override {
        if (readOnly) return false;
        values[name] = value;
        return true;
    }
    bool WriteDword(const std::wstring& name, uint32_t value) override {
        if (readOnly) return false;
        values[name] = value;
        return true;
    }

    std::map<std::wstring, Value> values;
    bool readOnly = false;
};

}  // namespace quillax
