// The fax program's forms under Wine and Xvfb, driven through their controls: captions in the
// three languages, the recipient list and its stored value, the job message, the settings forms.
#include <gtest/gtest.h>

#include <memory>

#include <cstdio>

#include "FormDriver.h"
#include "FxlUi.h"
#include "MessageBoxWatcher.h"
#include "QxMain.h"
#include "RegistryStore.h"
#include "StringTable.h"

using namespace quillax;
using faxtest::Click;
using faxtest::Driver;
using faxtest::SetEditText;
using faxtest::WindowText;

namespace {

// Wires the four forms to one in-memory store for a test. Each test builds its own Program, so
// stored values do not carry over from one test to the next.
struct Program {
    explicit Program(int base = 1000, const std::wstring& stored = L"")
        : options(base), setup(base, store, options), faxList(base), main(base, store, setup, faxList, L"C:\\qx\\") {
        // The list is seeded before a form is created. An empty argument leaves the value missing
        // altogether, which is the state of a first start.
        if (!stored.empty()) store.values[L"FaxList"] = stored;
        // The main form is created first because the setup form and the recipient dialog take its
        // handle; the options form in turn takes the handle of setup.
        main.Create();
        setup.Create(main.Handle());
        faxList.Create(main.Handle());
        options.Create(setup.Handle());
    }
    // The marker keeps a missing value apart from a stored empty text, which is what remains after
    // the last recipient is deleted.
    std::wstring Stored() const { return store.ReadString(L"FaxList").value_or(L"<missing>"); }
    std::vector<std::wstring> Lines() const {
        std::vector<std::wstring> out;
        HWND list = main.Ctl(L"qxFaxListBox");
        const int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // LB_GETTEXT is given no buffer size, so this buffer must stay longer than the longest
            // line a test lists.
            wchar_t buf[512] = {};
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
            out.push_back(buf);
        }
        return out;
    }
    // LB_SETCURSEL sends no selection notification to the parent, so the commands have to read the
    // selection when they run.
    void Select(int line) { SendMessageW(main.Ctl(L"qxFaxListBox"), LB_SETCURSEL, line, 0); }
    bool ListCommandsEnabled() const {
        return main.Enabled(L"Quillax") && main.Enabled(L"qxModify") && main.Enabled(L"qxDelete");
    }
    // Not the negation of ListCommandsEnabled: if the three buttons disagree, both functions
    // return false and either check fails.
    bool ListCommandsDisabled() const {
        return !main.Enabled(L"Quillax") && !main.Enabled(L"qxModify") && !main.Enabled(L"qxDelete");
    }

    // The declaration order matters. Members are constructed from top to bottom, and the forms
    // take references to the ones above them; destruction runs in reverse, so main goes first and
    // the store last.
    MemorySettingsStore store;
    TqxOptionForm options;
    TqxSetup setup;
    TqxFaxList faxList;
    TqxMain main;
};

// One showing of the add/modify dialog: check what it shows, fill it, end it.
struct DialogStep {
    // The expected texts are compared before anything is typed: empty boxes for a plain add, the
    // stored pair for Modify, the job's name for a print job.
    std::wstring expectPhone, expectName;
    std::wstring phone, name;
    bool ok;
};

// Runs on the driver thread while the test thread is held in the dialog. Showings are numbered, so
// each step waits for its own one and cannot act on an earlier one. A wrong text is only recorded
// with Fail and the step still closes the dialog, since otherwise the test thread would stay in
// it. The test checks Failure() after Join.
void RunDialogSteps(Driver& d, TqxFaxList& dlg, const std::vector<DialogStep>& steps, long firstShow = 1) {
    long show = firstShow;
    for (const DialogStep& s : steps) {
        if (!d.WaitShown(dlg, show++)) return;
        if (WindowText(dlg.Ctl(L"flPhoneNumber")) != s.expectPhone) d.Fail("phone box");
        if (WindowText(dlg.Ctl(L"flFileName")) != s.expectName) d.Fail("name box");
        SetEditText(dlg.Ctl(L"flPhoneNumber"), s.phone);
        SetEditText(dlg.Ctl(L"flFileName"), s.name);
        Click(dlg.Ctl(s.ok ? L"flAction" : L"flCancel"));
        // The same dialog object is used for the next step, so it must be gone before the next
        // showing is awaited.
        if (!d.WaitHidden(dlg)) return;
    }
}

