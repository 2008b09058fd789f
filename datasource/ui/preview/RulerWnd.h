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

    static constexpr int kThickness = 12;
    static constexpr int kVisibleLength = 364;

protected:
    // The strip's size for the ruler.
    virtual CSize StripSize() const = 0;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
    // Copies the visible part at the offset along the ruler.
    virtual void CopyVisible(CDC* dc, int offset) = 0;
    virtual int PrivateOffset() const = 0;

    CMemDC m_surface;
    CPoint m_marker;
};

class CVertRulerWnd : public CRulerWnd {
public:
    // Redraws the whole scale into the strip (writes the description's background colour and
    // ruler width), then copies when visible.
    void Draw(RulerInfo& r);
    // Copies the visible part for the description's vertical offset.
    void Blit(RulerInfo& r);

protected:
    CSize StripSize() const override { return CSize(12, 1456); }
    void CopyVisible(CDC* dc, int offset) override;
    int PrivateOffset() const override { return m_info.vertOffset; }

private:
    RulerInfo m_info;
};

class CHorzRulerWnd : public CRulerWnd {
public:
    void Draw(RulerInfo& r);
    void Blit(RulerInfo& r);

protected:
    CSize StripSize() const override { return CSize(1064, 13); }
    void CopyVisible(CDC* dc, int offset) override;
    int PrivateOffset() const override { return m_info.horzOffset; }

private:
    RulerInfo m_info;
};
