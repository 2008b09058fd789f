/*
 * Turns the resource bytes of a module mapped as data into plain structures that tests can
 * compare. Module::Bytes copies a resource out, and the dialog, list and bitmap decoders work on
 * that copy, while the string table is gathered by an enumeration callback. Dialog and list data
 * pass through one forward cursor whose failure flag stays set once raised, so a decoder can read
 * several fields and check ok() afterwards. A missing resource comes back as false or as an empty
 * result.
 */
#include "ResourceReader.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace restest {

namespace {

// A cursor through the bytes of a template; every read checks the end.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool ok() const { return m_ok; }
    size_t offset() const { return m_at; }
    template <class T>
    T Get() {
        // A read past the end returns zero and leaves the position where it was; only m_ok tells
        // that zero from a stored one.
        T v{};
        if (m_at + sizeof(T) > m_n) {
            m_ok = false;
            return v;
        }
        memcpy(&v, m_p + m_at, sizeof(T));
        m_at += sizeof(T);
        return v;
    }
    // Rounds up to a multiple of 4 counted from the start of the data: 5 becomes 8, and 8 stays 8.
    void AlignDword() { m_at = (m_at + 3) & ~size_t(3); }
    void Skip(size_t n) { m_at + n <= m_n ? (void)(m_at += n) : (void)(m_ok = false); }
    std::wstring Text() {
        std::wstring s;
        // A failed Get returns 0, so a text cut off by the end of the data ends the loop as well.
        for (wchar_t c; m_ok && (c = Get<wchar_t>()) != 0;) s += c;
        return s;
    }
    // A name or an ordinal ("#n"); empty when none.
    std::wstring NameOrOrdinal() {
        WORD first = Get<WORD>();
        if (first == 0) return L"";
        if (first == 0xFFFF) return L"#" + std::to_wstring(Get<WORD>());
        // The word was the first character of a name, so step back and let Text read it again.
        m_at -= 2;
        return Text();
    }

private:
    const uint8_t* m_p;
    size_t m_n, m_at = 0;
    bool m_ok = true;
};

std::wstring Lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

// Templates store the predefined classes as ordinals 0x80 to 0x85, which NameOrOrdinal renders in
// decimal, so "#128" becomes "button". Other names are lowered because window class names ignore
// case.
std::wstring ClassName(const std::wstring& cls) {
    static const std::map<std::wstring, std::wstring> predefined = {
        {L"#128", L"button"}, {L"#129", L"edit"}, {L"#130", L"static"},
        {L"#131", L"listbox"}, {L"#132", L"scrollbar"}, {L"#133", L"combobox"}};
    auto it = predefined.find(cls);
    return it != predefined.end() ? it->second : Lower(cls);
}

}  // namespace

