/*
 * Keeps one memory context for the object's whole life and swaps bitmaps through it, with SaveDC
 * before each selection and RestoreDC to undo it.
 */
#include "OffscreenBitmap.h"

#include <new>

COffscreenBitmap::COffscreenBitmap() {
    m_displayDC = new (std::nothrow) CDC;
    if (!m_displayDC || !m_displayDC->CreateDC("DISPLAY", nullptr, nullptr, nullptr)) return;
    m_memoryDC = new (std::nothrow) CDC;
    if (m_memoryDC && !m_memoryDC->CreateCompatibleDC(m_displayDC)) {
        delete m_memoryDC;
        m_memoryDC = nullptr;
    }
    // Gives the first Release a state to restore before there is a bitmap.
    if (m_memoryDC) m_savedState = m_memoryDC->SaveDC();
}

COffscreenBitmap::~COffscreenBitmap() {
    Release();
    delete m_memoryDC;
    delete m_displayDC;
}

BOOL COffscreenBitmap::Create(const SIZE& size) {
    if (size.cx <= 0 || size.cy <= 0 || !m_memoryDC) return FALSE;
    // The new bitmap first: a failure keeps the surface the owner has.
    CBitmap* bitmap = new (std::nothrow) CBitmap;
    if (!bitmap) return FALSE;
    if (!bitmap->CreateCompatibleBitmap(m_displayDC, size.cx, size.cy)) {
        delete bitmap;
        return FALSE;
    }
    Release();
    // Release has used up the saved state, so a new one is needed before the bitmap is selected.
    m_savedState = m_memoryDC->SaveDC();
    m_previous = m_memoryDC->SelectObject(bitmap);
    m_bitmap = bitmap;
    m_width = size.cx;
    m_height = size.cy;
    return TRUE;
}

BOOL COffscreenBitmap::GetMemDC(CDC** out) {
    if (!m_memoryDC || !out) return FALSE;
    *out = m_memoryDC;
    return TRUE;
}

BOOL COffscreenBitmap::Release() {
    // GDI does not delete a bitmap that is still selected into a context, so the restore comes
    // first.
    if (m_memoryDC) m_memoryDC->RestoreDC(m_savedState);  // the previous bitmap returns
    delete m_bitmap;
    m_bitmap = nullptr;
    m_previous = nullptr;
    return TRUE;
}
