// TqxSetup: the modem settings form; it opens TqxOptionForm for the conversion values.
#pragma once
#include <functional>

#include "FaxSettings.h"
#include "QxOptionForm.h"
#include "forms/FormLayer.h"

namespace quillax {

class TqxSetup : public qxforms::Form {
public:
    TqxSetup(int stringBase, SettingsStore& store, TqxOptionForm& options);

    // Select port: the device-selection dialog of the form's own TAPI device (stores nothing).
    std::function<void()> OnSelectComPort;

protected:
    const std::vector<qxforms::ControlLayout>& Layout() const override;
    void AfterCreate() override;
    void OnShow() override;
    void OnCommand(const std::wstring& name, int code) override;

private:
    void CheckNumberBox(const std::wstring& name, const wchar_t* fallback);
    void OptionClick();
    void ActionClick();

    int m_base;
    SettingsStore& m_store;
    TqxOptionForm& m_options;
};

}  // namespace quillax