const Control* Dialog::Find(DWORD id) const {
    for (const Control& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

// Loading as a data file runs no code of the module. A failed load leaves the handle null, and
// Bytes and Strings then return nothing.
Module::Module(const std::string& path) { m_module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE); }

Module::~Module() {
    if (m_module) FreeLibrary(m_module);
}

std::vector<uint8_t> Module::Bytes(LPCWSTR type, LPCWSTR name) const {
    // FindResourceW takes the name before the type, the reverse of this method's parameters.
    HRSRC res = m_module ? FindResourceW(m_module, name, type) : nullptr;
    HGLOBAL data = res ? LoadResource(m_module, res) : nullptr;
    const uint8_t* p = data ? static_cast<const uint8_t*>(LockResource(data)) : nullptr;
    if (!p) return {};
    return std::vector<uint8_t>(p, p + SizeofResource(m_module, res));
}

// Controls are appended to out, so pass a fresh Dialog. After a false return it may be partly
// filled.
bool Module::ReadDialog(WORD id, Dialog& out) const {
    std::vector<uint8_t> bytes = Bytes(kDialogType, MAKEINTRESOURCEW(id));
    if (bytes.empty()) return false;
    Reader r(bytes.data(), bytes.size());
    if (r.Get<WORD>() != 1 || r.Get<WORD>() != 0xFFFF) return false;  // DLGTEMPLATEEX only
    r.Get<DWORD>();  // help id
    r.Get<DWORD>();  // extended style
    out.style = r.Get<DWORD>();
    WORD count = r.Get<WORD>();
    out.x = r.Get<short>(), out.y = r.Get<short>(), out.cx = r.Get<short>(), out.cy = r.Get<short>();
    r.NameOrOrdinal();  // menu
    r.NameOrOrdinal();  // class
    out.title = r.Text();
    // The font fields exist only with these styles; reading them regardless would shift every
    // control after them.
    if (out.style & (DS_SETFONT | DS_SHELLFONT)) {
        out.pointSize = r.Get<WORD>();
        r.Get<WORD>();  // weight
        r.Get<BYTE>();  // italic
        r.Get<BYTE>();  // character set
        out.font = r.Text();
    }
    for (WORD i = 0; i < count && r.ok(); ++i) {
        // Each control record starts on a DWORD boundary, whatever length the texts before it had.
        r.AlignDword();
        Control c;
        r.Get<DWORD>();  // help id
        r.Get<DWORD>();  // extended style
        c.style = r.Get<DWORD>();
        c.x = r.Get<short>(), c.y = r.Get<short>(), c.cx = r.Get<short>(), c.cy = r.Get<short>();
        c.id = r.Get<DWORD>();
        c.cls = ClassName(r.NameOrOrdinal());
        c.title = r.NameOrOrdinal();
        r.Skip(r.Get<WORD>());  // creation data
        out.controls.push_back(c);
    }
    // The size alone is not enough: a last control cut short is still pushed, and only ok()
    // reveals it.
    return r.ok() && out.controls.size() == count;
}

std::map<WORD, std::vector<std::string>> Module::ReadListData(WORD id) const {
    std::map<WORD, std::vector<std::string>> lists;
    std::vector<uint8_t> bytes = Bytes(MAKEINTRESOURCEW(240), MAKEINTRESOURCEW(id));
    Reader r(bytes.data(), bytes.size());
    while (r.ok() && r.offset() + 2 <= bytes.size()) {
        WORD control = r.Get<WORD>();
        if (control == 0) break;
        r.Get<WORD>();  // message
        DWORD length = r.Get<DWORD>();
        // The length comes from the data, so it is checked before the text is built from that many
        // bytes.
        if (!r.ok() || r.offset() + length > bytes.size()) break;
        std::string text(reinterpret_cast<const char*>(bytes.data() + r.offset()), length);
        text.resize(strnlen(text.c_str(), length));
        lists[control].push_back(text);
        r.Skip(length);
    }
    return lists;
}

namespace {
// A string block n holds the strings 16 (n - 1) to 16 n - 1, each a counted text.
BOOL CALLBACK AddStringBlock(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR param) {
    auto& out = *reinterpret_cast<std::map<UINT, std::wstring>*>(param);
    if (!IS_INTRESOURCE(name)) return TRUE;
    const UINT block = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    HRSRC res = FindResourceW(module, name, kStringType);
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    const WCHAR* p = data ? static_cast<const WCHAR*>(LockResource(data)) : nullptr;
    if (!p) return TRUE;
    const WCHAR* end = p + SizeofResource(module, res) / sizeof(WCHAR);
    for (UINT i = 0; i < 16 && p < end; ++i) {
        const WORD n = *p++;
        // An empty slot still takes its length word, so i keeps counting but no entry is made. In
        // block 7, slot 4 is string 6 * 16 + 4 = 100.
        if (n > 0 && p + n <= end) out[(block - 1) * 16 + i] = std::wstring(p, n);
        p += n;
    }
    return TRUE;
}
}  // namespace

std::map<UINT, std::wstring> Module::Strings() const {
    std::map<UINT, std::wstring> strings;
    if (m_module) EnumResourceNamesW(m_module, kStringType, AddStringBlock, reinterpret_cast<LONG_PTR>(&strings));
    return strings;
}

uint32_t Bitmap::Pixel(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

Bitmap ReadBitmap(const Module& module, LPCWSTR name) {
    Bitmap b;
    std::vector<uint8_t> bytes = module.Bytes(kBitmapType, name);
    if (bytes.size() < sizeof(BITMAPINFOHEADER)) return b;
    BITMAPINFOHEADER h;
    memcpy(&h, bytes.data(), sizeof h);
    if (h.biBitCount != 24 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) return b;
    const int w = h.biWidth, height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
    // DIB rows are padded to 4 bytes: a width of 17 needs 51 bytes and takes 52.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
    const size_t offset = h.biSize + h.biClrUsed * 4;
    if (bytes.size() < offset + stride * height) return b;
    b.width = w, b.height = height;
    b.rgb.resize(static_cast<size_t>(w) * height * 3);
    for (int y = 0; y < height; ++y) {
        // With 16 bottom-up rows, the top row y = 0 is stored row 15.
        const int row = h.biHeight > 0 ? height - 1 - y : y;  // bottom-up unless the height is negative
        const uint8_t* src = bytes.data() + offset + stride * row;
        for (int x = 0; x < w; ++x) {
            uint8_t* dst = &b.rgb[(static_cast<size_t>(y) * w + x) * 3];
            dst[0] = src[x * 3 + 2], dst[1] = src[x * 3 + 1], dst[2] = src[x * 3];
        }
    }
    return b;
}

// Bitmaps of different sizes count as different, and two empty ones as equal.
bool DifferBeyondSignature(const Bitmap& a, const Bitmap& b) {
    if (a.width != b.width || a.height != b.height) return true;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if ((x >= 4 || y >= 4) && a.Pixel(x, y) != b.Pixel(x, y)) return true;
    return false;
}

}  // namespace restest
