/*
 * Builds, shows and tears down the data source's main dialog. Calls enter through CFakeUI, which
 * forwards to the window object made by the factory; that object owns the CMainDlg. Create must
 * succeed before Show, ProcessEvent or Destroy have anything to act on, and until then they answer
 * 1.
 */
#include "ScanUI.h"

#include <new>

#include "MainDlg.h"
#include "UiStrings.h"

IMPLEMENT_DYNCREATE(CFakeUI, CObject)

// --- CDsUI ------------------------------------------------------------------------------------

CDsUI::~CDsUI() { Destroy(); }

int CDsUI::Show(int showCommand) {
    if (!m_dialog) return 1;
    m_dialog->ShowWindow(showCommand);
    return 0;
}

// Answers 1 with or without a dialog, so the result says nothing about success, and
// CFakeUI::Destroy ignores it. Clearing the pointer lets the destructor call this again.
int CDsUI::Destroy() {
    if (m_dialog) {
        m_dialog->DestroyWindow();
        delete m_dialog;
        m_dialog = nullptr;
    }
    return 1;
}

int CDsUI::ProcessEvent(MSG* msg) {
    if (!m_dialog || !msg || !m_dialog->GetSafeHwnd()) return 1;
    // From the target window up to its dialog, so that a skinned button sees its keys first and
    // the module's other top-level windows get their own dialog processing.
    return AfxPreTranslateMessageFor(msg) ? 0 : 1;
}

int CDsUI::Create(IDsSink* sink, HWND parent) {
    CMainDlg* dialog = nullptr;
    try {
        dialog = new CMainDlg(nullptr);
    } catch (...) {
        dialog = nullptr;
    }
    if (!dialog) {
        BrandMessageBox(IDS_CREATE_UI_FAIL, MB_OK);
        return 1;
    }
    CWnd parentWnd;
    if (parent) parentWnd.Attach(parent);
    int created = 0;
    try {
        created = dialog->CreateUI(sink, parent ? &parentWnd : nullptr, &m_reserved1, &m_reserved2);
    } catch (...) {
        created = 0;
    }
    // The CWnd only borrows the host's window; left attached, its destructor would destroy that
    // window. The catch above makes sure this line is reached.
    if (parent) parentWnd.Detach();
    if (created == 0) {
        delete dialog;
        return 1;
    }
    // An earlier dialog is given up only once the new one exists, so a failed Create keeps it.
    if (m_dialog) {
        m_dialog->DestroyWindow();
        delete m_dialog;
    }
    m_dialog = dialog;
    return 0;
}

// --- CDsUIFactory -----------------------------------------------------------------------------

int CDsUIFactory::CreateUI(IScanUI** out) {
    try {
        IScanUI* ui = new CDsUI();
        *out = ui;
        return 0;
    } catch (...) {
        return 1;
    }
}

// --- CFakeUI ----------------------------------------------------------------------------------

CFakeUI::~CFakeUI() { delete m_ui; }

int CFakeUI::Create(IDsSink* sink, HWND parent) {
    CDsUIFactory factory;
    IScanUI* ui = nullptr;
    if (factory.CreateUI(&ui) != 0 || !ui) return 1;
    // A window object that fails is deleted here, and m_ui stays as it was.
    if (ui->Create(sink, parent) != 0) {
        delete ui;
        return 1;
    }
    if (m_ui) {
        // The host closed without disabling: the old window goes before the new one stays.
        m_ui->Destroy();
        delete m_ui;
    }
    m_ui = ui;
    return 0;
}

int CFakeUI::Show(int showCommand) { return m_ui ? m_ui->Show(showCommand) : 1; }

int CFakeUI::Destroy() {
    if (!m_ui) return 1;
    m_ui->Destroy();
    delete m_ui;
    m_ui = nullptr;
    return 0;
}

int CFakeUI::ProcessEvent(MSG* msg) { return m_ui ? m_ui->ProcessEvent(msg) : 1; }
