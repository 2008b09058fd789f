// The two rulers above and left of the preview (child windows 109 and 111 of the main dialog).
// Each draws its whole scale once into a long off-screen strip and copies the visible 364 x 12
// part for the current scroll offset, so that scrolling needs only a copy.
#pragma once
#include <afxwin.h>

#include "MemDC.h"
#include "RulerInfo.h"

class CRulerWnd : public CWnd {
public:
    // Registers the rulers' class (arrow cursor, RGB(190,190,190) background) and creates the
    // window visible with an empty rectangle; the main dialog places it afterwards.
    BOOL Create(CWnd* parent, UINT id);
    // Redraws the whole scale into the strip (writes the description's background colour, and the
    // vertical ruler its width), then copies when visible.
    void Draw(RulerInfo& r);
    // Copies the visible part for the description's offset along the ruler.
    void Blit(RulerInfo& r);

    static constexpr int kThickness = 12;
    static constexpr int kVisibleLength = 364;

protected:
    explicit CRulerWnd(bool vertical) : m_vertical(vertical) {}
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    // The description's fields along this ruler.
    int& Offset(RulerInfo& r) const { return m_vertical ? r.vertOffset : r.horzOffset; }
    int& Length(RulerInfo& r) const { return m_vertical ? r.vertLength : r.horzLength; }
    void CopyVisible(CDC* dc, int offset);

    const bool m_vertical;
    CMemDC m_surface;
    CPoint m_marker;
    RulerInfo m_info;
};

class CVertRulerWnd : public CRulerWnd {
public:
    CVertRulerWnd() : CRulerWnd(true) {}
};

class CHorzRulerWnd : public CRulerWnd {
public:
    CHorzRulerWnd() : CRulerWnd(false) {}
};
