// TqxOptionForm: the fax conversion options (position, resolution, width).
#pragma once
#include "forms/FormLayer.h"

namespace quillax {

class TqxOptionForm : public qxforms::Form {
public:
    explicit TqxOptionForm(int stringBase);

protected:
    const std::vector<qxforms::ControlLayout>& Layout() const override;
    void OnShow() override;
    void OnCommand(const std::wstring& name, int code) override;

private:
    int m_base;
};

}  // namespace quillax
