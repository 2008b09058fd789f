#include "RulerWnd.h"

namespace {
// The rulers' background brush, made on first use and deleted when the module unloads.
class RulerBrush {
public:
    RulerBrush() : m_brush(::CreateSolidBrush(RGB(190, 190, 190))) {}
    ~RulerBrush() { ::DeleteObject(m_brush); }
    HBRUSH Handle() const { return m_brush; }

private:
    HBRUSH m_brush;
};
}  // namespace

BOOL CRulerWnd::Create(CWnd* parent, UINT id) {
    static RulerBrush background;
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                                     background.Handle());
    return CreateEx(WS_EX_APPWINDOW, cls, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent, id);
}
