// Framework windows under Xvfb: a dialog from a template created modeless and modal, message-map
// handlers, reflection, data exchange, timers, capture, the exception barrier, the pre-translate
// chain, the scroll view and the rectangle tracker.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include "FwTestIds.h"
#include "MessageBoxWatcher.h"

namespace {

// Runs the thread's queue as a host would, through the pre-translate chain, until done() or the
// time-out.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 3000) {
    // done() is checked before the clock, so a condition that already holds succeeds at once. The
    // inner loop empties the queue before done() is asked again, so several messages may be
    // handled between two checks. The time-out is measured as an unsigned difference, which stays
    // right when the tick count wraps.
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A message consumed by the chain must not be dispatched as well, or the key would be
            // handled twice.
            if (!AfxPreTranslateMessageFor(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        Sleep(1);
    }
    return true;
}

// The condition never holds, so this just handles messages for about 30 ms. The false result is
// expected and dropped.
void Pump() {
    PumpUntil([] { return false; }, 30);
}

// Test button that counts its paint requests and the Enter keys it intercepts. CTestDlg attaches
// one through data exchange; DestroyedControlCanBeSubclassedAgain attaches one by hand.
class COwnerDrawButton : public CButton {
public:
    int draws = 0;
    int enterKeys = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        ++draws;
        ::FillRect(dis->hDC, &dis->rcItem, (HBRUSH)GetStockObject(GRAY_BRUSH));
    }
    // Enter on the button becomes a command to the parent, before the dialog manager sees it.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
            ++enterKeys;
            // SendMessage returns after the parent's handler has run, so the click is already
            // counted when TRUE ends the chain. The id goes in the low word and BN_CLICKED in the
            // high word, as a real button sends them.
            GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), (LPARAM)m_hWnd);
            return TRUE;
        }
        return CButton::PreTranslateMessage(pMsg);
    }
};

// Dialog used by most tests. Its handlers record what reached them in public counters and lists,
// while onInit and onClick let a test run its own code inside the initialisation or a click.
class CTestDlg : public CDialog {
public:
    CTestDlg() : CDialog(IDD_FW_TEST) {}

    int m_int = 17;
    float m_float = 0.1f;
    CString m_text = "hello";
    int m_comboIndex = 1;
    COwnerDrawButton m_draw;

    int inits = 0, oks = 0, cancels = 0, clicks = 0, selChanges = 0, editChanges = 0, labelClicks = 0, timers = 0;
    int captureChanged = 0, appMessages = 0;
    // Scroll code and sender of each WM_HSCROLL. The sender may be a slider rather than a scroll
    // bar, so the tests compare the pointer and do not call through it.
    std::vector<std::pair<UINT, CScrollBar*>> hscrolls;
    std::vector<UINT> rangeIds;
    std::function<void()> onInit;
    std::function<void()> onClick;
    // Returned as it is by OnCtlColor for the label. The dialog does not own it; the test uses a
    // stock brush, which needs no deletion.
    HBRUSH labelBrush = nullptr;
    int ctlColorStatic = 0;

    // Runs in both directions: UpdateData(FALSE) writes members to controls and UpdateData(TRUE)
    // reads them back. The order matters on failure: a bad integer stops the exchange before the
    // float is read, while a bad float leaves m_int already updated.
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_FW_OWNERDRAW, m_draw);
        DDX_Text(pDX, IDC_FW_INT, m_int);
        DDX_Text(pDX, IDC_FW_FLOAT, m_float);
        DDX_Text(pDX, IDC_FW_TEXT, m_text);
        DDX_CBIndex(pDX, IDC_FW_COMBO, m_comboIndex);
    }
    BOOL OnInitDialog() override {
        // The base call loads the controls from the members and attaches m_draw, so it has to come
        // before onInit; otherwise text set by a test there would be overwritten.
        CDialog::OnInitDialog();
        ++inits;
        if (onInit) onInit();
        return TRUE;
    }
    void OnOK() override {
        ++oks;
        CDialog::OnOK();
    }
    void OnCancel() override {
        ++cancels;
        CDialog::OnCancel();
    }