// A control's caption is the string at base plus the control's tag, and each form's own caption
// sits at a round tag: 200 for main, 300 for options, 400 for setup.
TEST(FaxForms, CaptionsInEachLanguage) {
    for (int base : {1000, 2000, 3000}) {
        SCOPED_TRACE(base);
        // One stored recipient is enough to keep Show from opening the add dialog, which would
        // wait for input here.
        Program p(base, L"555\nBob\n");
        p.main.Show();
        EXPECT_EQ(WindowText(p.main.Handle()), QxString(base + 200));
        for (const wchar_t* name : {L"GroupBox1", L"Label1", L"Label4", L"Label3", L"Label2", L"qxAdd", L"qxModify",
                                    L"qxDelete", L"qxSetting", L"Quillax", L"qxExit"})
            EXPECT_EQ(WindowText(p.main.Ctl(name)), QxString(base + p.main.Tag(name))) << name;
        // Labels grow to their texts.
        for (const wchar_t* name : {L"Label1", L"Label3", L"Label2"}) {
            HWND label = p.main.Ctl(name);
            HDC dc = GetDC(label);
            // The text has to be measured in the label's own font; the default font of the device
            // context would give another width. The old font goes back before the context is
            // released.
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
            SIZE extent = {};
            const std::wstring text = WindowText(label);
            // This counts the '&' of an accelerator as a character although the label does not
            // draw it, hence the 8 pixels of slack in the comparison below.
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            SelectObject(dc, old);
            ReleaseDC(label, dc);
            RECT r;
            GetClientRect(label, &r);
            EXPECT_GE(r.right, extent.cx - 8) << name;   // '&' is not drawn
        }
        // Edit boxes keep their own texts.
        EXPECT_EQ(WindowText(p.main.Ctl(L"qxStationID")), L"KOVALTE H5300");
        // The id is 1207 for all three bases: the header template does not follow the language.
        EXPECT_EQ(WindowText(p.main.Ctl(L"qxHeader")), QxString(1207));

        // The settings and options forms, read while they are open.
        Driver d([&](Driver& d) {
            if (!d.WaitShown(p.setup, 1)) return;
            if (WindowText(p.setup.Handle()) != QxString(base + 400)) d.Fail("setup caption");
            for (const wchar_t* name : {L"EnhText", L"Label1", L"Label4", L"Label5", L"Label6", L"qxSelectComPort",
                                        L"qxOption", L"qxFaxClass", L"flAction", L"flCancel"})
                if (WindowText(p.setup.Ctl(name)) != QxString(base + p.setup.Tag(name))) d.Fail("setup control");
            Click(p.setup.Ctl(L"qxOption"));
            if (!d.WaitShown(p.options, 1)) return;
            if (WindowText(p.options.Handle()) != QxString(base + 300)) d.Fail("options caption");
            for (const wchar_t* name : {L"PositionRadioGroup", L"ResolutionRadioGroup", L"WidthRadioGroup", L"OkBtn",
                                        L"CancelBtn"})
                if (WindowText(p.options.Ctl(name)) != QxString(base + p.options.Tag(name))) d.Fail("options control");
            Click(p.options.Ctl(L"CancelBtn"));
            // The options form was opened from setup and lies on top of it, so it has to close
            // before setup is cancelled.
            d.WaitHidden(p.options);
            Click(p.setup.Ctl(L"flCancel"));
        });
        // Returns after the driver has closed the setup form. The driver must therefore be started
        // before this call, and its result is read after Join.
        p.main.qxSettingClick();
        d.Join();
        EXPECT_EQ(d.Failure(), "");
    }
}

// The recipient dialog serves both Add and Modify, with tag 104 or 106 on the same button. Both
// showings are cancelled, so the stored pair "1\n\n" must come out unchanged.
TEST(FaxForms, RadioItemsAndDialogCaptions) {
    Program p(3000, L"1\n\n");
    p.main.Show();
    p.setup.Create();
    HWND group = p.setup.Ctl(L"qxFaxClass");
    ASSERT_TRUE(group);
    Driver d([&](Driver& d) {
        if (!d.WaitShown(p.faxList, 1)) return;
        if (WindowText(p.faxList.Handle()) != QxString(3100)) d.Fail("dialog caption");
        if (WindowText(p.faxList.Ctl(L"flAction")) != QxString(3104)) d.Fail("add caption");
        if (WindowText(p.faxList.Ctl(L"flCancel")) != QxString(3105)) d.Fail("cancel caption");
        if (WindowText(p.faxList.Ctl(L"Label3")) != QxString(3101)) d.Fail("phone label");
        // These two controls exist in the dialog but must stay hidden.
        if (IsWindowVisible(p.faxList.Ctl(L"flCover")) || IsWindowVisible(p.faxList.Ctl(L"Label2"))) d.Fail("cover shown");
        Click(p.faxList.Ctl(L"flCancel"));
        d.WaitHidden(p.faxList);
        // Modify shows its own caption on the same button.
        if (!d.WaitShown(p.faxList, 2)) return;
        if (WindowText(p.faxList.Ctl(L"flAction")) != QxString(3106)) d.Fail("modify caption");
        Click(p.faxList.Ctl(L"flCancel"));
    });
    p.main.qxAddClick();
    p.Select(0);
    p.main.qxModifyClick();
    d.Join();
    EXPECT_EQ(d.Failure(), "");
    EXPECT_EQ(p.Stored(), L"1\n\n");
}

