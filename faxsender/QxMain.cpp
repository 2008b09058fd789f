/*
 * Keeps the recipients in step in three places: the lines of the list box, m_entries in the same
 * order, and the stored FaxList value, which an entry refers to by its pair index. The Add button
 * and job messages both push onto a pending queue, and RunAddLoop takes it through the recipient
 * dialog one entry at a time. The busy flag makes Add, Modify, Delete, Setting and Send beep and
 * do nothing; Exit and job messages do not look at it. Sending itself is left to the OnSendFaxes
 * callback.
 */
#include "QxMain.h"

#include <cwchar>

#include "RecipientList.h"
#include "StringTable.h"

namespace quillax {

using qxforms::Kind;

namespace {
constexpr const wchar_t* kInitialHeader = L"To : $R          $D $T                      From : $I ";
}

TqxMain::TqxMain(int stringBase, SettingsStore& store, TqxSetup& setup, TqxFaxList& faxList, std::wstring programFolder)
    : Form(L"TqxMain", 448, 309, 200, L"Arial", 11),
      m_base(stringBase),
      m_store(store),
      m_setup(setup),
      m_faxList(faxList),
      m_programFolder(std::move(programFolder)) {
    m_defaultButton = L"qxAdd";
}

TqxMain::~TqxMain() { FreePending(); }

const std::vector<qxforms::ControlLayout>& TqxMain::Layout() const {
    static const std::vector<qxforms::ControlLayout> layout = {
        {L"GroupBox1", Kind::GroupBox, 7, 7, 442, 155, 201},
        {L"Label1", Kind::Label, 14, 28, 70, 14, 202, L"GroupBox1"},
        {L"Label4", Kind::Label, 175, 28, 44, 14, 203, L"GroupBox1"},
        {L"qxFaxListBox", Kind::ListBox, 15, 51, 336, 105},
        {L"qxAdd", Kind::Button, 364, 56, 74, 26, 208},
        {L"qxModify", Kind::Button, 364, 91, 73, 26, 209},
        {L"qxDelete", Kind::Button, 364, 126, 73, 26, 210},
        {L"Panel1", Kind::Panel, 8, 166, 441, 94},
        {L"Label3", Kind::Label, 16, 8, 48, 14, 204, L"Panel1"},
        {L"qxStationID", Kind::Edit, 16, 24, 193, 22, 0, L"Panel1"},
        {L"Label2", Kind::Label, 16, 47, 58, 14, 206, L"Panel1"},
        {L"qxHeader", Kind::Edit, 16, 63, 412, 22, 0, L"Panel1"},
        {L"qxSetting", Kind::Button, 350, 14, 78, 29, 213, L"Panel1"},
        {L"Quillax", Kind::Button, 85, 269, 73, 33, 214},
        {L"qxExit", Kind::Button, 273, 269, 73, 33, 215},
    };
    return layout;
}

void TqxMain::AfterCreate() {
    HWND list = Ctl(L"qxFaxListBox");
    SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) & ~WS_TABSTOP);
    SetControlFont(L"qxFaxListBox", L"Courier New", 13);
    SendMessageW(list, LB_SETITEMHEIGHT, 0, 16);
    LimitText(L"qxStationID", 20);
    SetText(L"qxStationID", L"KOVALTE H5300");
    SetText(L"qxHeader", kInitialHeader);
    EnableListCommands(false);
}

void TqxMain::EnableListCommands(bool on) {
    Enable(L"Quillax", on);
    Enable(L"qxModify", on);
    Enable(L"qxDelete", on);
}

