// Reads the resources of a built module back from its bytes (loaded as a data file): dialog
// templates with their controls, the type-240 list data, the string table and 24-bit bitmaps.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace restest {

// The resource types, in their wide form.
inline LPCWSTR const kCursor = MAKEINTRESOURCEW(1), kBitmapType = MAKEINTRESOURCEW(2), kDialogType = MAKEINTRESOURCEW(5),
                     kStringType = MAKEINTRESOURCEW(6), kCursorGroup = MAKEINTRESOURCEW(12);

struct Control {
    DWORD id = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring cls;    // lower case; the predefined classes by name ("button", "edit", ...)
    std::wstring title;  // "#n" for an ordinal
};

struct Dialog {
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring title;
    WORD pointSize = 0;
    std::wstring font;
    std::vector<Control> controls;
    const Control* Find(DWORD id) const;
};

// A module loaded as a data file for as long as the object lives.
class Module {
public:
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    HMODULE Handle() const { return m_module; }

    // The bytes of a resource, empty when it is missing.
    std::vector<uint8_t> Bytes(LPCWSTR type, LPCWSTR name) const;
    // False when the template is missing or does not parse.
    bool ReadDialog(WORD id, Dialog& out) const;
    // The type-240 list data of a dialog: control id -> the texts in order.
    std::map<WORD, std::vector<std::string>> ReadListData(WORD id) const;
    // Every string of the table.
    std::map<UINT, std::wstring> Strings() const;

private:
    HMODULE m_module = nullptr;
};

// A 24-bit bitmap resource decoded from its DIB; empty (width 0) when missing or not 24-bit.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top row first, 3 bytes a pixel in R, G, B order
    uint32_t Pixel(int x, int y) const;  // 0xRRGGBB
};
Bitmap ReadBitmap(const Module& module, LPCWSTR name);
// True when the two bitmaps differ outside the 4x4 signature block.
bool DifferBeyondSignature(const Bitmap& a, const Bitmap& b);

}  // namespace restest