// Without a stored list, Show itself runs the add dialog and the main form appears afterwards. The
// one accepted recipient is then stored, listed and enables the list commands.
TEST(FaxForms, EmptyListOpensTheAddDialogBeforeTheMainForm) {
    Program p;
    const std::wstring name30 = L"abcdefghijklmnopqrstuvwxyz0123";
    bool mainHidden = false;
    Driver d([&](Driver& d) {
        if (!d.WaitShown(p.faxList, 1)) return;
        // Has to be read while the dialog is open; once Show has returned, the main form is
        // visible.
        mainHidden = !IsWindowVisible(p.main.Handle());
        RunDialogSteps(d, p.faxList, {{L"", L"", L"5551234", name30, true}}, 1);
    });
    p.main.Show();
    d.Join();
    EXPECT_EQ(d.Failure(), "");
    EXPECT_TRUE(mainHidden);
    // The same name appears in two lengths: the stored value and the entry keep all 30 characters,
    // while the line of an added recipient shows 20.
    EXPECT_EQ(p.Stored(), L"5551234\n" + name30 + L"\n");
    EXPECT_EQ(p.Lines(), std::vector<std::wstring>{L"5551234              abcdefghijklmnopqrst"});
    EXPECT_EQ(p.main.EntryText(0), L"5551234^" + name30);
    EXPECT_TRUE(p.ListCommandsEnabled());
}

// The cases build on one another in a single program, so each expected value contains the pairs
// accepted before it. OK with an empty phone closes the dialog and stores nothing, just like
// Cancel.
TEST(FaxForms, AddStoresOnlyAcceptedRecipientsWithAPhone) {
    Program p(1000, L"111\nA\n");
    p.main.Show();
    EXPECT_TRUE(p.ListCommandsEnabled());
    struct Case {
        DialogStep step;
        std::wstring stored;
    } cases[] = {
        {{L"", L"", L"", L"Nobody", true}, L"111\nA\n"},         // empty phone: nothing stored
        {{L"", L"", L"222", L"B", false}, L"111\nA\n"},          // cancelled
        {{L"", L"", L"222", L"", true}, L"111\nA\n222\n\n"},     // no name: empty name line
        {{L"", L"", L"333", L"C", true}, L"111\nA\n222\n\n333\nC\n"},
    };
    for (const Case& c : cases) {
        // The count before the click: the driver thread may start after the dialog is up.
        const long next = p.faxList.ShowCount() + 1;
        Driver d([&](Driver& d) { RunDialogSteps(d, p.faxList, {c.step}, next); });
        p.main.qxAddClick();
        d.Join();
        EXPECT_EQ(d.Failure(), "");
        EXPECT_EQ(p.Stored(), c.stored);
    }
    EXPECT_EQ(p.Lines().size(), 3u);
    // Without a name the entry is the bare phone, with no caret.
    EXPECT_EQ(p.main.EntryText(1), L"222");
    EXPECT_FALSE(p.main.AddLoopRunning());
}

// Lines read from the store show the name in full, unlike lines added through the dialog, which
// are cut to 20 characters. The unfinished 777 is not listed.
TEST(FaxForms, StoredListIsReadAtStartWithFullTexts) {
    const std::wstring name30 = L"abcdefghijklmnopqrstuvwxyz0123";
    Program p(1000, L"555\n" + name30 + L"\n777\n");   // the trailing phone has no name line
    p.main.Show();
    EXPECT_EQ(p.Lines(), std::vector<std::wstring>{L"555                  " + name30});
    EXPECT_EQ(p.main.EntryCount(), 1u);
    // One listed recipient is enough: Show goes straight to the main form.
    EXPECT_EQ(p.faxList.ShowCount(), 0);
    EXPECT_TRUE(IsWindowVisible(p.main.Handle()));
}