protected:
    afx_msg void OnDrawClicked() {
        ++clicks;
        if (onClick) onClick();
    }
    afx_msg void OnRange(UINT id) { rangeIds.push_back(id); }
    afx_msg void OnComboSel() { ++selChanges; }
    afx_msg void OnIntChange() { ++editChanges; }
    afx_msg void OnLabel() { ++labelClicks; }
    afx_msg void OnTimer(UINT_PTR id) {
        // Timer 7 belongs to the tests; other ids go on to the base class.
        if (id == 7) ++timers;
        else CDialog::OnTimer(id);
    }
    afx_msg void OnCaptureChanged(CWnd*) { ++captureChanged; }
    afx_msg void OnHScroll(UINT code, UINT, CScrollBar* bar) { hscrolls.push_back({code, bar}); }
    // Test message with three outcomes chosen by w: 1 throws a framework exception, 2 throws a
    // standard C++ one, and other values return w + l. The counter goes up before the throw, so
    // failed calls are counted too.
    afx_msg LRESULT OnApp(WPARAM w, LPARAM l) {
        ++appMessages;
        if (w == 1) AfxThrowMemoryException();
        if (w == 2) throw std::runtime_error("not a framework exception");
        return (LRESULT)(w + l);
    }
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
        // Both the kind and the control id are checked, so other static controls keep the colours
        // of the base class.
        if (nCtlColor == CTLCOLOR_STATIC && pWnd->GetDlgCtrlID() == IDC_FW_LABEL) {
            ++ctlColorStatic;
            return labelBrush;
        }
        return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    DECLARE_MESSAGE_MAP()
};

// Connects messages to the handlers above. The range entry covers ids 1010 to 1012 with both ends
// included, and passes the id to OnRange so that one handler can tell the buttons apart.
BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
    ON_BN_CLICKED(IDC_FW_OWNERDRAW, OnDrawClicked)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_FW_RANGE1, IDC_FW_RANGE3, OnRange)
    ON_CBN_SELCHANGE(IDC_FW_COMBO, OnComboSel)
    ON_EN_CHANGE(IDC_FW_INT, OnIntChange)
    ON_STN_CLICKED(IDC_FW_LABEL, OnLabel)
    ON_WM_TIMER()
    ON_WM_CAPTURECHANGED()
    ON_WM_HSCROLL()
    ON_MESSAGE(WM_APP + 1, OnApp)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

std::string Text(CWnd* w) {
    CString s;
    w->GetWindowText(s);
    return s.str();
}

// Sends the notification a real button would send, without simulating the mouse. The call is
// synchronous, so counters can be checked right after it returns.
void Click(CWnd* dlg, int id) {
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(dlg->m_hWnd, id));
}

// googletest builds a new fixture object for each test, so the boxes seen by one test do not count
// in the next.
class FwWindows : public ::testing::Test {
protected:
    z58test::MessageBoxWatcher watcher{IDOK};
};

