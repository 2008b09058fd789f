// The preview tools, the Inch/Cm button, the rulers, the information strip, the help, batch-scan
// and presets buttons of the main dialog.
#include <cwctype>
#include <string>
#include <utility>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "MainDlg.h"
#include "MultiScanView.h"
#include "PrescanView.h"
#include "PreviewImageWnd.h"
#include "ScanJobChecks.h"
#include "ScanTables.h"
#include "SizeInfo.h"
#include "ToolbarButtons.h"

namespace {
// Each byte becomes one wide character without a code page, which is right for ASCII text only.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }
}  // namespace

// --- Tools ----------------------------------------------------------------------------------------

void CMainDlg::ChooseTool(int tool) {
    // The flags and the pressed buttons come from the same number, so just one tool is on for 0, 1
    // or 2. Other numbers would switch all three off.
    m_selectToolFlag = tool == 0;
    m_dragToolFlag = tool == 1;
    m_zoomToolFlag = tool == 2;
    g_btnSelectTool.SetPressed(tool == 0);
    g_btnDragTool.SetPressed(tool == 1);
    g_btnZoomTool.SetPressed(tool == 2);
    SetPreviewToolIndex(tool);
}

void CMainDlg::OnSelectTool() { ChooseTool(0); }
void CMainDlg::OnDragTool() { ChooseTool(1); }
void CMainDlg::OnZoomTool() { ChooseTool(2); }

BOOL CMainDlg::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    // The wheel does nothing while a scan is running, without a preview, or while the cached
    // preview is shown.
    if (g_ScanBusy || !m_hasPreview || g_CachedPreviewShown) return FALSE;
    if (!IsFilmMode() && m_prescanView) {
        // Wheel messages carry screen coordinates. A copy is converted for the hit test, so the
        // base class still gets the original point.
        CPoint at = pt;
        m_prescanView->ScreenToClient(&at);
        CRect client;
        m_prescanView->GetClientRect(&client);
        if (client.PtInRect(at)) {
            // The tool in use is remembered and set again after the zoom, so turning the wheel
            // does not change it. A negative delta, the wheel turned towards the user, zooms in.
            const int tool = m_previewTool;
            if (zDelta < 0) {
                m_prescanView->ZoomIn();
            } else if (zDelta > 0) {
                m_prescanView->ZoomOut();
                EnableWindow(TRUE);
            }
            SetPreviewToolIndex(tool);
        }
    }
    return CDialog::OnMouseWheel(nFlags, zDelta, pt);
}

// Sent by the preview view (WM_USER + 200): no visible effect.
LRESULT CMainDlg::OnUpdateResolution(WPARAM, LPARAM) { return 0; }

// --- Units and rulers -----------------------------------------------------------------------------

void CMainDlg::OnUnitToggle() {
    // The flag is turned over first, because both the button's faces and the choice of ruler scale
    // depend on it.
    m_inchUnit = !m_inchUnit;
    SetUnitFaces();
    if (g_btnUnit.GetSafeHwnd()) g_btnUnit.Invalidate(FALSE);
    if (m_inchUnit) SetInchRulers();
    else SetCmRulers();
}

void CMainDlg::SetUnitFaces() {
    if (m_inchUnit) {
        g_btnUnit.SetBitmaps(IDB_UNIT_INCH_N, IDB_UNIT_INCH_P, IDB_UNIT_INCH_H, 0);
        g_btnUnit.SetTooltipText(IDS_INCH);
    } else {
        g_btnUnit.SetBitmaps(IDB_UNIT_CM_N, IDB_UNIT_CM_P, IDB_UNIT_CM_H, 0);
        g_btnUnit.SetTooltipText(IDS_CM);
    }
}

z58ui::ScreenDensity CMainDlg::RulerDensity() {
    CClientDC dc(this);
    const int hs = dc.GetDeviceCaps(HORZSIZE), vs = dc.GetDeviceCaps(VERTSIZE);
    // Gives whole pixels per millimetre, rounded down: 1920 pixels over 508 mm give 3. A device
    // that reports no size gets 1, which avoids a division by zero.
    return {hs > 0 ? dc.GetDeviceCaps(HORZRES) / hs : 1, vs > 0 ? dc.GetDeviceCaps(VERTRES) / vs : 1};
}