TEST(FaxForms, ModifyAndDeleteRewriteTheSelectedPair) {
    Program p(1000, L"111\nA\n222\nB\n333\nC\n");
    p.main.Show();

    // Nothing selected: nothing happens.
    p.main.qxModifyClick();
    p.main.qxDeleteClick();
    EXPECT_EQ(p.faxList.ShowCount(), 0);

    // The rows run in order on the same program. Modify accepts an empty phone, unlike Add, and
    // stores it as an empty line: "\nZed\n". The last row is cancelled, so the store, the entry
    // and the line stay as they were.
    struct Case {
        int line;
        DialogStep step;
        std::wstring stored, entry, display;
    } cases[] = {
        {1, {L"222", L"B", L"999", L"", true}, L"111\nA\n999\n\n333\nC\n", L"999", L"999                                      "},
        {0, {L"111", L"A", L"", L"Zed", true}, L"\nZed\n999\n\n333\nC\n", L"^Zed", L"                     Zed                 "},
        {2, {L"333", L"C", L"444", L"D", false}, L"\nZed\n999\n\n333\nC\n", L"333^C", L"333                  C                   "},
    };
    long shows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        p.Select(c.line);
        Driver d([&](Driver& d) { RunDialogSteps(d, p.faxList, {c.step}, shows + 1); });
        p.main.qxModifyClick();
        d.Join();
        // Raised only after Join, because the driver's lambda reads this variable by reference.
        ++shows;
        EXPECT_EQ(d.Failure(), "");
        EXPECT_EQ(p.Stored(), c.stored);
        EXPECT_EQ(p.main.EntryText(static_cast<size_t>(c.line)), c.entry);
        EXPECT_EQ(p.Lines()[static_cast<size_t>(c.line)], c.display);
    }

    // Delete another line: the last line is selected.
    p.Select(1);
    p.main.qxDeleteClick();
    EXPECT_EQ(p.Stored(), L"\nZed\n333\nC\n");
    EXPECT_EQ(p.Lines().size(), 2u);
    // After 999 is removed from three lines, the last one, index 1, is selected. The next Delete
    // relies on that and removes 333 without a Select.
    EXPECT_EQ(p.main.SelectedLine(), 1);
    p.main.qxDeleteClick();
    p.Select(0);
    p.main.qxDeleteClick();
    // Deleting the last recipient leaves an empty text in the store; the value itself is not
    // removed.
    EXPECT_EQ(p.Stored(), L"");
    EXPECT_TRUE(p.Lines().empty());
    EXPECT_TRUE(p.ListCommandsDisabled());
}

TEST(FaxForms, ModifyAndDeleteFindTheirPairAfterASentRecipientLeftTheList) {
    Program p(1000, L"111\nA\n222\nB\n333\nC\n");
    p.main.Show();
    p.main.RemoveListed(0);   // a successful transmission removes it from the lists only
    p.Select(0);              // now 222
    Driver d([&](Driver& d) { RunDialogSteps(d, p.faxList, {{L"222", L"B", L"2222", L"BB", true}}); });
    p.main.qxModifyClick();
    d.Join();
    EXPECT_EQ(d.Failure(), "");
    EXPECT_EQ(p.Stored(), L"111\nA\n2222\nBB\n333\nC\n");
    p.Select(0);
    p.main.qxDeleteClick();
    // Removing pair 1 moves 333 from stored pair 2 to pair 1. The entry's remembered index must go
    // down with it, or the next Delete would point past the end and remove nothing.
    EXPECT_EQ(p.Stored(), L"111\nA\n333\nC\n");
    p.Select(0);   // 333, now the stored pair 1
    p.main.qxDeleteClick();
    EXPECT_EQ(p.Stored(), L"111\nA\n");
}

TEST(FaxForms, BusyOnlyBeeps) {
    Program p(1000, L"111\nA\n");
    p.main.Show();
    int sends = 0;
    p.main.OnSendFaxes = [&](TqxMain&) { ++sends; };
    p.main.SetBusy(true);
    // A line is selected so that Modify and Delete have something to act on; only the busy state
    // can stop them here.
    p.Select(0);
    p.main.qxAddClick();
    p.main.qxModifyClick();
    p.main.qxDeleteClick();
    p.main.qxSettingClick();
    p.main.QuillaxClick();
    EXPECT_EQ(p.faxList.ShowCount(), 0);
    EXPECT_EQ(p.setup.ShowCount(), 0);
    EXPECT_EQ(sends, 0);
    EXPECT_EQ(p.Stored(), L"111\nA\n");
    EXPECT_EQ(p.Lines().size(), 1u);
    p.main.SetBusy(false);
    // The same call with the busy state cleared reaches the handler once, which shows that the
    // zero above came from the busy state and not from a handler that was never connected.
    p.main.QuillaxClick();
    EXPECT_EQ(sends, 1);
}

