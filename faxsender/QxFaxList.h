// TqxFaxList: the add/modify dialog of a recipient.
#pragma once
#include "forms/FormLayer.h"

namespace quillax {

class TqxFaxList : public qxforms::Form {
public:
    explicit TqxFaxList(int stringBase);
    int StringBase() const { return m_base; }

protected:
    const std::vector<qxforms::ControlLayout>& Layout() const override;
    void AfterCreate() override;
    void OnShow() override;
    void OnActivate() override;
    void OnCommand(const std::wstring& name, int code) override;

private:
    int m_base;
};

// The message for a phone number that breaks the rule (RecipientList.h).
void ShowPhoneRefused(HWND owner, int stringBase);

}  // namespace quillax