TEST_F(FwWindows, ModelessDialogFromTemplateReachesHandlersThroughTheMap) {
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_TEST, nullptr));
    ASSERT_NE(dlg.m_hWnd, nullptr);
    // The handle must map back to this very C++ object, not to a temporary wrapper; message
    // dispatch to the overrides depends on it.
    EXPECT_EQ(CWnd::FromHandle(dlg.m_hWnd), &dlg);
    EXPECT_EQ(dlg.inits, 1);

    // Template list data, in resource order.
    CComboBox* combo = (CComboBox*)dlg.GetDlgItem(IDC_FW_COMBO);
    ASSERT_EQ(combo->GetCount(), 3);
    CString item;
    combo->GetLBText(0, item);
    EXPECT_EQ(item, "300");
    combo->GetLBText(2, item);
    EXPECT_EQ(item, "75");
    EXPECT_EQ(combo->GetCurSel(), 1);  // DDX_CBIndex after the list was filled
    CListBox* list = (CListBox*)dlg.GetDlgItem(IDC_FW_LIST);
    ASSERT_EQ(list->GetCount(), 1);
    list->GetText(0, item);
    EXPECT_EQ(item, "first");

    Click(&dlg, IDC_FW_OWNERDRAW);
    // The ids go out in descending order so that the recorded list shows both which button was
    // clicked and the order of the calls.
    for (int id : {IDC_FW_RANGE3, IDC_FW_RANGE1}) Click(&dlg, id);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FW_COMBO, CBN_SELCHANGE), (LPARAM)combo->m_hWnd);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FW_LABEL, STN_CLICKED), (LPARAM)::GetDlgItem(dlg.m_hWnd, IDC_FW_LABEL));
    dlg.editChanges = 0;  // loading the data in OnInitDialog changed the edit once
    dlg.GetDlgItem(IDC_FW_INT)->SetWindowText("5");  // the edit itself sends EN_CHANGE
    EXPECT_EQ(dlg.clicks, 1);
    EXPECT_EQ(dlg.rangeIds, (std::vector<UINT>{IDC_FW_RANGE3, IDC_FW_RANGE1}));
    EXPECT_EQ(dlg.selChanges, 1);
    EXPECT_EQ(dlg.labelClicks, 1);
    EXPECT_EQ(dlg.editChanges, 1);
    // Neither 1 nor 2 is passed as w, so OnApp returns the sum 40 + 2, which shows that a
    // handler's result gets back to the sender.
    EXPECT_EQ(dlg.SendMessage(WM_APP + 1, 40, 2), 42);

    // Colour messages reach OnCtlColor with the kind; the brush is the handler's.
    dlg.labelBrush = (HBRUSH)GetStockObject(WHITE_BRUSH);
    HDC hdc = ::GetDC(dlg.m_hWnd);
    LRESULT brush = dlg.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)hdc, (LPARAM)::GetDlgItem(dlg.m_hWnd, IDC_FW_LABEL));
    ::ReleaseDC(dlg.m_hWnd, hdc);
    EXPECT_EQ((HBRUSH)brush, dlg.labelBrush);
    // Checked before the dialog is shown, because painting the label would send further colour
    // messages and raise the count.
    EXPECT_EQ(dlg.ctlColorStatic, 1);

    // The owner-drawn button draws itself through reflection.
    dlg.ShowWindow(SW_SHOW);
    // Redraws at once instead of waiting for the queue. The dialog is shown first because a hidden
    // window is not painted. How often the system asks for a draw is left open, hence the test for
    // more than zero.
    dlg.m_draw.RedrawWindow();
    EXPECT_GT(dlg.m_draw.draws, 0);

    // Destroying the dialog destroys its child windows too, so both the dialog object and the
    // attached button must have let go of their handles.
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_draw.m_hWnd, nullptr);
    EXPECT_EQ(watcher.Count(), 0u);
}

TEST_F(FwWindows, ModalDialogEndsThroughItsOwnLoop) {
    // One way to end a modal dialog. act runs inside OnInitDialog, and result is what DoModal must
    // return afterwards.
    struct Case {
        const char* what;
        std::function<void(CTestDlg&)> act;
        INT_PTR result;
    };
    // The actions post their messages instead of sending them: during initialisation the modal
    // loop is not running yet, and a posted message waits in the queue until it is.
    const std::vector<Case> cases = {
        {"OK button", [](CTestDlg& d) { d.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }, IDOK},
        {"Escape key through IsDialogMessage",
         [](CTestDlg& d) { ::PostMessageA(::GetDlgItem(d.m_hWnd, IDC_FW_TEXT), WM_KEYDOWN, VK_ESCAPE, 0); }, IDCANCEL},
        {"EndDialog from a handler",
         [](CTestDlg& d) {
             // The handler is installed first and the click is posted after it. When the loop
             // delivers the click, OnDrawClicked calls onClick, and 33 becomes the result of
             // DoModal.
             d.onClick = [&d] { d.EndDialog(33); };
             d.PostMessage(WM_COMMAND, MAKEWPARAM(IDC_FW_OWNERDRAW, BN_CLICKED), 0);
         },
         33},
    };
    for (const auto& c : cases) {
        // A new dialog for each case, so no onClick handler or counter is carried over.
        CTestDlg dlg;
        dlg.onInit = [&] { c.act(dlg); };
        EXPECT_EQ(dlg.DoModal(), c.result) << c.what;
        EXPECT_EQ(dlg.m_hWnd, nullptr) << c.what;
    }
    // OK stores the controls' values (data exchange on OK).
    CTestDlg dlg;
    dlg.onInit = [&] {
        // Set after the base initialisation has written 17 into the field. OK then reads the text
        // back, and the surrounding spaces must not disturb the number.
        dlg.GetDlgItem(IDC_FW_INT)->SetWindowText(" -250 ");
        dlg.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_int, -250);
}

