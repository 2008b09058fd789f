/*
 * Dialog for one recipient's number and name, shared by the main form's add loop and its Modify
 * button. The caller fills the edits and sets the caption of flAction, calls ShowModal, and reads
 * the edits back after mrOk. Nothing is stored here.
 */
#include "QxFaxList.h"

#include "RecipientList.h"
#include "StringTable.h"

namespace quillax {

using qxforms::Kind;

TqxFaxList::TqxFaxList(int stringBase) : Form(L"TqxFaxList", 237, 173, 100, L"Arial", 11), m_base(stringBase) {
    m_defaultButton = L"flAction";
    m_cancelButton = L"flCancel";
}

const std::vector<qxforms::ControlLayout>& TqxFaxList::Layout() const {
    // flAction has no string number of its own: the caller sets its caption, base + 104 for adding
    // and base + 106 for modifying.
    static const std::vector<qxforms::ControlLayout> layout = {
        {L"Panel1", Kind::Panel, 8, 8, 217, 105},
        {L"Label3", Kind::Label, 8, 8, 51, 14, 101, L"Panel1"},
        {L"flPhoneNumber", Kind::Edit, 8, 24, 196, 22, 0, L"Panel1"},
        {L"Label1", Kind::Label, 8, 56, 76, 14, 103, L"Panel1"},
        {L"flFileName", Kind::Edit, 8, 72, 196, 22, 0, L"Panel1"},
        {L"Label2", Kind::Label, 113, 6, 78, 14, 102, L"Panel1"},
        {L"flCover", Kind::Edit, 148, 50, 42, 22, 0, L"Panel1"},
        {L"flAction", Kind::Button, 22, 126, 89, 33},
        {L"flCancel", Kind::Button, 125, 126, 89, 33, 105},
    };
    return layout;
}

void TqxFaxList::AfterCreate() {
    // Hidden rather than left out, since the add loop still writes flCover.
    ShowWindow(Ctl(L"Label2"), SW_HIDE);
    ShowWindow(Ctl(L"flCover"), SW_HIDE);
}

void TqxFaxList::OnShow() {
    ApplyCaptions(m_base, {Kind::Button, Kind::Label});
}

void TqxFaxList::OnActivate() {
    SetFocus(Ctl(L"flPhoneNumber"));
}

void TqxFaxList::OnCommand(const std::wstring& name, int code) {
    if (code != BN_CLICKED) return;
    if (name == L"flAction") {
        // A number that breaks the rule is refused here; the dialog stays open to correct it.
        const std::wstring phone = Text(L"flPhoneNumber");
        // An empty number is let through: the add loop then skips the recipient, while Modify goes
        // on and writes the entry without a number.
        if (!phone.empty() && !IsValidPhoneNumber(phone)) {
            ShowPhoneRefused(Handle(), m_base);
            SetFocus(Ctl(L"flPhoneNumber"));
            return;
        }
        SetModalResult(qxforms::mrOk);
    }
    if (name == L"flCancel") SetModalResult(qxforms::mrCancel);
}

void ShowPhoneRefused(HWND owner, int stringBase) {
    MessageBoxW(owner, QxString(stringBase + kTagInvalidPhone), qxforms::kApplicationTitle, MB_OK | MB_ICONERROR);
}

}  // namespace quillax
