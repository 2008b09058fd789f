// The progress window on its own: faces, labels, the percentage bar, Cancel and the drag strip.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>

#include "CoreGlobals.h"
#include "PrescanView.h"
#include "ResourceIds.h"
#include "ScanProgress.h"
#include "ScanState.h"

namespace {

// The buffer starts zeroed, so a control that does not exist reads as an empty string. Longer
// texts are cut at 127 characters.
std::string Text(HWND dialog, int id) {
    char text[128] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// IsWindowVisible also looks at the parents, so this is true only while the dialog itself is
// shown.
bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != 0; }

// Show(1) puts up the warm-up face and Show(0) the scanning face, in one and the same window. The
// job and host labels already have their texts during the warm-up and are merely hidden.
TEST(Progress, WarmUpAndScanFaces) {
    g_IsPreviewScan = 0;
    g_MultiJobFlag = 0;
    std::strcpy(g_HostProductName, "Test Host");
    CScanProgress progress;
    progress.Show(1);
    HWND dialog = progress.GetDialog()->GetSafeHwnd();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Visible(dialog, IDC_WARMUP_LABEL));
    for (int id : {IDC_PROGRESS_BAR, IDC_JOB_LABEL, IDC_DEST_CAPTION, IDC_DEST_LABEL, IDC_PROGRESS_CANCEL})
        EXPECT_FALSE(Visible(dialog, id)) << id;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_PROGRESS_CANCEL)));
    EXPECT_EQ(Text(dialog, IDC_WARMUP_LABEL), "Warm up. Please wait......");
    EXPECT_EQ(Text(dialog, IDC_JOB_LABEL), "Scan Job: 1/1");
    EXPECT_EQ(Text(dialog, IDC_DEST_CAPTION), "Scan to:  ");
    EXPECT_EQ(Text(dialog, IDC_DEST_LABEL), "Test Host");
    RECT r;
    GetWindowRect(dialog, &r);
    // GetWindowRect measures the whole window in screen pixels, borders included.
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 175);

    progress.Show(0);
    EXPECT_EQ(progress.GetDialog()->GetSafeHwnd(), dialog) << "the window is reused";
    EXPECT_FALSE(Visible(dialog, IDC_WARMUP_LABEL));
    for (int id : {IDC_PROGRESS_BAR, IDC_JOB_LABEL, IDC_DEST_CAPTION, IDC_DEST_LABEL, IDC_PROGRESS_CANCEL})
        EXPECT_TRUE(Visible(dialog, id)) << id;
    progress.Close();
    EXPECT_FALSE(IsWindow(dialog));
    // Close destroys the windows but keeps the bar object, so a late progress update still finds
    // an object to call. It then answers -1 and 0 instead of touching a dead handle.
    ASSERT_NE(progress.GetBar(), nullptr);
    EXPECT_EQ(progress.GetBar()->SetPos(40), -1) << "the bar has no window after Close";
    EXPECT_EQ(progress.GetBar()->GetPos(), 0);
}

// Carries the question (control) into the enumeration callback and the answer (tip) back out
// through its LPARAM.
struct TooltipSearch {
    HWND control, tip;
};

// Returning TRUE goes on to the next window, and FALSE ends the enumeration at the first match.
// The owner test keeps out tooltips that belong to other top-level windows of the thread.
BOOL CALLBACK FindTooltip(HWND w, LPARAM l) {
    auto* f = reinterpret_cast<TooltipSearch*>(l);
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    const HWND owner = GetWindow(w, GW_OWNER);  // a popup made for a child is owned by its top level
    if (std::strcmp(cls, TOOLTIPS_CLASSA) != 0 || (owner != f->control && owner != GetAncestor(f->control, GA_ROOT)))
        return TRUE;
    f->tip = w;
    return FALSE;
}

// The tooltip window made for a control (nullptr when it has none).
HWND TooltipOf(HWND control) {
    TooltipSearch find = {control, nullptr};
    // Lists the top-level windows of the calling thread only, which is enough because the test
    // creates the dialog on this same thread.
    EnumThreadWindows(GetCurrentThreadId(), FindTooltip, reinterpret_cast<LPARAM>(&find));
    return find.tip;
}