// A job message carries the job number in the low byte of wParam: 0x1203 is job 3 and 0x105 is job
// 5. The name comes from the key "Job 3" in the job file and fills the name box, and the box stays
// empty when there is no such key.
TEST(FaxForms, JobMessagesQueueForTheAddDialog) {
    WritePrivateProfileStringW(kJobSection, L"Job 3", L"Alice", kJobFile);
    WritePrivateProfileStringW(kJobSection, L"Job 4", L"Bob", kJobFile);
    Program p(1000, L"111\nA\n");
    p.main.Show();
    Driver d([&](Driver& d) {
        if (!d.WaitShown(p.faxList, 1)) return;
        // Two more jobs arrive while the dialog is open; they follow in order.
        PostMessageW(p.main.Handle(), WM_QXJOB, 0x04, 0);
        PostMessageW(p.main.Handle(), WM_QXJOB, 0x105, 0);   // job 5 has no key
        // Gives the open dialog's message loop time to take both messages, so that they are queued
        // while the first job is still being edited.
        Sleep(100);
        // Job 3 is accepted with a phone and stored. Job 4 is confirmed without a phone and job 5
        // is cancelled, so neither adds a pair.
        RunDialogSteps(d, p.faxList,
                       {{L"", L"Alice", L"777", L"Alice", true}, {L"", L"Bob", L"", L"Bob", true}, {L"", L"", L"", L"", false}},
                       1);
    });
    PostMessageW(p.main.Handle(), WM_QXJOB, 0x1203, 0);   // the low byte names job 3
    // The add loop is started by a posted message here, not by a call, so the test thread has to
    // pump messages itself. Both conditions are needed: the driver may be done while the loop is
    // still winding up.
    ASSERT_TRUE(faxtest::PumpUntil([&] { return d.Done() && !p.main.AddLoopRunning(); }, 30000));
    d.Join();
    EXPECT_EQ(d.Failure(), "");
    EXPECT_EQ(p.Stored(), L"111\nA\n777\nAlice\n");
    EXPECT_EQ(p.main.PendingCount(), 0u);
    wchar_t buf[64];
    // The key is removed once the job has been taken, even for job 4, whose recipient was never
    // stored.
    for (const wchar_t* key : {L"Job 3", L"Job 4"}) {
        GetPrivateProfileStringW(kJobSection, key, L"<gone>", buf, 64, kJobFile);
        EXPECT_STREQ(buf, L"<gone>") << key;
    }
}

// Modify and the job use the same dialog object. Opening it for the job at once would disturb the
// texts being edited, so the job waits and gets the second showing. The stored value shows the
// order: pair 1 is rewritten first, then Dora is appended.
TEST(FaxForms, AJobDuringModifyWaitsForTheDialog) {
    WritePrivateProfileStringW(kJobSection, L"Job 6", L"Dora", kJobFile);
    Program p(1000, L"111\nA\n222\nB\n");
    p.main.Show();
    p.Select(1);
    Driver d([&](Driver& d) {
        if (!d.WaitShown(p.faxList, 1)) return;
        PostMessageW(p.main.Handle(), WM_QXJOB, 6, 0);
        Sleep(100);
        RunDialogSteps(d, p.faxList, {{L"222", L"B", L"2222", L"Bee", true}, {L"", L"Dora", L"666", L"Dora", true}}, 1);
    });
    p.main.qxModifyClick();
    d.Join();
    EXPECT_EQ(d.Failure(), "");
    EXPECT_EQ(p.Stored(), L"111\nA\n2222\nBee\n666\nDora\n");
    EXPECT_EQ(p.main.PendingCount(), 0u);
}

TEST(FaxForms, RefusedRegistryWriteIsShownAndTheProgramGoesOn) {
    // The watcher has to exist before the message box appears, as the box would otherwise hold the
    // test thread.
    z58test::MessageBoxWatcher boxes(IDOK);
    Program p(1000, L"111\nA\n");
    p.main.Show();
    // Set after Show, so the list is loaded normally and only the write that follows Add fails.
    p.store.readOnly = true;
    Driver d([&](Driver& d) { RunDialogSteps(d, p.faxList, {{L"", L"", L"222", L"B", true}}); });
    p.main.qxAddClick();
    d.Join();
    ASSERT_TRUE(boxes.WaitFor(1));
    EXPECT_EQ(boxes.Seen()[0].text, "Failed to set data for 'FaxList'.");
    EXPECT_EQ(boxes.Seen()[0].caption, "Quillax");
    // The loop must end after a failed write too. If the flag stayed set, the form would still
    // count as adding and the second Add below might not open.
    EXPECT_FALSE(p.main.AddLoopRunning());
    p.store.readOnly = false;
    Driver d2([&](Driver& d) { RunDialogSteps(d, p.faxList, {{L"", L"", L"333", L"C", true}}, 2); });
    p.main.qxAddClick();
    d2.Join();
    EXPECT_EQ(d2.Failure(), "");
    // The recipient 222, whose write was refused, is not carried over into the next successful
    // write.
    EXPECT_EQ(p.Stored(), L"111\nA\n333\nC\n");
}

