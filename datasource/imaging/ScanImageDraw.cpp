// Drawing an image to a device context (Windows only); the display copy is built window-free.
#include "ScanImage.h"

BOOL CScanImage::Draw(HDC dc, const RECT* dst, const RECT* src, DWORD rop) {
    if (!dst || !src) return TRUE;
    if (!BuildDisplay(*src)) return TRUE;
    const auto* hdr = reinterpret_cast<const DisplayInfoHeader*>(m_displayInfo);
    StretchDIBits(dc, dst->left, dst->top, dst->right - dst->left, dst->bottom - dst->top, 0, 0, hdr->biWidth,
                  hdr->biHeight, m_displayRows, reinterpret_cast<const BITMAPINFO*>(m_displayInfo), DIB_RGB_COLORS,
                  rop);
    return TRUE;
}
