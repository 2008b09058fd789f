// The colour choice of the main dialog (Beautiful with the profiles of "ColorICM\", Common with
// those of "OriginalICM\") and the colour matching of the preview through the colour-management
// library: one start record, one call per line on the samples in place, one end.
#include <string.h>

#include "../ResourceIds.h"
#include "ColorManagement.h"
#include "CoreGlobals.h"
#include "ImageProcessor.h"
#include "LookupTable.h"
#include "MainDlg.h"
#include "ModulePath.h"
#include "ScanImage.h"
#include "SkinButton.h"
#include "Vexmura.h"

namespace {
// Start-record values of the window's runs.
constexpr int32_t kNoDescreen = 18;
constexpr int32_t kDescreen = 530;
// Source index 0 selects kPlaten as the record's kind and any other index selects kFilm;
// MatchGrayImage passes kPlaten without asking.
constexpr int32_t kPlaten = 3;
constexpr int32_t kFilm = 6;

bool GreyIndex(int m) { return g_EightBitHost ? m == 1 : (m == 1 || m == 2); }
}  // namespace

// Primary mode takes the source from the film-type combo, Advanced mode from the General Setting
// page. The live selection wins; the stored member is used when the control doesn't exist or has
// no selection (CB_ERR is negative).
int CMainDlg::GetSourceIndex() {
    if (m_primaryMode) {
        HWND combo = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_FILM_TYPE) : nullptr;
        const int sel = combo ? static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0)) : CB_ERR;
        return sel >= 0 ? sel : m_filmType;
    }
    HWND page = m_generalSetting.GetSafeHwnd();
    HWND combo = page ? ::GetDlgItem(page, IDC_GS_SOURCE) : nullptr;
    const int sel = combo ? static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0)) : CB_ERR;
    return sel >= 0 ? sel : m_generalSetting.m_source;
}

