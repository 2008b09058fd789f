/*
 * Sends the fax selected in the main form's list, driven mostly by component events. QuillaxClick
 * loads the settings, converts the bitmap and opens the port; the port-open event starts the
 * transmission, FaxNext supplies number and file, FaxLog takes a sent entry off the list, and
 * FaxFinish reports the result and closes down. FaxNext and FaxLog share the main form's current
 * entry index. The form is set busy at the click and released on a settings error, when the port
 * closes or in FaxFinish.
 */
#include "FaxSend.h"

#include "FaxErrors.h"
#include "FaxSettings.h"
#include "QxMain.h"
#include "forms/FormLayer.h"

namespace quillax {

FaxSend::FaxSend(TqxMain& main) : m_main(main) {
    // The components speak the program's language.
    fxl::SetTextLanguage(main.StringBase() / 1000 - 1);
    FxlComPort1.InSize = 8192;
    FxlComPort1.OutSize = 8192;
    FxlComPort1.AutoOpen = false;
    FxlComPort1.HWFlowOptions = fxl::hwfUseRTS | fxl::hwfRequireCTS;
    // 7372 and 819 are about 90 and 10 percent of the 8192-byte input buffer.
    FxlComPort1.BufferFull = 7372;
    FxlComPort1.BufferResume = 819;
    FxlComPort1.Tracing = true;
    FxlComPort1.TraceSize = 32000;
    FxlComPort1.TraceName = L"QUILLAX.TRC";
    FxlComPort1.Logging = true;
    FxlComPort1.LogName = L"QUILLAX.LOG";
    FxlComPort1.TapiMode = fxl::tmOn;

    FxlFaxLog1.FaxHistoryName = L"FXLFAX.HIS";

    FxlQuillax1.ComPort = &FxlComPort1;
    FxlQuillax1.StatusDisplay = &FxlFaxStatus1;
    FxlQuillax1.FaxLog = &FxlFaxLog1;
    FxlQuillax1.FaxFileExt = L"APF";
    FxlQuillax1.EnhTextEnabled = false;
    // The handlers capture this, so the object must stay at its address; its copy operations are
    // deleted.
    FxlQuillax1.OnFaxNext = [this](std::wstring& p, std::wstring& c, std::wstring& f) { FaxNext(p, c, f); };
    FxlQuillax1.OnFaxLog = [this](int code) { FaxLog(code); };
    FxlQuillax1.OnFaxFinish = [this](int code) { FaxFinish(code); };

    FxlTapiDevice1.ComPort = &FxlComPort1;
    FxlTapiDevice1.ShowTapiDevices = true;
    FxlTapiDevice1.ShowPorts = true;
    FxlTapiDevice1.EnableVoice = false;
    FxlTapiDevice1.Owner = main.Handle();
    // Transmission starts from this event and not from QuillaxClick, which only asks for the port
    // to be opened.
    FxlTapiDevice1.OnTapiPortOpen = [this] { qxforms::Barrier([this] { FxlQuillax1.StartTransmit(); }); };
    FxlTapiDevice1.OnTapiPortClose = [this] { m_main.SetBusy(false); };

    FaxConverter.EnhFont = L"MS Sans Serif";
    FaxConverter.EnhFontPixels = 13;
    FaxConverter.FontFile = L"APFAX.FNT";
    FaxConverter.FontType = fxl::ffStandard;
    FaxConverter.Resolution = fxl::frNormal;
    FaxConverter.Width = fxl::fwNormal;
    FaxConverter.Options = fxl::coHalfHeight | fxl::coYieldOften;

    main.OnSendFaxes = [this](TqxMain&) { QuillaxClick(); };
    main.OnFaxClassChosen = [this](TFaxClass c) { FxlQuillax1.FaxClass = c; };
}

FaxSend::~FaxSend() {
    // The main form outlives this object and would otherwise keep handlers that point to it.
    m_main.OnSendFaxes = nullptr;
    m_main.OnFaxClassChosen = nullptr;
}

void FaxSend::QuillaxClick() {
    m_main.SetBusy(true);
    // The settings come first so that the conversion uses the stored resolution, width and
    // position.
    const SendSettingsResult loaded = LoadSendSettings(m_main.Store());
    // Leaves before a component is changed, and frees the form for another try.
    if (!loaded.ok) {
        m_main.SetBusy(false);
        qxforms::ShowExceptionMessage(loaded.error);
        return;
    }
    const SendSettings& s = loaded.settings;
    FxlQuillax1.DialPrefix = s.DialPrefix;
    FxlQuillax1.ModemInit = s.ModemInit;
    FxlQuillax1.DialAttempts = s.DialAttempts;
    FxlQuillax1.DialRetryWait = s.DialRetryWait;
    FxlQuillax1.FaxClass = s.FaxClass;
    FxlQuillax1.EnhTextEnabled = s.EnhTextEnabled;
    // The assignment replaces the whole flag set, so the two constant flags from the constructor
    // are repeated here.
    FaxConverter.Options = (s.CenterImage ? fxl::coCenterImage : 0u) | fxl::coHalfHeight | fxl::coYieldOften;
    FaxConverter.Resolution = s.Resolution == frHigh ? fxl::frHigh : fxl::frNormal;
    FaxConverter.Width = s.Width == fwWide ? fxl::fwWide : fxl::fwNormal;

    FaxConverter.InputDocumentType = fxl::idBmp;
    // The same base path with the ending apf is what FaxNext hands to the sender.
    FaxConverter.DocumentFile = m_main.BasePath() + L"bmp";
    try {
        FaxConverter.ConvertToFile();
    } catch (const fxl::EConvertAbort&) {
    } catch (const std::exception& e) {
        // No fax file is left behind: the sender then ends the run with its own error.
        const std::wstring text = L"Error: " + fxl::Utf8ToWide(e.what());
        MessageBoxW(m_main.Handle(), text.c_str(), qxforms::kApplicationTitle, MB_OK | MB_ICONERROR);
    }
    // 0 means that no entry has been handed out yet, which FaxLog checks.
    m_main.CurrentEntryIndex() = 0;

    // Longer texts are cut to 20 and 255 characters; shorter ones pass whole.
    FxlQuillax1.StationID = m_main.StationID().substr(0, 20);
    FxlQuillax1.HeaderLine = m_main.HeaderText().substr(0, 255);
    FxlQuillax1.BlindDial = true;
    FxlTapiDevice1.Owner = m_main.Handle();
    FxlTapiDevice1.ConfigAndOpen();
}

void FaxSend::FaxNext(std::wstring& phone, std::wstring& cover, std::wstring& faxFile) {
    size_t& index = m_main.CurrentEntryIndex();
    const int selected = m_main.SelectedLine();
    // Cleared first, so that without a valid selection the sender gets three empty strings.
    phone.clear();
    cover.clear();
    faxFile.clear();
    if (selected < 0 || static_cast<size_t>(selected) >= m_main.EntryCount()) return;
    index = static_cast<size_t>(selected);
    const std::wstring entry = m_main.EntryText(index);
    // "123^Smith" gives the number 123 and the recipient Smith; an entry without a caret serves as
    // both.
    const size_t caret = entry.find(L'^');
    if (caret != std::wstring::npos) {
        phone = entry.substr(0, caret);
        FxlQuillax1.HeaderRecipient = entry.substr(caret + 1, 255);
    } else {
        phone = entry;
        FxlQuillax1.HeaderRecipient = entry;
    }
    faxFile = m_main.BasePath() + L"apf";
    ++index;
}

void FaxSend::FaxLog(int logCode) {
    if (logCode != fxl::lfaxTransmitOk) return;
    size_t& index = m_main.CurrentEntryIndex();
    // Stepping back from 0 would wrap the unsigned index.
    if (index == 0) return;
    --index;
    m_main.RemoveListed(index);
}

void FaxSend::FaxFinish(int errorCode) {
    const std::wstring text = L"完成: " + fxl::Utf8ToWide(fxl::ErrorMsg(errorCode));
    MessageBoxW(m_main.Handle(), text.c_str(), qxforms::kApplicationTitle, MB_OK);
    // When CancelCall returns false, the port is closed directly.
    if (!FxlTapiDevice1.CancelCall()) FxlComPort1.SetOpen(false);
    m_main.SetBusy(false);
    // Only a successful run leaves the program's form through its exit handler; after an error it
    // stays open with the entry still listed unless it was logged as sent.
    if (errorCode == fxl::ecOK) m_main.qxExitClick();
}

}  // namespace quillax