// The rule of IsValidPhoneNumber is checked at three points: typing in Add, typing in Modify, and
// reading the list at a start. An invalid number is refused with a message in the dialog and left
// out with a message when it is read.
TEST(FaxForms, PhoneNumbersFollowOneRuleInTheFormTheStoreAndARestart) {
    z58test::MessageBoxWatcher boxes(IDOK);
    const std::string refusedText = fxl::WideToUtf8(QxString(1000 + kTagInvalidPhone));
    Program p(1000, L"111\nA\n");
    p.main.Show();
    const struct {
        const char* what;
        std::wstring phone;
        bool stored;   // accepted and stored; otherwise refused in the dialog (or, empty, ignored)
    } cases[] = {
        {"valid", L"+1 (555) 123-4567", true},
        {"40 characters", std::wstring(40, L'7'), true},
        {"41 characters", std::wstring(41, L'7'), false},
        {"30,000 characters", std::wstring(30000, L'5'), false},
        {"tab", L"555\t1234", false},
        {"line break", L"555\r\n1234", false},
        {"fullwidth digits", L"\xFF15\xFF15\xFF15", false},
        {"Arabic-Indic digits", L"\x0665\x0665\x0665", false},
        {"empty", L"", false},
    };
    std::wstring expected = L"111\nA\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty phone is not a refusal: the dialog closes without a message and nothing is
        // stored.
        const bool refused = !c.stored && !c.phone.empty();
        // Both counts are taken before the driver starts, so the message and the showing it waits
        // for can only be new ones.
        const size_t before = boxes.Count();
        const long next = p.faxList.ShowCount() + 1;
        Driver d([&](Driver& d) {
            if (!d.WaitShown(p.faxList, next)) return;
            SetEditText(p.faxList.Ctl(L"flPhoneNumber"), c.phone);
            SetEditText(p.faxList.Ctl(L"flFileName"), L"N");
            Click(p.faxList.Ctl(L"flAction"));
            if (refused) {
                // The message, and the dialog stays open to correct the number.
                if (!boxes.WaitFor(before + 1)) return d.Fail("no message");
                // Leaves time for a wrongly closing dialog to disappear before the check that it
                // is still open.
                Sleep(100);
                if (!IsWindowVisible(p.faxList.Handle())) return d.Fail("dialog closed");
                // For the 30,000-character number only the first 1023 characters are compared; the
                // shorter ones are compared whole.
                if (WindowText(p.faxList.Ctl(L"flPhoneNumber")) != c.phone.substr(0, 1023)) d.Fail("number changed");
                Click(p.faxList.Ctl(L"flCancel"));
            }
            d.WaitHidden(p.faxList);
        });
        p.main.qxAddClick();
        d.Join();
        EXPECT_EQ(d.Failure(), "");
        if (c.stored) expected += c.phone + L"\nN\n";
        EXPECT_EQ(p.Stored(), expected);
        // Exactly one message for a refused number, and none for an accepted or an empty one.
        EXPECT_EQ(boxes.Count(), before + (refused ? 1 : 0));
        if (refused) {
            EXPECT_EQ(boxes.Seen().back().text, refusedText);
        }
    }
    // A refused number in Modify leaves the stored pair as it was.
    p.Select(0);
    const long next = p.faxList.ShowCount() + 1;
    Driver d([&](Driver& d) {
        if (!d.WaitShown(p.faxList, next)) return;
        // Two ASCII digits followed by an Arabic-Indic one: a single foreign character refuses the
        // whole number, even though the rule's demand for a digit is met.
        SetEditText(p.faxList.Ctl(L"flPhoneNumber"), L"12\x0663");
        const size_t shownBoxes = boxes.Count();
        Click(p.faxList.Ctl(L"flAction"));
        boxes.WaitFor(shownBoxes + 1);
        Click(p.faxList.Ctl(L"flCancel"));
        d.WaitHidden(p.faxList);
    });
    p.main.qxModifyClick();
    d.Join();
    EXPECT_EQ(p.Stored(), expected);

    // A restart lists what the rule allows; numbers stored by an older program or damaged in
    // the registry are left out with a message and stay stored.
    const std::wstring damaged = expected + std::wstring(30000, L'5') + L"\nLong\n555\x0007\nBell\n\xFF15\nWide\n";
    const size_t before = boxes.Count();
    // The value holds six pairs. The three in expected are valid; the 30,000 digits, the control
    // character and the fullwidth digit are not, so three lines are listed and the message reports
    // 3.
    Program restarted(1000, damaged);
    restarted.main.Show();
    ASSERT_TRUE(boxes.WaitFor(before + 1));
    char leftOut[200];
    // The text from the string table serves as a printf format with one unsigned argument. A
    // changed or translated text must keep exactly that one conversion.
    std::snprintf(leftOut, sizeof leftOut, fxl::WideToUtf8(QxString(1000 + kTagRecipientsLeftOut)).c_str(), 3u);
    EXPECT_EQ(boxes.Seen().back().text, leftOut);
    EXPECT_EQ(restarted.Lines().size(), 3u);
    EXPECT_EQ(restarted.main.EntryText(2), std::wstring(40, L'7') + L"^N");
    // Reading must not write: the pairs left out are still in the store, and the listed ones keep
    // their stored positions.
    EXPECT_EQ(restarted.Stored(), damaged);
}

