#include "PreviewImageWnd.h"

int g_PreviewScanned = 0;
int g_CachedPreviewShown = 0;

BOOL CPreviewImageWnd::PreCreateWindow(CREATESTRUCTA& cs) {
    if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    return CWnd::PreCreateWindow(cs);
}

void CPreviewImageWnd::ResetPreviewFlags() {
    m_hasPreview = 0;
    g_CachedPreviewShown = 0;
    g_PreviewScanned = 0;
}
