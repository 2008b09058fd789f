/*
 * Gives the adjustment pages their common behaviour: finding the main dialog and the container,
 * delaying edit validation, checking typed values and rebuilding the preview. A page's edit
 * handler restarts a timer; when it fires, TakeEditValues reads the controls and Confirm or
 * ConfirmGamma returns the value to keep. RunPreviewRefresh then applies the container's collected
 * values to a fresh copy of the original image. m_initialising guards the whole path, since texts
 * set by the program raise the same change notifications as typing.
 */
#include "AdjustPage.h"

#include <cstdio>
#include <new>

#include "../ResourceIds.h"
#include "AdjustGeometry.h"
#include "CoreGlobals.h"
#include "CustomResDlg.h"
#include "DataSource.h"
#include "ImageAdjustDlg.h"
#include "JobAdjustments.h"
#include "MainDlg.h"
#include "OffscreenBitmap.h"
#include "PrescanView.h"
#include "PreviewAdjust.h"
#include "SkinnedWindow.h"
#include "WideText.h"

BEGIN_MESSAGE_MAP(CAdjustPage, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CAdjustPage::~CAdjustPage() { delete m_background; }

CMainDlg* CAdjustPage::Main() const { return CMainDlg::Current(); }

CImageAdjustDlg* CAdjustPage::Container() const {
    CMainDlg* main = Main();
    return main ? main->GetImageAdjustDlg() : nullptr;
}

int CAdjustPage::ContainerChannel() const {
    CImageAdjustDlg* c = Container();
    return c ? c->GetChannelSelection() : 0;
}

int CAdjustPage::LiveColourMode() const {
    CMainDlg* main = Main();
    // Without a main dialog the answer is 3, which IsGreyMode does not count as grey.
    if (!main) return 3;
    return main->GetGeneralSettingDlg()->GetColorModeSelection() + (main->IsFilmMode() ? 1 : 0);
}

int CAdjustPage::StoredColourMode() const {
    CMainDlg* main = Main();
    if (!main) return 3;
    return main->GetGeneralSettingDlg()->m_colorMode + (main->IsFilmMode() ? 1 : 0);
}

bool CAdjustPage::IsGreyMode(int mode) { return g_EightBitHost ? mode == 1 : (mode == 1 || mode == 2); }

bool CAdjustPage::HasAnyPreview() const {
    CMainDlg* main = Main();
    return main && (main->HasFilmPreview() || main->HasPreview());
}

int CAdjustPage::TargetJobs(int jobs[8], bool filmRestricts) const {
    CMainDlg* main = Main();
    const bool film = filmRestricts && main && main->IsFilmMode();
    if (g_MultiJobFlag || film) {
        int current = main && main->GetPrescanView() ? main->GetPrescanView()->GetCurrentJob() : -1;
        // A missing view or an index outside the job slots falls back to job 0, so callers can
        // index job arrays with the result directly.
        if (current < 0 || current >= kJobSlots) current = 0;
        jobs[0] = current;
        return 1;
    }
    for (int k = 0; k < kJobSlots; ++k) jobs[k] = k;
    return kJobSlots;
}

BOOL CAdjustPage::LoadBackground(UINT bitmapId) {
    // The previous surface is deleted first, so a repeated call does not leak it. If the
    // allocation fails, the member is null and the result FALSE.
    delete m_background;
    m_background = new (std::nothrow) COffscreenBitmap;
    return m_background && LoadSurface(*m_background, bitmapId);
}

void CAdjustPage::BeginInitDialog() {
    // The flag stays set on return. The page's own OnInitDialog must clear it after its last text,
    // or later typing would start no validation.
    m_initialising = true;
    CDialog::OnInitDialog();
    SendMessageToDescendants(WM_SETFONT, reinterpret_cast<WPARAM>(SharedDialogFont), FALSE);
}

void CAdjustPage::PlaceEdit(int id, int x, int y) { ::MoveWindow(::GetDlgItem(m_hWnd, id), x, y, 43, 20, TRUE); }

void CAdjustPage::StartTimer(UINT_PTR id, UINT delay) {
    // Setting a timer whose id is already running replaces it, so each keystroke starts the wait
    // afresh.
    if (!SetTimer(id, delay)) SetTimer(id, delay);
}

bool CAdjustPage::RestartIntEditTimer(UINT_PTR timer, int edit, UINT shortDelay) {
    if (m_initialising) return false;
    StartTimer(timer, AdjustGeometry::IntEditDelay(EditTextLength(edit), shortDelay));
    return true;
}

bool CAdjustPage::RestartGammaEditTimer(UINT_PTR timer, int edit, UINT shortDelay) {
    if (m_initialising) return false;
    StartTimer(timer, AdjustGeometry::GammaEditDelay(EditText(edit).c_str(), shortDelay));
    return true;
}

void CAdjustPage::TakeEditValues(UINT_PTR timer, int edit) {
    KillTimer(timer);
    // An empty edit is skipped because the framework's numeric exchange would stop with its own
    // error box while the user is still retyping.
    if (EditTextLength(edit) > 0) UpdateData(TRUE);
}

int CAdjustPage::Confirm(const AdjustGeometry::Checked& checked) {
    if (checked.outOfRange) ShowIntRangeMessage(checked.low, checked.high);
    return checked.value;
}

float CAdjustPage::ConfirmGamma(float typed) {
    bool outside = false;
    // Limiting comes before rounding, so RoundGamma sees only 0.1..9.9, even for a NaN: 12 shows
    // the message and becomes 9.9, while 1.26 quietly becomes 1.3.
    const float clamped = AdjustGeometry::ClampGamma(typed, &outside);
    if (outside) ShowGammaRangeMessage();
    return AdjustGeometry::RoundGamma(clamped);
}

int CAdjustPage::EditTextLength(int id) const {
    HWND edit = ::GetDlgItem(m_hWnd, id);
    return edit ? ::GetWindowTextLengthA(edit) : 0;
}

std::string CAdjustPage::EditText(int id) const {
    // Holds 63 characters and the terminator; a longer text is cut.
    char text[64] = {};
    if (HWND edit = ::GetDlgItem(m_hWnd, id)) ::GetWindowTextA(edit, text, sizeof text);
    return text;
}

void CAdjustPage::ShowIntRangeMessage(int low, int high) {
    std::wstring message;
    CCustomResDlg::FormatRangeMessage(message, low, high);
    ShowUiText(message, MB_OK);
}

void CAdjustPage::ShowGammaRangeMessage() {
    wchar_t low[16], high[16];
    std::swprintf(low, 16, L" %.1f", 0.1);
    std::swprintf(high, 16, L" %.1f", 9.9);
    ShowUiText(UiText(IDS_RANGE_VALUE_PREFIX) + low + UiText(IDS_RANGE_TO) + high + UiText(IDS_RANGE_END), MB_OK);
}

void CAdjustPage::ShowValues() {
    // The old state is restored rather than cleared, so a call made during initialisation does not
    // switch validation on too early.
    const bool was = m_initialising;
    m_initialising = true;
    UpdateData(FALSE);
    m_initialising = was;
}

void CAdjustPage::EnableItem(int id, BOOL enable) {
    if (HWND w = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(w, enable);
}

void CAdjustPage::ShowItem(int id, BOOL show) {
    if (HWND w = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(w, show ? SW_SHOW : SW_HIDE);
}

void CAdjustPage::RunPreviewRefresh() {
    CMainDlg* main = Main();
    CImageAdjustDlg* container = Container();
    if (!main || !container || !HasAnyPreview()) return;
    const int paper = main->GetPaperSizeIndex();
    CScanImage* work = main->GetWorkImage(paper);
    const CScanImage* original = main->GetOriginalImage(paper);
    // Starting again from the original keeps adjustments from piling up on the previous result. If
    // the copy fails, the old preview stays on the screen.
    if (!CopyImageSamples(work, original)) return;
    main->ApplyFilmLuts(work);
    const PreviewAdjustment values = container->GetPreviewAdjustment();
    // Negative film skips the matching. The callback is still passed but then does nothing, so
    // RenderPagePreview takes the same path in both cases.
    const bool matched = !(main->IsFilmMode() && main->IsNegativeFilm());
    const PreviewMatch match = [main, matched](CScanImage* image) {
        if (matched) main->MatchImage(image);
    };
    // A failure is reported, yet the work image is drawn all the same.
    if (!RenderPagePreview(work, values, original, LiveColourMode(), g_EightBitHost != 0, main->IsSimpleMode() != 0,
                           match))
        ShowUiMessage(IDS_DESCREEN_FAIL, MB_OK);
    main->DrawPreview();
}

void CAdjustPage::OnPaint() { PaintSurface(*this, m_background); }

HBRUSH CAdjustPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    return EditPartColour(pDC, nCtlColor, CDialog::OnCtlColor(pDC, pWnd, nCtlColor));
}

void CAdjustPage::OnDestroy() {
    CDialog::OnDestroy();
    // The surface goes with the window. The null pointer keeps the destructor from deleting it
    // again.
    delete m_background;
    m_background = nullptr;
}
