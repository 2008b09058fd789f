/*
 * Keeps a memory context together with one display-compatible bitmap for drawing off screen. The
 * constructor makes both contexts and then a 1 x 1 bitmap; each later Create swaps the bitmap
 * while the context stays the same.
 */
#include "MemDC.h"

#include <new>

IMPLEMENT_DYNCREATE(CMemDC, CObject)

CMemDC::CMemDC() {
    CreateDCs();
    Create(1, 1);
}

CMemDC::~CMemDC() { Release(); }

void CMemDC::CreateDCs() {
    if (m_displayDC.CreateDC("DISPLAY", nullptr, nullptr, nullptr)) m_memoryDC.CreateCompatibleDC(&m_displayDC);
}

BOOL CMemDC::Create(int cx, int cy) {
    if (cx <= 0 || cy <= 0) return FALSE;
    return CreateBitmap(cx, cy);
}

BOOL CMemDC::CreateBitmap(int cx, int cy) {
    if (!m_memoryDC.m_hDC) return FALSE;
    // The new bitmap first: a failure keeps the strip the ruler has.
    CBitmap* bitmap = new (std::nothrow) CBitmap;
    if (!bitmap) return FALSE;
    // Made from the display context, since a new memory context holds a monochrome bitmap and
    // would yield another.
    if (!bitmap->CreateCompatibleBitmap(&m_displayDC, cx, cy)) {
        delete bitmap;
        return FALSE;
    }
    FreeBitmap();
    m_savedState = m_memoryDC.SaveDC();
    m_previous = m_memoryDC.SelectObject(bitmap);
    m_bitmap = bitmap;
    m_width = cx;
    m_height = cy;
    return TRUE;
}

void CMemDC::FreeBitmap() {
    if (!m_bitmap) return;
    // GDI will not delete a bitmap that is still selected, so the restore comes before the delete.
    m_memoryDC.RestoreDC(m_savedState);  // the previous bitmap returns
    delete m_bitmap;
    m_bitmap = nullptr;
    m_previous = nullptr;
}

void CMemDC::Fill(COLORREF colour, const RECT* rect) {
    CRect area = rect ? CRect(*rect) : CRect(0, 0, m_width, m_height);
    CBrush brush(colour);
    m_memoryDC.FillRect(&area, &brush);
}

void CMemDC::Release() {
    FreeBitmap();
    m_memoryDC.DeleteDC();
    m_displayDC.DeleteDC();
}