// Follows the settings from the store into the form, through the check made while typing, and back
// into the store on OK.
TEST(FaxForms, SettingsFormShowsAndStoresTheValues) {
    z58test::MessageBoxWatcher boxes(IDOK);
    Program p(1000, L"111\nA\n");
    p.store.values[L"DialPrefix"] = std::wstring(L"9,");
    p.store.values[L"ModemInit"] = std::wstring(L"ATZ");
    p.store.values[L"FaxClass"] = 7u;   // out of range: the first item
    p.store.values[L"EnhText"] = 1u;
    p.main.Show();
    TFaxClass chosen = fcUnknown;
    p.main.OnFaxClassChosen = [&](TFaxClass c) { chosen = c; };

    // A bad text is replaced by the default of its box, not by the text before it: "x" after 7
    // gives 5. An empty box passes the check and is only turned into the default when the form is
    // saved.
    struct Case {
        const wchar_t* box;
        const wchar_t* typed;
        const wchar_t* shown;   // after the check
    } checks[] = {
        {L"qxRetryWait", L"3a", L"30"}, {L"qxDialAttempts", L"x", L"5"}, {L"qxDialAttempts", L"-", L"5"},
        {L"qxDialAttempts", L"12", L"12"}, {L"qxRetryWait", L"", L""}, {L"qxDialAttempts", L"", L""},
    };
    std::vector<std::wstring> shownAfter;
    std::wstring otherBoxAfterLetter;
    bool loaded = false;
    Driver d([&](Driver& d) {
        if (!d.WaitShown(p.setup, 1)) return;
        loaded = WindowText(p.setup.Ctl(L"qxDialPrefix")) == L"9," && WindowText(p.setup.Ctl(L"qxModemInit")) == L"ATZ" &&
                 WindowText(p.setup.Ctl(L"qxDialAttempts")) == L"5" && WindowText(p.setup.Ctl(L"qxRetryWait")) == L"30" &&
                 p.setup.RadioIndex(L"qxFaxClass") == 0 && p.setup.Checked(L"EnhText");
        // A value other than the default 5, so that a reset of the wrong box by the letter in
        // retry wait would be noticed.
        SetEditText(p.setup.Ctl(L"qxDialAttempts"), L"7");
        for (const Case& c : checks) {
            SetEditText(p.setup.Ctl(c.box), c.typed);
            shownAfter.push_back(WindowText(p.setup.Ctl(c.box)));
            // Taken after the first row only, because the later rows change dial attempts
            // themselves.
            if (shownAfter.size() == 1) otherBoxAfterLetter = WindowText(p.setup.Ctl(L"qxDialAttempts"));
        }
        SetEditText(p.setup.Ctl(L"qxDialPrefix"), L"0");
        // BM_SETCHECK sends no click notification, so the form has to read the box when OK is
        // pressed.
        SendMessageW(p.setup.Ctl(L"EnhText"), BM_SETCHECK, BST_UNCHECKED, 0);
        p.setup.SetRadioIndex(L"qxFaxClass", 2);
        Click(p.setup.Ctl(L"flAction"));
    });
    p.main.qxSettingClick();
    d.Join();
    EXPECT_EQ(d.Failure(), "");
    EXPECT_TRUE(loaded);
    for (size_t i = 0; i < std::size(checks); ++i) EXPECT_EQ(shownAfter[i], checks[i].shown) << i;
    EXPECT_EQ(otherBoxAfterLetter, L"7");   // a letter in retry wait leaves dial attempts alone
    // One message for each of the three bad texts: "3a", "x" and "-".
    ASSERT_EQ(boxes.Count(), 3u);
    for (const z58test::SeenBox& b : boxes.Seen()) EXPECT_EQ(b.text, "Invalid value");

    EXPECT_EQ(p.store.ReadString(L"DialPrefix"), L"0");
    EXPECT_EQ(p.store.ReadString(L"ModemInit"), L"ATZ");
    // The last two rows left both boxes empty, and saving turned them into 5 and 30. That way a
    // later send finds whole numbers.
    EXPECT_EQ(p.store.ReadString(L"DialAttempts"), L"5");   // emptied box
    EXPECT_EQ(p.store.ReadString(L"RetryWait"), L"30");     // emptied box
    EXPECT_EQ(p.store.ReadDword(L"FaxClass"), 2u);
    EXPECT_EQ(p.store.ReadDword(L"EnhText"), 0u);
    // Index 2 of the radio group is handed to the callback as the class, on OK.
    EXPECT_EQ(chosen, fcClass2);
}

