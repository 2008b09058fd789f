/*
 * Loads one bitmap from the resources when the dialog is initialised and paints it as the whole
 * surface of the page.
 */
#include "BlankPageDlg.h"

#include "../ResourceIds.h"
#include "SkinnedWindow.h"

BEGIN_MESSAGE_MAP(CBlankPageDlg, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CBlankPageDlg::CBlankPageDlg() : CDialog(IDD_ABOUT, nullptr) {}

BOOL CBlankPageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    LoadSurface(m_surface, IDB_ABOUT_PAGE, &m_size);
    return TRUE;
}

void CBlankPageDlg::OnPaint() { PaintSurface(*this, &m_surface); }