std::string TipText(HWND tip, HWND control) {
    char text[80] = {};
    TOOLINFOA ti{};
    // The V1 size leaves out the structure's later fields, and so is accepted by the older common
    // controls as well as by version 6.
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    // With this flag uId is a window handle. A tool is found by its hwnd and uId together, so both
    // must be the pair it was registered with; otherwise the text stays empty.
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = GetParent(control);
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    ti.lpszText = text;
    SendMessageA(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    return text;
}

// Cancel's tooltip is made when the pointer first comes over the button, once per window.
TEST(Progress, CancelTooltipWhenThePointerComesOver) {
    // The second round shows the window again after Close, which must start without a tooltip and
    // build a new one.
    g_IsPreviewScan = 0;
    CScanProgress progress;
    for (int window = 0; window < 2; ++window) {
        progress.Show(0);
        HWND dialog = progress.GetDialog()->GetSafeHwnd();
        ASSERT_NE(dialog, nullptr);
        HWND cancel = GetDlgItem(dialog, IDC_PROGRESS_CANCEL);
        EXPECT_EQ(TooltipOf(cancel), nullptr) << window;
        // For WM_SETCURSOR wParam names the window under the pointer. Here it is the dialog
        // itself, so no tooltip may appear.
        SendMessageA(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(dialog), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(TooltipOf(cancel), nullptr) << "the pointer over the plate, window " << window;
        // Sent to the button, whose default handling offers WM_SETCURSOR to the parent first; the
        // dialog then sees the button in wParam. The repeat covers the case where the tooltip
        // already exists.
        for (int i = 0; i < 2; ++i)
            SendMessageA(cancel, WM_SETCURSOR, reinterpret_cast<WPARAM>(cancel), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        HWND tip = TooltipOf(cancel);
        ASSERT_NE(tip, nullptr) << window;
        EXPECT_EQ(TipText(tip, cancel), "Cancel") << window;
        progress.Close();
        // Windows destroys owned windows together with their owner.
        EXPECT_FALSE(IsWindow(tip)) << "the tooltip goes with its window";
    }
}

TEST(Progress, PreviewHidesTheJobAndHostAndMultiJobCounts) {
    struct Case {
        int preview, multi, index, count;
        const char* job;
    };
    // Without the multi-job flag the label says 1/1 even though the job count is 0. With it, index
    // and count are printed as they are, and there is no space after the colon.
    const Case cases[] = {{1, 0, 1, 0, "Scan Job: 1/1"}, {0, 1, 2, 3, "Scan Job:2/3"}};
    for (const Case& c : cases) {
        g_IsPreviewScan = c.preview;
        g_MultiJobFlag = c.multi;
        g_ScanJobIndex = c.index;
        g_JobCount = c.count;
        CScanProgress progress;
        // The globals must be set before this call, since the labels are filled from them.
        progress.Show(0);
        progress.GetDialog()->ShowScanningFace(c.preview);
        HWND dialog = progress.GetDialog()->GetSafeHwnd();
        EXPECT_EQ(Text(dialog, IDC_JOB_LABEL), c.job);
        for (int id : {IDC_JOB_LABEL, IDC_DEST_CAPTION, IDC_DEST_LABEL})
            EXPECT_EQ(Visible(dialog, id), !c.preview) << id;
    }
    g_IsPreviewScan = g_MultiJobFlag = g_JobCount = 0;
    g_ScanJobIndex = 1;
}

// SetPercent stores the value and UpdateBar brings it to the bar, so the text is read only after
// both.
TEST(Progress, BarDrawsThePercentageAndRepaintsOnlyOnChange) {
    CScanProgress progress;
    progress.Show(0);
    CTextProgressCtrl* bar = progress.GetBar();
    ASSERT_NE(bar, nullptr);
    for (int percent : {0, 1, 50, 99, 100}) {
        progress.SetPercent(BYTE(percent));
        progress.UpdateBar();
        EXPECT_EQ(std::string(bar->BarText()), std::to_string(percent) + "%");
    }
    progress.SetPercent(50);
    progress.UpdateBar();
    // Taken after the bar already stands at 50, so the next update has nothing to change and must
    // not add a paint.
    const int paints = bar->GetPaintCount();
    progress.UpdateBar();
    EXPECT_EQ(bar->GetPaintCount(), paints) << "the same percentage does not repaint";
    // Values above 100 are held at 100 when they are stored.
    progress.SetPercent(200);
    EXPECT_EQ(progress.GetPercent(), 100);

    // Text of the bar: stored and read back terminated, truncated to the buffer.
    SetWindowTextA(bar->m_hWnd, "Scanning");
    EXPECT_EQ(std::string(bar->BarText()), "Scanning");
    char small[5];
    // Filled with 'x' so that a missing terminator would show in the string comparison. Of the
    // five bytes one goes to the terminator, which leaves "Scan", and the returned length of 4
    // does not count it.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(SendMessageA(bar->m_hWnd, WM_GETTEXT, sizeof small, LPARAM(small)), 4);
    EXPECT_STREQ(small, "Scan");
}

TEST(Progress, CancelSetsTheFlagAndKeepsTheWindow) {
    g_ScanCancelled = 0;
    CScanProgress progress;
    progress.Show(0);
    progress.GetDialog()->ShowScanningFace(0);
    HWND dialog = progress.GetDialog()->GetSafeHwnd();
    HWND cancel = GetDlgItem(dialog, IDC_PROGRESS_CANCEL);
    // The second click shows that the flag is set and not toggled. Closing the window is left to
    // the scan that notices the flag.
    for (int i = 0; i < 2; ++i) SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_CANCEL, BN_CLICKED), LPARAM(cancel));
    EXPECT_EQ(g_ScanCancelled, 1);
    EXPECT_TRUE(IsWindow(dialog));
    g_ScanCancelled = 0;
}

// Answering HTCAPTION lets Windows move the window as if by a title bar. The points place the
// band's right end between x = 360 and 380 in the 400 pixel wide window, and its lower edge above
// y = 100.
TEST(Progress, DraggedByItsTopBandOnly) {
    CScanProgress progress;
    progress.Show(0);
    HWND dialog = progress.GetDialog()->GetSafeHwnd();
    struct Case {
        int x, y;
        LRESULT hit;
    };
    const Case cases[] = {{10, 10, HTCAPTION}, {360, 10, HTCAPTION}, {380, 10, HTCLIENT}, {200, 100, HTCLIENT}};
    for (const Case& c : cases) {
        POINT p = {c.x, c.y};
        // WM_NCHITTEST carries screen coordinates, so the client points are converted first.
        ClientToScreen(dialog, &p);
        EXPECT_EQ(SendMessageA(dialog, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), c.hit) << c.x << "," << c.y;
    }
}

}  // namespace
