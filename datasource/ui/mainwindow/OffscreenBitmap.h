// The drawing surface on which the windows compose their pictures before copying them to the
// screen: a memory context on the display with a display-compatible bitmap of a chosen size.
// While a bitmap exists it is selected into the memory context.
#pragma once
#include <afxwin.h>

class COffscreenBitmap {
public:
    COffscreenBitmap();
    ~COffscreenBitmap();
    COffscreenBitmap(const COffscreenBitmap&) = delete;
    COffscreenBitmap& operator=(const COffscreenBitmap&) = delete;

    // A new bitmap of that size (undefined pixels) in place of the old one; FALSE for a size not
    // above 0 x 0 or a bitmap that cannot be made, and the old bitmap stays.
    BOOL Create(const SIZE& size);
    // The memory context, owned by the surface and valid until the next Create or destruction;
    // FALSE when there is none.
    BOOL GetMemDC(CDC** out);
    // Deselects and deletes the bitmap.
    BOOL Release();

private:
    CGdiObject* m_previous = nullptr;
    CBitmap* m_bitmap = nullptr;
    int m_width = 0;
    int m_height = 0;
    CDC* m_displayDC = nullptr;
    CDC* m_memoryDC = nullptr;
    int m_savedState = 0;
};