// Colour images are matched in place. Grey ones are first reduced to one channel in m_grayScratch,
// matched there and spread back over the three samples. Unsuitable input returns before the
// library is started and leaves the image unchanged. noneCode is the flag value used when
// descreening is off.
void CMainDlg::RunColorMatch(CScanImage* image, bool grey, int32_t noneCode, int32_t kind) {
    if (!image || !image->GetBits() || image->GetChannels() != 3) return;
    const int bits = image->GetBitsPerChannel();
    if (bits != 8 && bits != 16) return;
    const int width = image->GetWidth(), height = image->GetHeight();
    if (width <= 0 || height <= 0) return;
    CImageProcessor p;
    // The line loop below walks the scratch by the image's own width, height and depth, so a
    // scratch of another shape would be read and written past its end.
    if (grey && (!m_grayScratch || !p.ExtractChannelImage(image, m_grayScratch) || !m_grayScratch->GetBits() ||
                 m_grayScratch->GetWidth() != width || m_grayScratch->GetHeight() != height ||
                 m_grayScratch->GetBitsPerChannel() != bits))
        return;

    ColorMatchConfig record;
    memset(&record, 0, sizeof record);
    record.callback1 = &ColorMatchCallback1;
    record.callback2 = &ColorMatchCallback2;
    record.callback3 = &ColorMatchCallback3;
    HWND page = m_generalSetting.GetSafeHwnd();
    HWND combo = page ? ::GetDlgItem(page, IDC_GS_DESCREEN) : nullptr;
    // The combo's current selection is preferred to the stored value. CB_ERR (-1) or anything
    // above 3 counts as 0, no descreening.
    int descreen = combo ? static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0)) : m_generalSetting.m_descreen;
    if (descreen < 0 || descreen > 3) descreen = 0;
    if (descreen == 0) {
        record.flags = noneCode;
    } else {
        record.flags = kDescreen;
        record.descreenRes = 1;
        record.descreenKind = static_cast<uint8_t>(descreen);
    }
    record.pixels = width;
    record.one20 = 1;
    record.one24 = 1;
    // The line layout follows the samples handed over: 8-bit grey 1, 8-bit colour 2, 16-bit grey
    // 11 and 16-bit colour 12 (a positive film's preview has 16 bits per sample).
    const bool wide = bits == 16;
    const uint8_t type = grey ? (wide ? 11 : 1) : (wide ? 12 : 2);
    record.inFormat = type;
    record.outFormat = type;
    // The record keeps a bare pointer into this string, so the string must stay alive and
    // unchanged until End has run.
    const std::string folder(static_cast<LPCSTR>(m_icmFolder));
    record.folder = folder.c_str();
    record.kind = kind;

    BYTE* line = grey ? m_grayScratch->GetBits() : image->GetBits();
    // Lines are taken as packed, without padding: 100 pixels take 600 bytes in 16-bit colour (100
    // * 3 * 2) and 100 bytes in 8-bit grey.
    const size_t lineBytes = static_cast<size_t>(width) * (grey ? 1 : 3) * (wide ? 2 : 1);
    try {
        if (Start(&record) != 0) AfxMessageBox(folder.c_str());
    } catch (...) {
        AfxMessageBox("StartVexmura Fail", MB_OK);
    }
    // The current line is held in a global, which moves on by lineBytes after each call. The start
    // is set here for every run, because the previous run left the pointer behind its last line.
    g_MatchLinePointer = line;
    try {
        for (int i = 0; i < height; ++i) {
            MatchLine(g_MatchLinePointer, 1, i);
            g_MatchLinePointer = static_cast<BYTE*>(g_MatchLinePointer) + lineBytes;
        }
    } catch (...) {
        AfxMessageBox("Vexmura Fail", MB_OK);
    }
    try {
        End();
    } catch (...) {
        AfxMessageBox("EndVexmura Fail", MB_OK);
    }

    // Colour samples were matched in the image itself, so nothing has to be copied back. The pixel
    // count below is widened to size_t before multiplying, which keeps a large image from
    // overflowing int.
    if (!grey) return;
    // Each matched grey sample back into the three samples of its pixel.
    const size_t pixels = static_cast<size_t>(width) * height;
    if (wide) {
        const WORD* from = reinterpret_cast<const WORD*>(m_grayScratch->GetBits());
        WORD* to = reinterpret_cast<WORD*>(image->GetBits());
        // Pixel i owns samples 3i to 3i + 2, so grey value 4 goes to samples 12, 13 and 14.
        for (size_t i = 0; i < pixels; ++i) to[3 * i] = to[3 * i + 1] = to[3 * i + 2] = from[i];
    } else {
        const BYTE* from = m_grayScratch->GetBits();
        BYTE* to = image->GetBits();
        for (size_t i = 0; i < pixels; ++i) to[3 * i] = to[3 * i + 1] = to[3 * i + 2] = from[i];
    }
}

int CMainDlg::MatchImage(CScanImage* image) {
    if (IsFilmMode() && IsNegativeFilm()) return 1;
    const int m = m_generalSetting.GetColorModeSelection() + (IsFilmMode() ? 1 : 0);
    if (m <= 0) return 1;
    const bool grey = GreyIndex(m);
    // Grey modes get a gamma of 1.8 on all three channels before RunColorMatch extracts its single
    // channel, so the extracted samples already carry it.
    if (grey && image && image->GetBits() && image->GetChannels() == 3) {
        CImageProcessor p;
        CLookupTable gamma(image->GetBitsPerChannel());
        p.LutGamma(1.8f, &gamma);
        for (int s = 0; s < 3; ++s) p.ApplyLutToChannel(image, s, &gamma);
    }
    RunColorMatch(image, grey, kNoDescreen, GetSourceIndex() == 0 ? kPlaten : kFilm);
    return 1;
}