TEST_F(FwWindows, FloatsAreWrittenWithSixSignificantDigits) {
    struct Case {
        float value;
        const char* text;
    };
    // Trailing zeros are dropped, and very small or large values switch to an exponent: one third
    // gives 0.333333 and 123456789 gives 1.23457e+08.
    const Case cases[] = {{0.1f, "0.1"}, {1.0f / 3.0f, "0.333333"}, {2.5f, "2.5"}, {-0.0001f, "-0.0001"},
                          {1e-7f, "1e-07"}, {123456789.0f, "1.23457e+08"}, {100.0f, "100"}};
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_TEST, nullptr));
    for (const auto& c : cases) {
        dlg.m_float = c.value;
        ASSERT_TRUE(dlg.UpdateData(FALSE));
        EXPECT_EQ(Text(dlg.GetDlgItem(IDC_FW_FLOAT)), c.text) << c.value;
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        // Compared with the text, not with the value first stored, because the digits cut off are
        // lost. One third comes back as 0.333333, too far from the original for a float
        // comparison.
        EXPECT_FLOAT_EQ(dlg.m_float, std::stof(c.text));
    }
    dlg.DestroyWindow();
}

TEST_F(FwWindows, DataExchangeParsesOrPromptsAndFails) {
    // One input text for one control, with the expected outcome. prompt is null where the text is
    // valid and no message box may appear.
    struct Case {
        int control;
        const char* text;
        bool ok;
        const char* prompt;
    };
    // Surrounding blanks and a plus sign are accepted. Empty text, a fraction, trailing letters
    // and 99999999999, which does not fit in an int, must be refused.
    const Case cases[] = {
        {IDC_FW_INT, "42", true, nullptr},
        {IDC_FW_INT, "  -7  ", true, nullptr},
        {IDC_FW_INT, "+3", true, nullptr},
        {IDC_FW_INT, "", false, "Please enter an integer."},
        {IDC_FW_INT, "1.5", false, "Please enter an integer."},
        {IDC_FW_INT, "99999999999", false, "Please enter an integer."},
        {IDC_FW_FLOAT, " 2.75 ", true, nullptr},
        {IDC_FW_FLOAT, "1e3", true, nullptr},
        {IDC_FW_FLOAT, "1.5x", false, "Please enter a number."},
    };
    // One dialog for all cases: every message box and every shown window costs a window-manager
    // round trip under Xvfb.
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_TEST, nullptr));
    dlg.ShowWindow(SW_SHOW);
    for (const auto& c : cases) {
        // Both number fields are reset to valid text, so that just the control under test can make
        // the exchange fail.
        dlg.GetDlgItem(IDC_FW_INT)->SetWindowText("1");
        dlg.GetDlgItem(IDC_FW_FLOAT)->SetWindowText("1");
        // A marker that no case enters, which shows whether a failed exchange wrote to the member.
        dlg.m_int = -99;
        ::SetFocus(::GetDlgItem(dlg.m_hWnd, IDOK));
        watcher.Clear();
        dlg.GetDlgItem(c.control)->SetWindowText(c.text);
        BOOL ok = dlg.UpdateData(TRUE);
        EXPECT_EQ(ok != 0, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(watcher.Count(), 0u) << c.text;
        } else {
            // An ASSERT, because the next line reads the first recorded box and needs one to be
            // there.
            ASSERT_EQ(watcher.Count(), 1u) << c.text;
            EXPECT_EQ(watcher.Seen()[0].text, c.prompt);
            // The focus was put on the OK button before the exchange, so finding it on the faulty
            // control shows that the failure moved it there.
            EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg.m_hWnd, c.control)) << c.text;
            // Not checked for the float cases: there the integer field has already been read
            // successfully and m_int is 1.
            if (c.control == IDC_FW_INT) {
                EXPECT_EQ(dlg.m_int, -99) << c.text;  // a failed field is left alone
            }
        }
    }
    // Strings and combo indices round trip.
    dlg.m_text = "A4 300 dpi";
    dlg.m_comboIndex = 2;
    // Also replaces the invalid 1.5x left in the float field by the last case, which would make
    // the next read fail.
    dlg.UpdateData(FALSE);
    // Both members are spoiled before reading, so the matching values can only have come from the
    // controls.
    dlg.m_text.Empty();
    dlg.m_comboIndex = -5;
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_text, "A4 300 dpi");
    EXPECT_EQ(dlg.m_comboIndex, 2);
    dlg.DestroyWindow();
}

