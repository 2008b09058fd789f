// The off-screen strip on which each ruler draws its scale: a memory context on the display
// holding a display-compatible bitmap (1 x 1 when new), with a fill operation.
#pragma once
#include <afxwin.h>

class CMemDC : public CObject {
    DECLARE_DYNCREATE(CMemDC)
public:
    CMemDC();
    ~CMemDC() override;

    // A new bitmap of cx x cy (undefined pixels) in place of the old one; FALSE for a size not
    // above 0 x 0 or a bitmap that cannot be made, and the old bitmap stays.
    BOOL Create(int cx, int cy);
    void FreeBitmap();
    CDC* GetDC() { return &m_memoryDC; }
    // Fills the rectangle, or the whole surface when rect is null.
    void Fill(COLORREF colour, const RECT* rect = nullptr);

private:
    void CreateDCs();
    BOOL CreateBitmap(int cx, int cy);
    void Release();

    CGdiObject* m_previous = nullptr;
    CBitmap* m_bitmap = nullptr;
    CDC m_memoryDC;
    CDC m_displayDC;
    int m_width = 0;
    int m_height = 0;
    int m_savedState = 0;
};
