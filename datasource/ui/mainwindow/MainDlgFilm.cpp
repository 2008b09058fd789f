// The film handling of the main dialog: the film frame panels, the film-strip view, the film
// preview and its cache, flipping and turning. They come with the film handling.
#include "MainDlg.h"

void CMainDlg::EnableFilmScan(BOOL) {}
void CMainDlg::LoadFilmSettings() {}
void CMainDlg::ShowFramePanels(int) {}
void CMainDlg::SetupFilmStripView() {}
void CMainDlg::LoadFilmPreview() {}
void CMainDlg::ApplyFilmLuts(CScanImage*) {}
void CMainDlg::OnScanFilm() {}
void CMainDlg::OnFilmTypeChange() {}
