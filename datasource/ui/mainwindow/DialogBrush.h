// The one brush the dialogs return for their edit boxes and list boxes: RGB(212, 208, 199),
// made on first use and kept until the module is unloaded.
#pragma once
#include <windows.h>

HBRUSH GetDialogBkBrush();

// A solid brush of the module: made with its owner (a function-local static) and deleted when the
// module unloads.
class ModuleBrush {
public:
    explicit ModuleBrush(COLORREF colour) : m_brush(::CreateSolidBrush(colour)) {}
    ~ModuleBrush() { ::DeleteObject(m_brush); }
    ModuleBrush(const ModuleBrush&) = delete;
    ModuleBrush& operator=(const ModuleBrush&) = delete;
    HBRUSH Handle() const { return m_brush; }

private:
    HBRUSH m_brush;
};
