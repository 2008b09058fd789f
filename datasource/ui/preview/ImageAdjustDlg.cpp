#include "ImageAdjustDlg.h"

#include "../ResourceIds.h"
#include "CurvesDlg.h"
#include "DataSource.h"
#include "GeneralAdjustDlg.h"
#include "HsbDlg.h"
#include "LevelDlg.h"

CImageAdjustDlg::CImageAdjustDlg() : CDialog(IDD_IMAGE_ADJUST, nullptr) {}

CImageAdjustDlg::~CImageAdjustDlg() {
    delete m_generalAdjust;
    delete m_curves;
    delete m_level;
    delete m_hsb;
}

CWnd* CImageAdjustDlg::GetTabPage(int t) const {
    switch (t) {
    case 0: return m_generalAdjust;
    case 1: return m_curves;
    case 2: return m_level;
    case 3: return m_hsb;
    default: return nullptr;
    }
}

BOOL CImageAdjustDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(SharedDialogFont), FALSE);
    return TRUE;
}