TEST_F(FwWindows, TimersAndCapture) {
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_TEST, nullptr));
        ASSERT_NE(dlg.SetTimer(7, 10), 0u);
    // Two ticks, not one, show that the timer repeats.
    EXPECT_TRUE(PumpUntil([&] { return dlg.timers >= 2; }));
    EXPECT_TRUE(dlg.KillTimer(7));
    int after = dlg.timers;
    // Together the two calls wait about 60 ms, several times the 10 ms period, so a timer still
    // running would show up in the count.
    Pump();
    Pump();
    EXPECT_EQ(dlg.timers, after);

    dlg.SetCapture();
    EXPECT_EQ(CWnd::GetCapture(), &dlg);
    // The window losing the capture is told by a sent message, so captureChanged can be checked
    // without pumping.
    ReleaseCapture();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(dlg.captureChanged, 1);
    dlg.DestroyWindow();
}

TEST_F(FwWindows, ExceptionsStopAtTheWindowProcedure) {
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_TEST, nullptr));
    // A handler that throws must look to the sender like one that returned 0; the exception may
    // not travel through SendMessage.
    EXPECT_EQ(dlg.SendMessage(WM_APP + 1, 1, 0), 0);  // CMemoryException*
    EXPECT_EQ(dlg.SendMessage(WM_APP + 1, 2, 0), 0);  // std::runtime_error
    EXPECT_EQ(dlg.SendMessage(WM_APP + 1, 3, 4), 7);  // the window still works
    EXPECT_EQ(dlg.appMessages, 3);
    dlg.DestroyWindow();

    // A settings loader that runs into the end of its file inside OnInitDialog: the dialog
    // still opens.
    CTestDlg loader;
    // The exception is thrown after the base initialisation has filled the controls, while Create
    // is still on the call stack. Create must nevertheless report success.
    loader.onInit = [] { AfxThrowArchiveException(CArchiveException::endOfFile, "Param.dat"); };
    EXPECT_TRUE(loader.Create(IDD_FW_TEST, nullptr));
    EXPECT_NE(loader.m_hWnd, nullptr);
    loader.DestroyWindow();
}

TEST_F(FwWindows, WaitCursorIsCountedAndRestored) {
    HCURSOR arrow = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    HCURSOR wait = LoadCursorA(nullptr, (LPCSTR)IDC_WAIT);
    // Sets a known cursor first, since this is the one the last EndWaitCursor has to bring back.
    SetCursor(arrow);
    CCmdTarget target;
    target.BeginWaitCursor();
    {
        // The object and the explicit calls share one count: it goes to 1 at the begin call, 2 in
        // this block, back to 1 at its end and to 0 at EndWaitCursor, where the arrow returns.
        CWaitCursor nested;
        EXPECT_EQ(GetCursor(), wait);
    }
    EXPECT_EQ(GetCursor(), wait);  // the outer wait is still running
    target.EndWaitCursor();
    EXPECT_EQ(GetCursor(), arrow);
    target.EndWaitCursor();  // unbalanced end: nothing changes
    EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(FwWindows, PreTranslateWalksFromTheTargetToItsDialog) {
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_TEST, nullptr));
    dlg.ShowWindow(SW_SHOW);
    // Enter on the owner-drawn button: the button's own pre-translation turns it into a command.
    dlg.m_draw.SetFocus();
    ::PostMessageA(dlg.m_draw.m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
    // The key is posted, so it has to pass through PumpUntil and its pre-translate call. A sent
    // message would go straight to the window procedure and skip that chain.
    EXPECT_TRUE(PumpUntil([&] { return dlg.clicks == 1; }));
    EXPECT_EQ(dlg.m_draw.enterKeys, 1);
    EXPECT_EQ(dlg.oks, 0);  // the dialog manager never saw the key
    // Escape in an edit goes to the dialog manager: IDCANCEL.
    ::PostMessageA(::GetDlgItem(dlg.m_hWnd, IDC_FW_TEXT), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(PumpUntil([&] { return dlg.cancels == 1; }));
    // A message for a window that is not ours passes.
    MSG msg{};
    // The cleared message has no window, and the next call has no message at all. Both must give
    // FALSE, which tells a host loop to carry on with normal dispatching.
    EXPECT_FALSE(AfxPreTranslateMessageFor(&msg));
    EXPECT_FALSE(AfxPreTranslateMessageFor(nullptr));
    dlg.DestroyWindow();
}

// A control whose own WM_NCDESTROY handler forgets the framework's part.
class CForgetfulButton : public CButton {
public:
    // The object is static in its test, so the count adds up over the rounds: 1 after the first, 2
    // after the second.
    int ncDestroys = 0;

protected:
    afx_msg void OnNcDestroy() { ++ncDestroys; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CForgetfulButton, CButton)
    ON_WM_NCDESTROY()
END_MESSAGE_MAP()

TEST_F(FwWindows, DestroyedControlCanBeSubclassedAgain) {
    static COwnerDrawButton globalButton;  // lives across dialogs, as the skinned buttons do
    static CForgetfulButton forgetful;
    // The second round attaches the same objects to new windows, which works only if the first
    // destruction detached them.
    for (int round = 0; round < 2; ++round) {
        // A plain CDialog, because CTestDlg would attach its own m_draw to the owner-drawn control
        // and leave none for globalButton.
        CDialog dlg(IDD_FW_TEST);
        ASSERT_TRUE(dlg.Create(IDD_FW_TEST, nullptr));
        EXPECT_TRUE(globalButton.SubclassDlgItem(IDC_FW_OWNERDRAW, &dlg)) << round;
        EXPECT_TRUE(forgetful.SubclassDlgItem(IDC_FW_RANGE2, &dlg)) << round;
        EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, IDC_FW_OWNERDRAW)), &globalButton);
        // An object can stand for one window at a time, so a second attachment is refused while
        // the first one lasts.
        EXPECT_FALSE(globalButton.SubclassDlgItem(IDC_FW_RANGE1, &dlg));  // already attached
        dlg.DestroyWindow();
        EXPECT_EQ(globalButton.m_hWnd, nullptr) << round;
        EXPECT_EQ(forgetful.m_hWnd, nullptr) << round;
        EXPECT_EQ(forgetful.ncDestroys, round + 1);
    }
}