void CMainDlg::SetInchRulers() {
    // Without a view the scale is worked out for zoom 1. The result goes into m_rulerInfo, which
    // both rulers draw from, so it must be set before the two Draw calls.
    z58ui::SetInchScale(m_rulerInfo, RulerDensity(), m_prescanView ? m_prescanView->GetZoomFactor() : 1.0f);
    m_vertRuler.Draw(m_rulerInfo);
    m_horzRuler.Draw(m_rulerInfo);
}

void CMainDlg::SetCmRulers() {
    z58ui::SetCmScale(m_rulerInfo, RulerDensity(), m_prescanView ? m_prescanView->GetZoomFactor() : 1.0f);
    m_vertRuler.Draw(m_rulerInfo);
    m_horzRuler.Draw(m_rulerInfo);
}

// Layout, scale and scroll offsets all pass through m_rulerInfo, so the order matters: layout
// first, then the scale and drawing in the chosen unit, and the scroll offsets last.
void CMainDlg::UpdateRulers() {
    if (!m_prescanView) return;
    const int paper = GetPaperSizeIndex();
    CRect preview;
    GetPreviewRect(preview);
    const CPoint scroll = m_prescanView->GetScrollPosition();
    z58ui::RulerLayoutInput in;
    in.paperWidth = m_document.GetPaperWidth(paper);
    in.paperHeight = m_document.GetPaperHeight(paper);
    in.rotation = GetRotation();
    in.previewWidth = preview.Width();
    in.previewHeight = preview.Height();
    in.bar = ::GetSystemMetrics(SM_CXVSCROLL);
    in.zoom = m_prescanView->GetZoomFactor();
    in.horzScroll = scroll.x;
    in.vertScroll = scroll.y;
    z58ui::LayoutRulers(m_rulerInfo, RulerDensity(), in);
    if (m_inchUnit) SetInchRulers();
    else SetCmRulers();
    ScrollRuler(1);
    ScrollRuler(2);
}

void CMainDlg::ScrollRuler(int which) {
    // With film and Auto cut the rulers do not follow the view's scroll bars. The window test is
    // needed because the scroll calls below require a real window.
    if ((IsFilmMode() && m_autoCut) || !m_prescanView || !m_prescanView->GetSafeHwnd()) return;
    const bool horz = which == 1;
    const int bar = horz ? SB_HORZ : SB_VERT;
    int min = 0, max = 0;
    m_prescanView->GetScrollRange(bar, &min, &max);
    const int position = m_prescanView->GetScrollPos(bar);
    const float zoom = m_prescanView->GetZoomFactor();
    const bool horzShown = m_horzRuler.GetSafeHwnd() && m_horzRuler.IsWindowVisible();
    if (horz) {
        // The offset is stored even when the rulers are hidden; only the drawing is skipped.
        m_rulerInfo.horzOffset =
            z58ui::RulerScrollOffset(m_rulerInfo.horzLength, position, min, max, zoom, m_rulerInfo.horzPageFactor);
        if (horzShown) m_horzRuler.Blit(m_rulerInfo);
    } else {
        m_rulerInfo.vertOffset =
            z58ui::RulerScrollOffset(m_rulerInfo.vertLength, position, min, max, zoom, m_rulerInfo.vertPageFactor);
        // (The vertical ruler follows when the horizontal one is shown.)
        if (horzShown) m_vertRuler.Blit(m_rulerInfo);
    }
}

// --- Information strip ----------------------------------------------------------------------------

