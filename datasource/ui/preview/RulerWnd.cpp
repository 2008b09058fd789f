/*
 * Draws a ruler's scale into an off-screen strip and shows a window-sized part of it. Create makes
 * the strip, so it comes before Draw; Draw fills the strip and keeps a copy of the description in
 * m_info, and Blit afterwards changes only the offset in that copy. OnPaint needs nothing from the
 * caller, since it works from the strip and m_info alone.
 */
#include "RulerWnd.h"

#include <cstdio>

#include "DialogBrush.h"
#include "RulerScale.h"

namespace {
const COLORREF kRulerBackground = RGB(88, 88, 88);
const COLORREF kRulerInk = RGB(157, 157, 157);
// The drawing margin added to the scale's length while the strip is drawn.
constexpr int kDrawMargin = 50;

// Pen, font and colours of the scale on the strip; the previous ones come back at the end.
class ScaleInk {
public:
    explicit ScaleInk(CDC* dc) : m_dc(dc), m_pen(PS_SOLID, 1, kRulerInk) {
        m_font.CreateFont(8, 4, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
        m_oldPen = dc->SelectObject(&m_pen);
        m_oldFont = dc->SelectObject(&m_font);
        dc->SetBkColor(kRulerBackground);
        dc->SetTextColor(kRulerInk);
    }
    // This body runs before the members are destroyed, so the pen and font are out of the device
    // context when they are deleted; GDI does not properly delete a selected object.
    ~ScaleInk() {
        m_dc->SelectObject(m_oldFont);
        m_dc->SelectObject(m_oldPen);
    }

private:
    CDC* m_dc;
    CPen m_pen;
    CFont m_font;
    CPen* m_oldPen = nullptr;
    CFont* m_oldFont = nullptr;
};

// Where a tick ends across the ruler (it starts at the far edge, 12).
int TickEnd(z58ui::TickKind kind) {
    // LineTo leaves out its end point, so a major tick is 12 pixels long, a minor one 6 and a
    // small one 3.
    return kind == z58ui::TickKind::Major ? 0 : kind == z58ui::TickKind::Minor ? 6 : 9;
}
}  // namespace

BEGIN_MESSAGE_MAP(CRulerWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CRulerWnd::Create(CWnd* parent, UINT id) {
    // Static because the window class keeps the brush handle after this call returns; both rulers
    // also pass the same handle and so share one class.
    static ModuleBrush background(RGB(190, 190, 190));
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                                     background.Handle());
    if (m_vertical) m_surface.Create(12, 1456);
    else m_surface.Create(1064, 13);
    return CreateEx(WS_EX_APPWINDOW, cls, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent, id);
}

void CRulerWnd::OnPaint() {
    CPaintDC dc(this);
    CopyVisible(&dc, Offset(m_info));
}

void CRulerWnd::Draw(RulerInfo& r) {
    m_marker = CPoint(0, 0);
    // The longer length makes the ticks run on past the end of the scale. m_info is copied with
    // the margin in it, so both lengths are reduced again after drawing.
    Length(r) += kDrawMargin;
    m_info = r;
    if (m_vertical) r.rulerWidth = kThickness;
    r.background = kRulerBackground;
    m_surface.Fill(kRulerBackground);
    CDC* dc = m_surface.GetDC();
    {
        ScaleInk ink(dc);
        const double scale = m_vertical ? r.vertScale : r.horzScale;
        const double pageFactor = m_vertical ? r.vertPageFactor : r.horzPageFactor;
        for (const z58ui::RulerTick& t : z58ui::RulerTicks(scale, Offset(r), Length(r), r.unitStep, r.majorInterval,
                                                            r.minorInterval, r.labelDivisor, pageFactor)) {
            char label[16];
            // The leading space matters to the vertical ruler: it takes k = 0, so for 12 the digit
            // 1 stands at t.pos + 2 and the 2 at t.pos + 11.
            const int n = std::snprintf(label, sizeof label, " %d", t.label);
            if (m_vertical) {
                dc->MoveTo(12, t.pos);
                dc->LineTo(TickEnd(t.kind), t.pos);
                // The digits run downward 9 pixels apart, from 2 pixels below the tick.
                if (t.kind == z58ui::TickKind::Major)
                    for (int k = 0; k < n; ++k) dc->TextOut(0, t.pos + (k - 1) * 9 + 2, &label[k], 1);
            } else {
                dc->MoveTo(t.pos, 12);
                dc->LineTo(t.pos, TickEnd(t.kind));
                if (t.kind == z58ui::TickKind::Major) dc->TextOut(t.pos + 1, 0, label, n);
            }
        }
    }
    Length(r) -= kDrawMargin;
    Length(m_info) -= kDrawMargin;
    // A hidden or missing window gets no copy; the strip stays ready for the next OnPaint.
    if (GetSafeHwnd() && IsWindowVisible()) Blit(r);
}

void CRulerWnd::Blit(RulerInfo& r) {
    m_marker = CPoint(0, 0);
    // Recorded before the window test, so that a later paint uses the new offset even when nothing
    // can be copied now.
    Offset(m_info) = Offset(r);
    if (!GetSafeHwnd()) return;
    CClientDC dc(this);
    CopyVisible(&dc, Offset(m_info));
}

void CRulerWnd::CopyVisible(CDC* dc, int offset) {
    if (m_vertical) dc->BitBlt(0, 0, kThickness, kVisibleLength, m_surface.GetDC(), 0, offset, SRCCOPY);
    else dc->BitBlt(0, 0, kVisibleLength, kThickness, m_surface.GetDC(), offset, 0, SRCCOPY);
}
