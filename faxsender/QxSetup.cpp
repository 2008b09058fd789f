/*
 * Settings form that edits the stored send values and opens the options form. Each showing reloads
 * the controls from the store, so changes given up with Cancel do not come back. The options are
 * saved at their own OK, and cancelling the settings afterwards does not undo them. It serves both
 * as a dialog of the main form, which looks at the modal result, and as the only top form in "/S"
 * mode, where closing it ends the message loop.
 */
#include "QxSetup.h"

namespace quillax {

using qxforms::Kind;

TqxSetup::TqxSetup(int stringBase, SettingsStore& store, TqxOptionForm& options)
    : Form(L"TqxSetup", 309, 262, 400, L"MS Sans Serif", 10), m_base(stringBase), m_store(store), m_options(options) {
    m_defaultButton = L"flAction";
    m_cancelButton = L"flCancel";
}

const std::vector<qxforms::ControlLayout>& TqxSetup::Layout() const {
    static const std::vector<qxforms::ControlLayout> layout = {
        {L"Panel1", Kind::Panel, 7, 7, 293, 202},
        {L"EnhText", Kind::CheckBox, 8, 15, 279, 16, 401, L"Panel1"},
        {L"Label1", Kind::Label, 8, 32, 122, 13, 402, L"Panel1"},
        {L"qxModemInit", Kind::Edit, 9, 53, 271, 21, 0, L"Panel1"},
        {L"Label4", Kind::Label, 127, 88, 49, 13, 408, L"Panel1"},
        {L"qxDialPrefix", Kind::Edit, 208, 86, 72, 21, 0, L"Panel1"},
        {L"qxSelectComPort", Kind::Button, 112, 124, 89, 30, 409, L"Panel1"},
        {L"qxOption", Kind::Button, 208, 124, 73, 30, 410, L"Panel1"},
        {L"Label5", Kind::Label, 8, 168, 64, 13, 411, L"Panel1"},
        {L"Label6", Kind::Label, 136, 169, 50, 13, 412, L"Panel1"},
        {L"qxFaxClass", Kind::RadioGroup, 15, 85, 103, 83, 403, nullptr, 4, 1},
        {L"qxDialAttempts", Kind::Edit, 96, 176, 33, 21},
        {L"qxRetryWait", Kind::Edit, 215, 176, 38, 21},
        {L"flAction", Kind::Button, 53, 221, 83, 31, 413},
        {L"flCancel", Kind::Button, 194, 221, 83, 31, 414},
    };
    return layout;
}

void TqxSetup::AfterCreate() {
    SetRadioIndex(L"qxFaxClass", 0);
    SetText(L"qxDialAttempts", L"5");
    SetText(L"qxRetryWait", L"30");
}

void TqxSetup::OnShow() {
    const FaxSettings s = LoadFaxSettings(m_store);
    SetText(L"qxDialPrefix", s.DialPrefix);
    SetText(L"qxModemInit", s.ModemInit);
    SetText(L"qxDialAttempts", s.DialAttempts);
    SetText(L"qxRetryWait", s.RetryWait);
    SetRadioIndex(L"qxFaxClass", s.FaxClass);
    SetChecked(L"EnhText", s.EnhText);
    ApplyCaptions(m_base, {Kind::Button, Kind::Label, Kind::CheckBox, Kind::RadioGroup});
}

// A number box holds nothing, a whole number or its default.
void TqxSetup::CheckNumberBox(const std::wstring& name, const wchar_t* fallback) {
    const std::wstring text = Text(name);
    int32_t value = 0;
    // Empty is allowed so that the box can be cleared before typing; SaveSetupSettings stores the
    // default in that case.
    if (text.empty() || ParseWholeNumber(text, value)) return;
    MessageBoxW(Handle(), L"Invalid value", qxforms::kApplicationTitle, MB_OK | MB_ICONERROR);
    // Typing "5a" into the attempts box brings the message and puts back "5". Setting the text can
    // raise EN_CHANGE again, but the default is a whole number and passes the check above.
    SetText(name, fallback);
}

void TqxSetup::OptionClick() {
    const FaxSettings s = LoadFaxSettings(m_store);
    m_options.Create(Handle());
    m_options.SetRadioIndex(L"ResolutionRadioGroup", s.Resolution);
    m_options.SetRadioIndex(L"WidthRadioGroup", s.FaxWidth);
    m_options.SetRadioIndex(L"PositionRadioGroup", s.Position);
    if (m_options.ShowModal() != qxforms::mrOk) return;
    // Only three fields are filled. The others keep their defaults, which do no harm because
    // SaveOptionSettings writes just Position, Resolution and FaxWidth.
    FaxSettings chosen;
    chosen.Position = m_options.RadioIndex(L"PositionRadioGroup");
    chosen.Resolution = m_options.RadioIndex(L"ResolutionRadioGroup");
    chosen.FaxWidth = m_options.RadioIndex(L"WidthRadioGroup");
    if (!SaveOptionSettings(m_store, chosen)) throw qxforms::FormError(L"Failed to set data for 'Position'");
}

void TqxSetup::ActionClick() {
    FaxSettings s;
    s.DialPrefix = Text(L"qxDialPrefix");
    s.ModemInit = Text(L"qxModemInit");
    s.FaxClass = RadioIndex(L"qxFaxClass");
    s.EnhText = Checked(L"EnhText");
    s.DialAttempts = Text(L"qxDialAttempts");
    s.RetryWait = Text(L"qxRetryWait");
    // The throw comes before the result is set and the form closed, so a refused write leaves the
    // form open with the user's input.
    if (!SaveSetupSettings(m_store, s)) throw qxforms::FormError(L"Failed to set data for 'DialPrefix'");
    SetModalResult(qxforms::mrOk);
    Close();
}

void TqxSetup::OnCommand(const std::wstring& name, int code) {
    if (code == EN_CHANGE) {
        if (name == L"qxDialAttempts") CheckNumberBox(name, L"5");
        if (name == L"qxRetryWait") CheckNumberBox(name, L"30");
        return;
    }
    if (code != BN_CLICKED) return;
    if (name == L"flAction") ActionClick();
    else if (name == L"flCancel") {
        SetModalResult(qxforms::mrCancel);
        Close();
    } else if (name == L"qxOption") OptionClick();
    else if (name == L"qxSelectComPort") {
        // Stays unset in builds without sending, and the button then does nothing.
        if (OnSelectComPort) OnSelectComPort();
    }
}

}  // namespace quillax