// A text that is no number is shown as the default with one message, but the stored text stays
// until the form is confirmed. Until then LoadSendSettings would still refuse it.
TEST(FaxForms, StoredNonNumberIsReportedWhenTheSettingsOpen) {
    z58test::MessageBoxWatcher boxes(IDOK);
    Program p(1000, L"111\nA\n");
    p.store.values[L"RetryWait"] = std::wstring(L"soon");
    p.main.Show();
    std::wstring shown;
    Driver d([&](Driver& d) {
        if (!d.WaitShown(p.setup, 1)) return;
        shown = WindowText(p.setup.Ctl(L"qxRetryWait"));
        Click(p.setup.Ctl(L"flCancel"));
    });
    p.main.qxSettingClick();
    d.Join();
    EXPECT_EQ(d.Failure(), "");
    EXPECT_EQ(shown, L"30");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, "Invalid value");
    EXPECT_EQ(p.store.ReadString(L"RetryWait"), L"soon");   // Cancel writes nothing
}

// The options form writes its three values on its own OK. Cancelling setup afterwards discards
// only what was typed in setup, and the fax class callback is not called.
TEST(FaxForms, OptionsAreStoredAtOnceEvenWhenTheSettingsAreCancelled) {
    Program p(1000, L"111\nA\n");
    p.store.values[L"Resolution"] = 1u;
    p.store.values[L"Position"] = 2u;   // out of range: counts as 0
    p.main.Show();
    bool chosenCalled = false;
    p.main.OnFaxClassChosen = [&](TFaxClass) { chosenCalled = true; };
    // Starting at -1 keeps an index that was never read apart from the valid index 0.
    int shownPosition = -1, shownResolution = -1, shownWidth = -1;
    Driver d([&](Driver& d) {
        if (!d.WaitShown(p.setup, 1)) return;
        SetEditText(p.setup.Ctl(L"qxDialPrefix"), L"never stored");
        Click(p.setup.Ctl(L"qxOption"));
        if (!d.WaitShown(p.options, 1)) return;
        shownPosition = p.options.RadioIndex(L"PositionRadioGroup");
        shownResolution = p.options.RadioIndex(L"ResolutionRadioGroup");
        shownWidth = p.options.RadioIndex(L"WidthRadioGroup");
        p.options.SetRadioIndex(L"PositionRadioGroup", 1);   // left justified
        p.options.SetRadioIndex(L"WidthRadioGroup", 1);      // wide
        Click(p.options.Ctl(L"OkBtn"));
        d.WaitHidden(p.options);
        Click(p.setup.Ctl(L"flCancel"));
    });
    p.main.qxSettingClick();
    d.Join();
    EXPECT_EQ(d.Failure(), "");
    EXPECT_EQ(shownPosition, 0);
    EXPECT_EQ(shownResolution, 1);
    EXPECT_EQ(shownWidth, 0);
    EXPECT_EQ(p.store.ReadDword(L"Position"), 1u);
    // Not touched in the form: the loaded index 1 has to come back out unchanged.
    EXPECT_EQ(p.store.ReadDword(L"Resolution"), 1u);
    EXPECT_EQ(p.store.ReadDword(L"FaxWidth"), 1u);
    EXPECT_FALSE(p.store.ReadString(L"DialPrefix"));
    EXPECT_FALSE(chosenCalled);
    // Reads the same store the way a send does, which ties the radio indexes to their effect:
    // Position 1 means not centered, Resolution 1 high, FaxWidth 1 wide.
    SendSettingsResult r = LoadSendSettings(p.store);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.settings.CenterImage);
    EXPECT_EQ(r.settings.Resolution, frHigh);
    EXPECT_EQ(r.settings.Width, fwWide);
}

TEST(FaxForms, RegistryStoreTypesAndMissingValues) {
    const std::wstring path = L"Software\\VAZ\\QuillaxFormTests";
    // Clears what an interrupted run may have left. A failed assertion below returns before the
    // deletion at the end, and the result is ignored because the key normally does not exist.
    RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
    RegistryStore store(HKEY_CURRENT_USER, path);
    // Reading while the key itself does not exist gives an empty optional, the same as a missing
    // value.
    EXPECT_FALSE(store.ReadString(L"FaxList"));
    EXPECT_FALSE(store.ReadDword(L"FaxClass"));
    ASSERT_TRUE(store.WriteString(L"FaxList", L"555\n电话\n"));
    ASSERT_TRUE(store.WriteDword(L"FaxClass", 3));
    ASSERT_TRUE(store.WriteString(L"Empty", L""));
    EXPECT_EQ(store.ReadString(L"FaxList"), L"555\n电话\n");
    // An empty text is a present value and must not read as missing; an emptied recipient list is
    // stored that way.
    EXPECT_EQ(store.ReadString(L"Empty"), L"");
    EXPECT_EQ(store.ReadDword(L"FaxClass"), 3u);
    // A value of another type reads as missing.
    EXPECT_FALSE(store.ReadDword(L"FaxList"));
    EXPECT_FALSE(store.ReadString(L"FaxClass"));
    RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

}  // namespace