// Matches as colour whatever the colour mode is and without the grey gamma; the Primary chain in
// AdjustImageSimple uses it.
int CMainDlg::MatchImageSimple(CScanImage* image) {
    if (IsFilmMode() && IsNegativeFilm()) return 1;
    RunColorMatch(image, false, kNoDescreen, GetSourceIndex() == 0 ? kPlaten : kFilm);
    return 1;
}

// Acts just for colour-mode selection 1 outside film mode and returns 1 otherwise, so callers
// needn't test for film. With descreening off it passes 0 as the flag value instead of
// kNoDescreen.
int CMainDlg::MatchGrayImage(CScanImage* image) {
    if (IsFilmMode() || m_generalSetting.GetColorModeSelection() != 1) return 1;
    RunColorMatch(image, true, 0, kPlaten);
    return 1;
}

void CMainDlg::SetColorChoice(int choice) {
    const bool vivid = choice != 0;
    if (m_beautifulMark.GetSafeHwnd())
        m_beautifulMark.SendMessage(STM_SETIMAGE, IMAGE_BITMAP,
                                    reinterpret_cast<LPARAM>((vivid ? m_choiceChosen : m_choiceOther).GetSafeHandle()));
    if (m_commonMark.GetSafeHwnd())
        m_commonMark.SendMessage(STM_SETIMAGE, IMAGE_BITMAP,
                                 reinterpret_cast<LPARAM>((vivid ? m_choiceOther : m_choiceChosen).GetSafeHandle()));
    // The folder must be set before RematchPreview, since RunColorMatch reads m_icmFolder when it
    // fills the start record.
    m_icmFolder = CString(DsModuleFolder().c_str()) + (vivid ? "ColorICM\\" : "OriginalICM\\");
    CWaitCursor wait;
    RematchPreview();
}

void CMainDlg::EnableColorChoice(int enable) {
    // Film mode and Primary mode force the choice off, whatever the caller asks for.
    const BOOL on = IsFilmMode() || m_primaryMode ? FALSE : (enable ? TRUE : FALSE);
    if (!m_hWnd) return;
    for (int id : {IDC_BEAUTIFUL, IDC_COMMON, IDC_BEAUTIFUL_MARK, IDC_COMMON_MARK})
        if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, on);
    if (on) {
        m_btnBeautiful.SetBitmaps(IDB_BEAUTIFUL, IDB_BEAUTIFUL, IDB_BEAUTIFUL, 0);
        m_btnCommon.SetBitmaps(IDB_COMMON, IDB_COMMON, IDB_COMMON, 0);
    } else {
        m_btnBeautiful.SetBitmaps(IDB_BEAUTIFUL_D, IDB_BEAUTIFUL_D, IDB_BEAUTIFUL_D, IDB_BEAUTIFUL_D);
        m_btnCommon.SetBitmaps(IDB_COMMON_D, IDB_COMMON_D, IDB_COMMON_D, IDB_COMMON_D);
    }
    if (m_btnBeautiful.GetSafeHwnd()) m_btnBeautiful.Invalidate(FALSE);
    if (m_btnCommon.GetSafeHwnd()) m_btnCommon.Invalidate(FALSE);
}

// Choosing what is already chosen returns early and so avoids matching the whole preview again.
// OnCommon does the same for the other value.
void CMainDlg::OnBeautiful() {
    if (m_primaryMode || m_colorChoice != 0) return;
    m_colorChoice = 1;
    SetColorChoice(1);
}

void CMainDlg::OnCommon() {
    if (m_primaryMode || m_colorChoice != 1) return;
    m_colorChoice = 0;
    SetColorChoice(0);
}

// Both marks share this toggle: a click on either one switches to the other choice, even on the
// mark that is already chosen.
void CMainDlg::OnBeautifulMark() {
    if (m_primaryMode) return;
    m_colorChoice = m_colorChoice ? 0 : 1;
    SetColorChoice(m_colorChoice);
}

void CMainDlg::OnCommonMark() { OnBeautifulMark(); }