TEST_F(FwWindows, CommonControlWrappers) {
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_TEST, nullptr));
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(10, 100, 150, 120), &dlg, 1200));
    slider.SetRange(0, 100);
    slider.SetPageSize(10);
    slider.SetPos(37);
    EXPECT_EQ(slider.GetRangeMin(), 0);
    EXPECT_EQ(slider.GetRangeMax(), 100);
    EXPECT_EQ(slider.GetPos(), 37);
    // The trackbar reports to its parent; the parent's handler gets the slider object itself.
    slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
    // The right arrow key moves the slider by one line, from 37 to 38. Setting the position in
    // code sends the parent no scroll message, so the first recorded entry belongs to the key.
    EXPECT_EQ(slider.GetPos(), 38);
    ASSERT_FALSE(dlg.hscrolls.empty());
    EXPECT_EQ(dlg.hscrolls[0].first, (UINT)TB_LINEDOWN);
    EXPECT_EQ((CWnd*)dlg.hscrolls[0].second, &slider);

    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(10, 125, 150, 135), &dlg, 1201));
    progress.SetRange32(0, 200);
    progress.SetPos(50);
    // Started at -1 so that the expected 0 and 200 prove that GetRange wrote both values.
    int lo = -1, hi = -1;
    progress.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 200);
    EXPECT_EQ(progress.GetPos(), 50);

    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&dlg));
    CWnd* button = dlg.GetDlgItem(IDC_FW_RANGE1);
    EXPECT_TRUE(tip.AddTool(button, "first tip"));
    EXPECT_EQ(tip.GetToolCount(), 1);
    // Changes the text of the tool already registered for this button instead of adding another
    // one.
    tip.UpdateTipText("second tip", button);
    char text[80] = {};
    TTTOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    // The owning dialog and the button's handle together identify the tool. They must match what
    // AddTool registered, or no text comes back.
    ti.hwnd = dlg.m_hWnd;
    ti.uId = (UINT_PTR)button->m_hWnd;
    ti.lpszText = text;
    tip.SendMessage(TTM_GETTEXTA, sizeof text, (LPARAM)&ti);
    EXPECT_STREQ(text, "second tip");
    tip.Activate(TRUE);
    // The tooltip is destroyed by hand, while the slider is left to go with its parent dialog,
    // which is checked at the end.
    tip.DestroyWindow();
    EXPECT_EQ(tip.m_hWnd, nullptr);
    dlg.DestroyWindow();
    EXPECT_EQ(slider.m_hWnd, nullptr);
}

