/*
 * Modal form with three radio groups for how a fax is converted. It neither reads nor writes the
 * store: TqxSetup::OptionClick sets the radio indexes before ShowModal and reads them back after
 * mrOk.
 */
#include "QxOptionForm.h"

namespace quillax {

using qxforms::Kind;

TqxOptionForm::TqxOptionForm(int stringBase)
    : Form(L"TqxOptionForm", 269, 265, 300, L"MS Sans Serif", 10), m_base(stringBase) {
    m_defaultButton = L"OkBtn";
    m_cancelButton = L"CancelBtn";
}

const std::vector<qxforms::ControlLayout>& TqxOptionForm::Layout() const {
    static const std::vector<qxforms::ControlLayout> layout = {
        {L"PositionRadioGroup", Kind::RadioGroup, 13, 7, 241, 41, 301, nullptr, 2, 2},
        {L"ResolutionRadioGroup", Kind::RadioGroup, 13, 59, 241, 73, 304, nullptr, 2, 1},
        {L"WidthRadioGroup", Kind::RadioGroup, 13, 143, 241, 73, 307, nullptr, 2, 1},
        {L"OkBtn", Kind::BitBtn, 46, 228, 74, 27, 310},
        {L"CancelBtn", Kind::BitBtn, 156, 228, 75, 27, 311},
    };
    return layout;
}

void TqxOptionForm::OnShow() {
    ApplyCaptions(m_base, {Kind::BitBtn, Kind::RadioGroup});
}

void TqxOptionForm::OnCommand(const std::wstring& name, int code) {
    if (code != BN_CLICKED) return;
    // The buttons only set the result. Saving is the caller's work after mrOk, so Cancel leaves
    // the stored values as they were.
    if (name == L"OkBtn") SetModalResult(qxforms::mrOk);
    if (name == L"CancelBtn") SetModalResult(qxforms::mrCancel);
}

}  // namespace quillax
