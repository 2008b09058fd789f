#include "RulerWnd.h"

#include "DialogBrush.h"

BOOL CRulerWnd::Create(CWnd* parent, UINT id) {
    static ModuleBrush background(RGB(190, 190, 190));
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                                     background.Handle());
    return CreateEx(WS_EX_APPWINDOW, cls, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent, id);
}