void TqxMain::AddLine(const std::wstring& line) {
    SendMessageW(Ctl(L"qxFaxListBox"), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

// A missing value reads as an empty list.
std::wstring TqxMain::ReadFaxList() const { return m_store.ReadString(L"FaxList").value_or(L""); }

void TqxMain::WriteFaxList(const std::wstring& value) {
    if (!m_store.WriteString(L"FaxList", value)) throw qxforms::FormError(L"Failed to set data for 'FaxList'");
}

void TqxMain::OnShow() {
    if (m_shown) return;   // the stored list is read at the first showing only
    // Set before any dialog below opens, so a further showing during one cannot load the list
    // twice.
    m_shown = true;
    m_basePath = m_programFolder + L"fax\\fax.";
    const std::wstring stored = ReadFaxList();
    size_t refused = 0;
    const std::vector<StoredRecipient> list = ListedRecipients(stored, refused);
    if (refused) {
        wchar_t text[512];
        swprintf(text, 512, QxString(m_base + kTagRecipientsLeftOut), static_cast<unsigned>(refused));
        MessageBoxW(Handle(), text, qxforms::kApplicationTitle, MB_OK | MB_ICONWARNING);
    }
    if (list.empty()) {
        qxAddClick();
    } else {
        HWND box = Ctl(L"qxFaxListBox");
        // Painting is held back while the lines go in and must be switched on again afterwards, or
        // the box would not show them.
        SendMessageW(box, WM_SETREDRAW, FALSE, 0);
        // Reserves memory up front for list.size() lines of 2 * (kDisplayColumn + 2) wide
        // characters. This is only an estimate for speed; longer lines still fit.
        SendMessageW(box, LB_INITSTORAGE, list.size(), list.size() * 2 * (kDisplayColumn + 2) * sizeof(wchar_t));
        m_entries.reserve(list.size());
        for (const StoredRecipient& r : list) {
            // The pair index comes from the stored value and not from the line number. The two can
            // differ, because refused recipients get no line and RemoveListed drops lines without
            // changing the store.
            m_entries.push_back({MakeEntry(r.Phone, r.Name), r.Pair});
            AddLine(DisplayLine(r.Phone, r.Name, false));
        }
        SendMessageW(box, WM_SETREDRAW, TRUE, 0);
        EnableListCommands(true);
    }
    ApplyCaptions(m_base, {Kind::Button, Kind::Label, Kind::GroupBox});
}

int TqxMain::SelectedLine() const {
    return static_cast<int>(SendMessageW(Ctl(L"qxFaxListBox"), LB_GETCURSEL, 0, 0));
}

// Takes line i out of the box and out of m_entries together, so that the same index keeps naming
// the same recipient in both. The pair indexes stay as they are, since the stored value is not
// touched; qxDeleteClick has to adjust them itself.
void TqxMain::RemoveListed(size_t i) {
    if (i >= m_entries.size()) return;
    SendMessageW(Ctl(L"qxFaxListBox"), LB_DELETESTRING, i, 0);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
}

void TqxMain::PushPendingEntry(const std::wstring& name, const std::wstring& cover, const std::wstring& phone) {
    auto node = std::make_unique<TAddEntry>();
    node->RecipientName = name;
    node->CoverFile = cover;
    node->PhoneNumber = phone;
    // Follows the Next links to the first empty one, which is m_pendingHead itself when the queue
    // is empty. Appending there keeps the order of arrival.
    std::unique_ptr<TAddEntry>* tail = &m_pendingHead;
    while (*tail) tail = &(*tail)->Next;
    *tail = std::move(node);
    ++m_pendingCount;
}

bool TqxMain::PopPendingEntry(std::wstring& name, std::wstring& cover, std::wstring& phone) {
    if (!m_pendingHead) return false;
    // The node is held by the local pointer while its Next becomes the new head, so the rest of
    // the queue survives when the node is freed on return.
    std::unique_ptr<TAddEntry> head = std::move(m_pendingHead);
    m_pendingHead = std::move(head->Next);
    --m_pendingCount;
    name = head->RecipientName;
    cover = head->CoverFile;
    phone = head->PhoneNumber;
    return true;
}

void TqxMain::FreePending() {
    // Iteratively, so that a long queue cannot exhaust the stack.
    while (m_pendingHead) m_pendingHead = std::move(m_pendingHead->Next);
    m_pendingCount = 0;
}

// Shows the dialog for each queued recipient until the queue is empty. A job that arrives while
// the dialog is open only joins the queue, because m_addLoop keeps HandleJob from starting a
// second loop on the same dialog; the loop here then reaches it. Cancel or an empty number drops
// that one recipient and goes on.
void TqxMain::RunAddLoop() {
    m_addLoop = 1;
    m_faxList.Create(Handle());
    m_faxList.SetText(L"flAction", QxString(m_base + 104));
    std::wstring name, cover, phone;
    while (PopPendingEntry(name, cover, phone)) {
        m_faxList.SetText(L"flFileName", name);
        m_faxList.SetText(L"flCover", cover);
        m_faxList.SetText(L"flPhoneNumber", phone);
        if (m_faxList.ShowModal() != qxforms::mrOk) continue;
        phone = m_faxList.Text(L"flPhoneNumber");
        if (phone.empty()) continue;
        if (!IsValidPhoneNumber(phone)) {
            ShowPhoneRefused(Handle(), m_base);
            continue;
        }
        name = m_faxList.Text(L"flFileName");
        // A refused write is shown and the loop goes on with the next recipient.
        qxforms::Barrier([&] {
            const std::wstring stored = ReadFaxList();
            // Counted before the new pair is appended: with three pairs stored, 0 to 2, the new
            // one gets index 3.
            m_entries.push_back({MakeEntry(phone, name), CountPairs(stored)});
            AddLine(DisplayLine(phone, name, true));
            EnableListCommands(true);
            WriteFaxList(AppendPair(stored, phone, name));
        });
    }
    m_addLoop = 0;
}

void TqxMain::qxAddClick() {
    if (m_busy) {
        MessageBeep(static_cast<UINT>(-1));
        return;
    }
    PushPendingEntry(L"", L"", L"");
    RunAddLoop();
}

void TqxMain::qxModifyClick() {
    if (m_busy) {
        MessageBeep(static_cast<UINT>(-1));
        return;
    }
    const int sel = SelectedLine();
    // Without a selection LB_GETCURSEL returns LB_ERR, which is -1, and nothing happens.
    if (sel < 0 || static_cast<size_t>(sel) >= m_entries.size()) return;
    const size_t i = static_cast<size_t>(sel);
    m_faxList.Create(Handle());
    m_faxList.SetText(L"flAction", QxString(m_base + 106));
    std::wstring phone, name;
    SplitEntry(m_entries[i].text, phone, name);
    m_faxList.SetText(L"flPhoneNumber", phone);
    m_faxList.SetText(L"flFileName", name);
    const int result = m_faxList.ShowModal();
    // Jobs that arrived while the dialog was in use are shown once it is free.
    struct RunPending {
        TqxMain& self;
        // Runs on each way out below, including a throw from WriteFaxList, and so after the
        // changed entry has been dealt with. The barrier keeps an exception from leaving the
        // destructor, which would end the program.
        ~RunPending() {
            if (self.m_pendingCount && !self.m_addLoop) qxforms::Barrier([this] { self.RunAddLoop(); });
        }
    } runPending{*this};
    if (result != qxforms::mrOk) return;
    phone = m_faxList.Text(L"flPhoneNumber");
    name = m_faxList.Text(L"flFileName");
    if (!phone.empty() && !IsValidPhoneNumber(phone)) {
        ShowPhoneRefused(Handle(), m_base);
        return;
    }
    m_entries[i].text = MakeEntry(phone, name);
    HWND list = Ctl(L"qxFaxListBox");
    const std::wstring line = DisplayLine(phone, name, true);
    // A list box has no message to replace a line, so it is deleted and inserted again at the same
    // index. That loses the selection, which is then set anew.
    SendMessageW(list, LB_DELETESTRING, i, 0);
    SendMessageW(list, LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(line.c_str()));
    SendMessageW(list, LB_SETCURSEL, i, 0);
    // The store is addressed by the pair index, not by line i.
    WriteFaxList(ReplacePair(ReadFaxList(), m_entries[i].pair, phone, name));
}

void TqxMain::qxDeleteClick() {
    if (m_busy) {
        MessageBeep(static_cast<UINT>(-1));
        return;
    }
    const int sel = SelectedLine();
    if (sel < 0 || static_cast<size_t>(sel) >= m_entries.size()) return;
    const size_t i = static_cast<size_t>(sel);
    // Copied first, because RemoveListed erases the entry that holds it.
    const size_t pair = m_entries[i].pair;
    RemoveListed(i);
    // Closes the gap that RemovePair leaves in the stored value: after deleting pair 1 of 0 to 3,
    // pairs 2 and 3 become 1 and 2. Without this, a later Modify or Delete would hit the wrong
    // recipient.
    for (Entry& e : m_entries)
        if (e.pair > pair) --e.pair;
    HWND list = Ctl(L"qxFaxListBox");
    // The last remaining line is selected, index 2 when three are left. With none left, the
    // commands that need a recipient are disabled.
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    if (count > 0)
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
    else
        EnableListCommands(false);
    WriteFaxList(RemovePair(ReadFaxList(), pair));
}

void TqxMain::qxExitClick() {
    // Recipients still waiting are dropped, so an add loop that is still running finds the queue
    // empty and ends.
    FreePending();
    Close();
}

void TqxMain::qxSettingClick() {
    if (m_busy) {
        MessageBeep(static_cast<UINT>(-1));
        return;
    }
    m_setup.Create(Handle());
    if (m_setup.ShowModal() == qxforms::mrOk && OnFaxClassChosen) {
        const int index = m_setup.RadioIndex(L"qxFaxClass");
        // Index 2 gives 3, fcClass2. An index outside 0 to 3, such as -1 for no choice, counts as
        // 0 and gives fcDetect.
        OnFaxClassChosen(static_cast<TFaxClass>((index >= 0 && index <= 3 ? index : 0) + 1));
    }
}

void TqxMain::QuillaxClick() {
    if (m_busy) {
        MessageBeep(static_cast<UINT>(-1));
        return;
    }
    if (OnSendFaxes) OnSendFaxes(*this);
}

void TqxMain::OnCommand(const std::wstring& name, int code) {
    if (code != BN_CLICKED) return;
    if (name == L"qxAdd") qxAddClick();
    else if (name == L"qxModify") qxModifyClick();
    else if (name == L"qxDelete") qxDeleteClick();
    else if (name == L"qxExit") qxExitClick();
    else if (name == L"qxSetting") qxSettingClick();
    else if (name == L"Quillax") QuillaxClick();
}

void TqxMain::HandleJob(WPARAM wp) {
    // Only the low byte counts, so the job number is 0 to 255: a wp of 0x105 reads the key "Job
    // 5".
    const unsigned n = static_cast<unsigned>(wp & 0xFF);
    const std::wstring key = L"Job " + std::to_wstring(n);
    wchar_t text[256] = {};
    GetPrivateProfileStringW(kJobSection, key.c_str(), L"", text, 256, kJobFile);
    // A null value deletes the key, so each job is taken once and its number can be used again.
    WritePrivateProfileStringW(kJobSection, key.c_str(), nullptr, kJobFile);
    // The job's text fills the name field; the number is left for the user to enter.
    PushPendingEntry(text, L"", L"");
    // While Modify uses the dialog, the job waits for it.
    if (!m_addLoop && !m_faxList.IsModal()) RunAddLoop();
}

bool TqxMain::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg != WM_QXJOB) return false;
    HandleJob(wp);
    result = 0;
    return true;
}

}  // namespace quillax