class CFwApp : public CWinApp {};
// Global, so that it is constructed before the tests run and AfxGetApp has an object to return.
CFwApp theTestApp;

TEST_F(FwWindows, DestroyingTheMainWindowClearsItAndPostsNoQuit) {
    CTestDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FW_TEST, nullptr));
    // dlg is a local object, so a main window pointer kept after its destruction would dangle once
    // the test returns.
    AfxGetApp()->m_pMainWnd = &dlg;
    EXPECT_EQ(AfxGetMainWnd(), &dlg);
    dlg.DestroyWindow();
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    MSG msg;
    // The filter picks out a quit message alone. Left in the queue, one would end the message loop
    // of a later modal test on the same thread.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(FwWindows, MessageBoxTitleIsTheApplicationName) {
    int answer = AfxMessageBox("Parameter setting error.", MB_OK);
    EXPECT_EQ(answer, IDOK);
    ASSERT_EQ(watcher.Count(), 1u);
    EXPECT_EQ(watcher.Seen()[0].caption, AfxGetAppName());
    EXPECT_EQ(watcher.Seen()[0].text, "Parameter setting error.");
    EXPECT_STREQ(AfxGetAppName(), "fw_windows");
}

// ---------------------------------------------------------------------------------------------
class CFwScrollView : public CScrollView {
public:
    int draws = 0;
    CPoint lastOrigin;
    void OnDraw(CDC* pDC) override {
        ++draws;
        lastOrigin = pDC->GetViewportOrg();
    }
};

TEST_F(FwWindows, ScrollViewDefaultsAndClamping) {
    CDialog dlg(IDD_FW_TEST);
    ASSERT_TRUE(dlg.Create(IDD_FW_TEST, nullptr));
    dlg.ShowWindow(SW_SHOW);
    CFwScrollView view;
    CRect rc(0, 0, 200, 150);
    ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, &dlg, 1000));
    EXPECT_EQ(view.GetDlgCtrlID(), 1000);
    // No page or line size is given, so defaults apply: a page is a tenth of the total, 100 by 80,
    // and a line is a tenth of a page, 10 by 8.
    view.SetScrollSizes(MM_TEXT, CSize(1000, 800));
    int mode;
    SIZE total, page, line;
    view.GetDeviceScrollSizes(mode, total, page, line);
    EXPECT_EQ(mode, MM_TEXT);
    EXPECT_EQ(page.cx, 100);
    EXPECT_EQ(page.cy, 80);
    EXPECT_EQ(line.cx, 10);
    EXPECT_EQ(line.cy, 8);

    CRect client;
    // Read after the scroll sizes are set, because scroll bars take space from the client area and
    // the largest position depends on it.
    view.GetClientRect(&client);
    struct Case {
        CPoint to;
        CPoint expected;
    };
    // A position inside the range is kept, a negative one becomes 0, and one too large stops where
    // the last part of the contents fills the client area.
    const Case cases[] = {{CPoint(50, 60), CPoint(50, 60)},
                          {CPoint(-5, -9), CPoint(0, 0)},
                          {CPoint(5000, 5000), CPoint(1000 - client.Width(), 800 - client.Height())}};
    for (const auto& c : cases) {
        view.ScrollToPosition(c.to);
        EXPECT_EQ(view.GetScrollPosition(), c.expected) << c.to.x;
    }
    view.ScrollToPosition(CPoint(30, 40));
    view.Invalidate();
    view.UpdateWindow();
    EXPECT_GT(view.draws, 0);
    // Scrolling to (30, 40) moves the contents left and up, so the origin prepared for OnDraw is
    // the negated position.
    EXPECT_EQ(view.lastOrigin, CPoint(-30, -40));
    // One line down adds 8 to 40, and one page right adds 100 to 30.
    view.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(view.GetScrollPosition().y, 48);
    view.SendMessage(WM_HSCROLL, SB_PAGERIGHT, 0);
    EXPECT_EQ(view.GetScrollPosition().x, 130);

    // A total that fits needs no scrolling at all.
    view.SetScrollSizes(MM_TEXT, CSize(0, 100));
    view.ScrollToPosition(CPoint(20, 20));
    EXPECT_EQ(view.GetScrollPosition(), CPoint(0, 0));
    view.DestroyWindow();
    EXPECT_EQ(view.m_hWnd, nullptr);  // the object stays the owner's
    dlg.DestroyWindow();
}

