/*
 * Creates the forms, connects them through callbacks and runs the message loop until the top form
 * closes. With "/S" the settings form stands alone; otherwise the main form comes first, and the
 * settings, recipient and options forms are created from its handle downwards. Builds that can
 * send also attach the device selection and the sending logic here.
 */
#include "QxApp.h"

#include <windows.h>

#include <memory>

#include "QxFaxList.h"
#include "QxMain.h"
#include "QxOptionForm.h"
#include "QxSetup.h"
#include "RegistryStore.h"
#include "StringTable.h"
#if QUILLAX_FAX_SEND
#include "FaxSend.h"
#include "FxlTapiDevice.h"
#endif

namespace quillax {

namespace {

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    size_t slash = p.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash + 1);
}

// Destroys the forms only after the loop has returned, so that no handler still runs on them.
int Run(const std::wstring& firstArgument) {
    const int base = StringBase(ReadInterfaceLanguage());
    RegistryStore store(HKEY_CURRENT_USER, kQuillaxKey);
    if (firstArgument == L"/S") {
        TqxOptionForm options(base);
        TqxSetup setup(base, store, options);
        setup.Create();
        options.Create(setup.Handle());
        setup.OnClosed = [] { PostQuitMessage(0); };
#if QUILLAX_FAX_SEND
        fxl::TFxlTapiDevice setupTapi;   // the settings form's own device, linked to no port
        setupTapi.Owner = setup.Handle();
        setup.OnSelectComPort = [&setupTapi] { setupTapi.SelectDevice(); };
#endif
        setup.Show();
        return qxforms::RunMessageLoop();
    }
    TqxOptionForm options(base);
    TqxSetup setup(base, store, options);
    TqxFaxList faxList(base);
    TqxMain mainForm(base, store, setup, faxList, ProgramFolder());
    mainForm.Create();
    setup.Create(mainForm.Handle());
    faxList.Create(mainForm.Handle());
    options.Create(setup.Handle());
    mainForm.OnClosed = [] { PostQuitMessage(0); };
#if QUILLAX_FAX_SEND
    fxl::TFxlTapiDevice setupTapi;
    setupTapi.Owner = setup.Handle();
    setup.OnSelectComPort = [&setupTapi] { setupTapi.SelectDevice(); };
    // Declared after mainForm, so it is destroyed before the form it was given.
    FaxSend send(mainForm);
#endif
    mainForm.Show();
    return qxforms::RunMessageLoop();
}

}  // namespace

int RunQuillax(const std::wstring& firstArgument) {
    // Stays 1 when Run throws, because the assignment is then never reached.
    int code = 1;
    qxforms::Barrier([&] { code = Run(firstArgument); });
    return code;
}

}  // namespace quillax
