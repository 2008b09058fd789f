// The settings files of the main dialog. SimpleSettings.dat (mode, film type and selection) is
// read when the dialog is built and written by every save; MainSettings.dat, FilmSettings.dat,
// Param.dat, the scan-setting files and the Load, Save and Reset commands come with the settings.
#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "MainDlg.h"
#include "ModulePath.h"
#include "PrescanView.h"

namespace {
const char kSimpleSettings[] = "SimpleSettings.dat";
constexpr DWORD kSimpleSettingsBytes = 24;
}  // namespace

void CMainDlg::ReadSimpleSettings() {
    m_primaryMode = 1;
    m_filmType = 0;
    m_selection.SetRect(0, 0, 266, 364);
    CFile file;
    if (!file.Open((DsModuleFolder() + kSimpleSettings).c_str(), CFile::modeRead | CFile::shareDenyNone)) return;
    // A file cut short (a save that ended half-way) or with a mode or film type out of range
    // counts as missing.
    if (file.GetLength() < kSimpleSettingsBytes) return;
    int mode = 0, film = 0;
    RECT selection{};
    try {
        CArchive ar(&file, CArchive::load);
        ar >> mode >> film;
        if (ar.Read(&selection, sizeof selection) != sizeof selection) return;
    } catch (CException* e) {
        e->Delete();
        return;
    }
    if ((mode != 0 && mode != 1) || film < 0 || film > 2) return;
    m_primaryMode = mode;
    m_filmType = film;
    m_selection = selection;
}

void CMainDlg::WriteSimpleSettings(const std::string& folder) {
    CFile file;
    if (!file.Open((folder + kSimpleSettings).c_str(), CFile::modeCreate | CFile::modeWrite)) return;
    HWND combo = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_FILM_TYPE) : nullptr;
    const int selected = combo ? static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0)) : CB_ERR;
    const int film = selected >= 0 ? selected : m_filmType;
    try {
        CArchive ar(&file, CArchive::store);
        ar << m_primaryMode << film;
        ar.Write(static_cast<const RECT*>(&m_selection), sizeof(RECT));
        ar.Close();
    } catch (CException* e) {
        e->Delete();
    }
}

void CMainDlg::SaveSettings() {
    if (g_NoUiMode) return;
    if (GetSafeHwnd()) UpdateData(TRUE);
    const std::string folder = DsModuleFolder();
    if (m_prescanView) m_prescanView->GetSelectionPreviewRect(m_selection);
    WriteSimpleSettings(folder);
    if (!(IsFilmMode() && m_autoCut)) WriteSettingsFile((folder + "Param.dat").c_str(), 1);
}

void CMainDlg::WriteSettingsFile(const char*, int) {}
void CMainDlg::LoadSettingsFile(const char*, int) {}
void CMainDlg::OnLoadScanSetting() {}
void CMainDlg::OnSaveScanSetting() {}
void CMainDlg::OnResetScanSetting() {}
