#include "FilmPanelDlg.h"

#include "../ResourceIds.h"

CFilmPanelDlg::CFilmPanelDlg() : CDialog(IDD_FILM_PANEL, nullptr) {}