TEST_F(FwWindows, RectTrackerHitTestAndCursor) {
    CRectTracker t;
    t.m_rect.SetRect(10, 10, 60, 40);
    struct Case {
        CPoint p;
        int hit;
    };
    // The right and bottom edges do not belong to the rectangle, so its corner point (60, 40) is a
    // miss. No resize style is set yet, so an inside point counts as the middle.
    for (const Case& c : {Case{{20, 20}, CRectTracker::hitMiddle}, Case{{5, 5}, CRectTracker::hitNothing},
                          Case{{60, 40}, CRectTracker::hitNothing}})
        EXPECT_EQ(t.HitTest(c.p), c.hit) << c.p.x;
    // With handles inside the border, points near the corners and near the middle of an edge hit a
    // handle, while the rest still counts as the middle.
    t.m_nStyle = CRectTracker::resizeInside;
    for (const Case& c : {Case{{11, 11}, CRectTracker::hitTopLeft}, Case{{58, 38}, CRectTracker::hitBottomRight},
                          Case{{34, 11}, CRectTracker::hitTop}, Case{{30, 25}, CRectTracker::hitMiddle}})
        EXPECT_EQ(t.HitTest(c.p), c.hit) << c.p.x;

    CDialog dlg(IDD_FW_TEST);
    ASSERT_TRUE(dlg.Create(IDD_FW_TEST, nullptr));
    CPoint inside(30, 25);
    // The tracker reads the real cursor, which is kept in screen coordinates, while its rectangle
    // is in client coordinates.
    dlg.ClientToScreen(&inside);
    SetCursorPos(inside.x, inside.y);
    EXPECT_TRUE(t.SetCursor(&dlg, HTCLIENT));
    // The cursor is still over the rectangle, but the hit code names the caption, so the tracker
    // must leave the cursor to others.
    EXPECT_FALSE(t.SetCursor(&dlg, HTCAPTION));
    CPoint outside(200, 200);
    dlg.ClientToScreen(&outside);
    SetCursorPos(outside.x, outside.y);
    EXPECT_FALSE(t.SetCursor(&dlg, HTCLIENT));
    dlg.DestroyWindow();
}

TEST_F(FwWindows, DrawingSelectionRestoresThePreviousObject) {
    CDC display;
    ASSERT_TRUE(display.CreateDC("DISPLAY", nullptr, nullptr, nullptr));
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&display));
    CBitmap bmp;
    // Made compatible with the display, not with mem: a new memory DC holds a monochrome bitmap,
    // and the colours tested below would be lost.
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&display, 20, 10));
    BITMAP info;
    bmp.GetBitmap(&info);
    EXPECT_EQ(info.bmWidth, 20);
    CBitmap* old = mem.SelectObject(&bmp);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(mem.GetCurrentBitmap(), &bmp);
    mem.FillSolidRect(0, 0, 20, 10, RGB(10, 20, 30));
    EXPECT_EQ(mem.GetPixel(5, 5), RGB(10, 20, 30));
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* oldPen = mem.SelectObject(&pen);
    mem.MoveTo(0, 2);
    // LineTo leaves out its end point, so aiming at x = 20 draws up to the last column, 19.
    mem.LineTo(20, 2);
    EXPECT_EQ(mem.GetPixel(3, 2), RGB(255, 0, 0));
    // The pen and the bitmap are declared after mem and so destroyed before it. They must be
    // selected out first, since GDI objects should not be deleted while a DC uses them.
    mem.SelectObject(oldPen);
    mem.SelectObject(old);
    EXPECT_NE(mem.GetCurrentBitmap(), &bmp);
    CRgn a, b, both;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateEllipticRgn(5, 5, 25, 25);
    // CombineRgn needs an existing region as its target, so an empty one is created first.
    both.CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(both.CombineRgn(&a, &b, RGN_OR), ERROR);
    // (2, 2) lies in the square alone, (15, 15) is the centre of the circle, and (24, 2) lies
    // inside the bounding box of both but in neither shape.
    EXPECT_TRUE(both.PtInRegion(2, 2));
    EXPECT_TRUE(both.PtInRegion(15, 15));
    EXPECT_FALSE(both.PtInRegion(24, 2));
}

}  // namespace
