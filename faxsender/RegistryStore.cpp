/*
 * Reads and writes single named values in the registry. Each RegistryStore call opens its own Key,
 * which closes itself on return, so no handle is held between calls. Failures come back as nullopt
 * or false, without exceptions.
 */
#include "RegistryStore.h"

#include <vector>

namespace quillax {

namespace {

class Key {
public:
    Key(HKEY root, const std::wstring& path, REGSAM access) {
        // A failed open leaves a null handle, which callers test through get() and the destructor
        // skips.
        if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, access, nullptr, &m_key, nullptr) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~Key() {
        if (m_key) RegCloseKey(m_key);
    }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

}  // namespace

std::optional<std::wstring> RegistryStore::ReadString(const std::wstring& name) const {
    Key key(m_root, m_path, KEY_READ);
    if (!key.get()) return std::nullopt;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // Registry strings may be stored without a terminator, so the buffer is zeroed and has room
    // for one character more.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    // If the value has outgrown the buffer since the size was asked, this call fails and the
    // result is nullopt.
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) !=
        ERROR_SUCCESS)
        return std::nullopt;
    size_t n = got / sizeof(wchar_t);
    while (n > 0 && buf[n - 1] == L'\0') --n;   // the stored terminator
    return std::wstring(buf.data(), n);
}

std::optional<uint32_t> RegistryStore::ReadDword(const std::wstring& name) const {
    Key key(m_root, m_path, KEY_READ);
    if (!key.get()) return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof(value);
    // size goes in as the buffer's capacity and comes back as the stored length, so both type and
    // length are checked.
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return std::nullopt;
    return value;
}

bool RegistryStore::WriteString(const std::wstring& name, const std::wstring& value) {
    Key key(m_root, m_path, KEY_WRITE);
    if (!key.get()) return false;
    // The length is in bytes and includes the terminator: "abc" is written as 4 characters, 8
    // bytes.
    return RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RegistryStore::WriteDword(const std::wstring& name, uint32_t value) {
    Key key(m_root, m_path, KEY_WRITE);
    if (!key.get()) return false;
    DWORD v = value;
    return RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v)) ==
           ERROR_SUCCESS;
}

std::optional<uint32_t> ReadInterfaceLanguage() {
    HKEY key = nullptr;
    // The view flag makes 32-bit and 64-bit builds read the same key. Opening, unlike
    // RegCreateKeyExW, doesn't create a missing key.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\K7Q2\\Other", 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof(value);
    LONG rc = RegQueryValueExW(key, L"language", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    // Closed before the result is checked, so the early return below leaks no handle.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return std::nullopt;
    return value;
}

}  // namespace quillax