void CMainDlg::UpdateSizeInfo() {
    // The scan area as fractions of the page.
    RelativeRect area = {0, 0, 0, 0};
    if (m_prescanView) {
        CRect r;
        // (A film frame panel's selection comes with the film frames.)
        if (!(IsFilmMode() && m_autoCut)) {
            // With jobs, the area is the current job's, already as fractions. Without a current
            // job, or without a view, the area stays all zero and the sizes come out as 0.
            if (m_prescanView->IsMultiJobMode() && m_prescanView->GetJobCount() > 0) {
                const int job = m_prescanView->GetCurrentJob();
                if (job >= 0) m_prescanView->GetRelativeRect(area, job);
            } else {
                // The tracker's rectangle is in pixels, so it has to be turned into page fractions
                // like those of the jobs.
                m_prescanView->GetTrackerRect(r);
                m_prescanView->PixelsToRelative(area, &r);
            }
        }
    }
    int dpi = z58ui::ResolutionDpi(m_generalSetting.m_resolution);
    // The table returns a mark instead of a dpi value for the custom choice, so it must be
    // replaced before it is used in a calculation.
    if (dpi == z58ui::kCustomResolutionMark) dpi = m_generalSetting.GetCustomResolution();
    m_resolution = dpi;

    const int paper = m_generalSetting.m_scanSize;
    double pw = m_document.GetPaperWidth(paper), ph = m_document.GetPaperHeight(paper);
    const int rotation = GetRotation();
    // Rotation 1 and 3 are quarter turns, which put the page on its side, so width and height
    // change places.
    if (rotation == 1 || rotation == 3) std::swap(pw, ph);

    z58ui::SizeInfoInput in;
    in.hasPreview = m_hasPreview || m_restoredPreview || IsFilmMode();
    // The strip's fixed size is set after the swap, so rotation does not affect it.
    if (in.hasPreview && IsFilmStripView()) {
        pw = 1.5;
        ph = 6.0;
    }
    in.paperWidth = pw;
    in.paperHeight = ph;
    // Fractions times page size give lengths: an area from 0.25 to 0.75 on a page 8 wide gives 0.5
    // * 8 = 4.
    in.width = (area.right - area.left) * pw;
    in.height = (area.bottom - area.top) * ph;
    in.left = area.left * pw;
    in.top = area.top * ph;
    in.dpi = dpi;
    // Film mode's choices start one mode later, so 1 is added to get the common mode number that
    // ComputeSizeInfo is given.
    m_colourMode = static_cast<BYTE>(m_generalSetting.m_colorMode + (IsFilmMode() ? 1 : 0));
    in.mode = m_colourMode;
    in.eightBitHost = g_EightBitHost != 0;
    const z58ui::SizeInfo info = z58ui::ComputeSizeInfo(in);
    m_infoTexts[0] = std::to_wstring(info.originX);
    m_infoTexts[1] = std::to_wstring(info.originY);
    m_infoTexts[2] = Widen(info.originText);
    m_infoTexts[3] = Widen(std::to_string(static_cast<long long>(info.widthPixels)));
    m_infoTexts[4] = Widen(std::to_string(static_cast<long long>(info.heightPixels)));
    m_infoTexts[5] = Widen(info.sizeText);
    m_infoTexts[6] = Widen(info.memoryText);
}

void CMainDlg::DrawInfoStrip(CDC* pDC) {
    // The strip is drawn only in primary mode 0.
    if (m_primaryMode || !pDC) return;
    CRect strip;
    GetInfoRect(strip);
    CDC source;
    if (source.CreateCompatibleDC(pDC)) {
        CBitmap* old = source.SelectObject(&m_infoStripBackground);
        pDC->BitBlt(strip.left, strip.top, strip.Width(), strip.Height(), &source, 0, 0, SRCCOPY);
        // The strip's bitmap is a member that outlives this DC, so it is taken out again before
        // the DC goes away.
        source.SelectObject(old);
    }
    // The figures are worked out at each drawing, so invalidating the strip is enough to show new
    // values.
    UpdateSizeInfo();
    CFont font;
    font.CreateFont(12, 0, 0, 0, 100, 0, 0, 0, ANSI_CHARSET, 0, 0, PROOF_QUALITY, 0, "Arial");
    CFont* oldFont = pDC->SelectObject(&font);
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = pDC->SetTextColor(RGB(20, 20, 20));
    // Only three of the seven texts are drawn: the origin, the size and the memory. Position i
    // belongs to the i-th entry here, not to the text's own index.
    const int texts[3] = {2, 5, 6};
    for (int i = 0; i < 3; ++i) {
        CPoint at;
        m_document.GetInfoTextPoint(at, i);
        const std::wstring& text = m_infoTexts[texts[i]];
        ::TextOutW(pDC->GetSafeHdc(), at.x, at.y, text.c_str(), static_cast<int>(text.size()));
    }
    pDC->SetTextColor(oldColour);
    pDC->SetBkMode(oldMode);
    // The font is local and is deleted on return, so the old one must be selected back before
    // that.
    pDC->SelectObject(oldFont);
}

