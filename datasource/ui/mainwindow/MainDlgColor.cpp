// The colour choice of the main dialog (Beautiful with the profiles of "ColorICM\", Common with
// those of "OriginalICM\") and the colour matching of the preview. They come with the settings.
#include "MainDlg.h"

void CMainDlg::EnableColorChoice(int) {}
void CMainDlg::MatchGrayImage(CScanImage*) {}
void CMainDlg::MatchImage(CScanImage*) {}
void CMainDlg::MatchImageSimple(CScanImage*) {}
void CMainDlg::OnBeautifulMark() {}
void CMainDlg::OnCommonMark() {}
void CMainDlg::OnBeautiful() {}
void CMainDlg::OnCommon() {}
