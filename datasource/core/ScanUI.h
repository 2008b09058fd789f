// The core's way to its window: the window object interface, its one implementation owning the
// main dialog, its factory and the proxy the data source object holds.
#pragma once
#include <afxwin.h>

class IDsSink;
class CMainDlg;

class IScanUI : public CObject {
public:
    virtual int Show(int showCommand) = 0;
    virtual int Destroy() = 0;
    virtual int ProcessEvent(MSG* msg) = 0;
    // 0 on success, 1 on failure.
    virtual int Create(IDsSink* sink, HWND parent) = 0;

    CMainDlg* GetDialog() const { return m_dialog; }

protected:
    int m_reserved1 = 0;
    int m_reserved2 = 0;
    CMainDlg* m_dialog = nullptr;
};

class CDsUI : public IScanUI {
public:
    ~CDsUI() override;
    int Show(int showCommand) override;
    int Destroy() override;
    int ProcessEvent(MSG* msg) override;
    int Create(IDsSink* sink, HWND parent) override;
};

class CUIFactoryBase : public CObject {
public:
    virtual int CreateUI(IScanUI** out) = 0;
};

class CDsUIFactory : public CUIFactoryBase {
public:
    int CreateUI(IScanUI** out) override;
};

class CFakeUI : public CObject {
    DECLARE_DYNCREATE(CFakeUI)
public:
    CFakeUI() = default;
    ~CFakeUI() override;

    int Create(IDsSink* sink, HWND parent);
    int Show(int showCommand);
    int Destroy();
    int ProcessEvent(MSG* msg);
    bool HasWindow() const { return m_ui != nullptr; }

private:
    IScanUI* m_ui = nullptr;
};