// --- Help, batch scan, presets --------------------------------------------------------------------

void CMainDlg::OnHelp() {
    char windows[MAX_PATH] = {};
    const UINT n = ::GetWindowsDirectoryA(windows, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, not a length, and the buffer then holds no
    // usable path.
    if (n == 0 || n >= MAX_PATH) return;
    std::string path(windows);
    while (!path.empty() && std::iswspace(static_cast<unsigned char>(path.back()))) path.pop_back();
    path += "\\Twain_32\\Q36M\\Z58.chm";
    // The control is loaded at the first call for help and kept for later ones until CloseHelp.
    if (!m_htmlHelp) {
        // The HTML Help control from its registered place, else by its file name.
        char control[MAX_PATH] = {};
        // The call takes the size of the buffer in bytes and returns the size used. An empty
        // registered value is treated as none, which leads to loading by file name.
        LONG size = sizeof control;
        if (::RegQueryValueA(HKEY_CLASSES_ROOT, "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32",
                             control, &size) == ERROR_SUCCESS && control[0])
            m_htmlHelp = ::LoadLibraryA(control);
        if (!m_htmlHelp) m_htmlHelp = ::LoadLibraryA("hhctrl.ocx");
        if (!m_htmlHelp) return;
    }
    using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    // The function is looked up at run time, so the program starts without the help control and
    // the button then does nothing.
    auto htmlHelp = reinterpret_cast<HtmlHelpFn>(::GetProcAddress(m_htmlHelp, "HtmlHelpA"));
    if (htmlHelp) htmlHelp(nullptr, path.c_str(), 0 /* HH_DISPLAY_TOPIC */, 0);
}

void CMainDlg::CloseHelp() {
    if (!m_htmlHelp) return;
    using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    // The help windows run code inside the library, so they are closed before it is unloaded.
    if (auto htmlHelp = reinterpret_cast<HtmlHelpFn>(::GetProcAddress(m_htmlHelp, "HtmlHelpA")))
        htmlHelp(nullptr, nullptr, 0x12 /* HH_CLOSE_ALL */, 0);
    ::FreeLibrary(m_htmlHelp);
    // Cleared so that a second call returns at once and a later OnHelp loads the control again.
    m_htmlHelp = nullptr;
}

void CMainDlg::OnBatchScan() {
    // A panel that is already open is left alone; otherwise its items would be cleared and the
    // selection added as another job.
    if (!m_multiScan.GetSafeHwnd() || m_multiScan.IsWindowVisible()) return;
    CenterWindow();
    if (CMultiScanView* list = m_multiScan.GetMultiScanView())
        for (int i = 0; i < 8; ++i) list->ClearItem(i);
    PlaceMultiScanPanel();
    m_multiScan.ShowWindow(SW_SHOW);
    if (m_prescanView) {
        // Multi-job mode is switched on before the selection is added, so the selection becomes a
        // job of the new batch.
        m_prescanView->SetMultiJobMode(1);
        m_prescanView->AddSelectionAsJob();
        m_prescanView->Invalidate(FALSE);
    }
}

void CMainDlg::OnPresets() {
    if (m_presetDlg.DoModal() != IDOK) return;
    m_presetApplied = 1;
    // An index outside the preset table falls back to preset 0, so the array access stays in
    // range.
    const int n = m_presetDlg.m_current >= 0 && m_presetDlg.m_current < CPresetDlg::kPresets ? m_presetDlg.m_current : 0;
    const ScanPreset& p = m_presetDlg.m_presets[n];
    m_simpleSettings.SetPaperSize(p.paperSize);
    m_simpleSettings.SetMode(p.colourMode);
    m_simpleSettings.SetDescreen(p.descreen);
    // The bit depth is not part of what is taken from the preset; it follows from the colour mode
    // and the kind of host.
    m_simpleSettings.SetBitsPerPixel(static_cast<uint8_t>(z58ui::BitsForMode(p.colourMode, g_EightBitHost != 0)));
    const int dpi = z58ui::ResolutionDpi(p.resolution);
    // The preset has one resolution choice, so the same dpi goes to both directions.
    m_simpleSettings.SetXResolution(static_cast<uint16_t>(dpi));
    m_simpleSettings.SetYResolution(static_cast<uint16_t>(dpi));
}
