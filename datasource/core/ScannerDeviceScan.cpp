// Preparing and ending a scan: lamp wait, driver tone tables, parameters, calibration, start,
// and the message pump that keeps the window and the progress dialog's Cancel alive meanwhile.
#include <string>

#include "ColorManagement.h"
#include "CoreGlobals.h"
#include "FrameValues.h"
#include "ImageProcessor.h"
#include "JobAdjustments.h"
#include "LookupTable.h"
#include "MainDlg.h"
#include "ModulePath.h"
#include "PrescanView.h"
#include "ScanProgress.h"
#include "ScanSettings.h"
#include "ScanState.h"
#include "ScannerDevice.h"
#include "StatusMessages.h"
#include "TransferWindow.h"
#include "UiStrings.h"

namespace {

// 131072 bytes: the 65536 two-byte entries of one 16-bit table.
const DWORD kToneTableBytes = 0x20000;
const DWORD kWarmUpLimitMs = 30000;
const BYTE kLampWarming = 0xA4;

enum PixelType { kLineArt = 0, kGrey = 2, kColour = 4 };

// Profile folder handed to the library; kept here so that its text outlives the call.
std::string g_ProfileFolder;

// 0 when there is no main window or no prescan view, which PrepareScan treats like an empty job
// list.
int FrameCount() {
    CMainDlg* main = CMainDlg::Current();
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    return view ? view->GetJobCount() : 0;
}

// g_FrameCounter counts from 1, so 3 gives index 2; 0 also gives index 0.
int CurrentFrame() { return g_FrameCounter > 0 ? g_FrameCounter - 1 : 0; }

void ErrorBox(const char* text) { ShowMessageBox(text, LoadUiString(IDS_BRAND), MB_OK | MB_ICONERROR); }

}  // namespace

void CScannerDevice::CloseProgress() {
    if (m_progress) m_progress->Close();
}

// The cancel flag is read after the queue is emptied, so a cancel set by a handler dispatched here
// counts in this same call. The flag is not cleared, so later calls keep answering 1 until
// PrepareScan or EndScan resets it.
int CScannerDevice::PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // left for the host's own loop
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (!g_ScanCancelled) return 0;
    CMainDlg* main = CMainDlg::Current();
    if (main && main->IsFilmMode())
        if (CPrescanView* view = main->GetPrescanView()) {
            view->RemoveAllJobs();
            view->SetMultiJobFlag(0);
        }
    return 1;
}

void CScannerDevice::UpdateProgress(CScanProgress* progress) {
    if (!progress || m_totalLines <= 0) return;
    // The two extra lines bring the bar to 100 just before the end: with 1000 lines, 498 done
    // gives 500 * 100 / 1000 = 50, and 998 done gives 100. Higher results are capped so that the
    // value fits the BYTE.
    long long percent = (static_cast<long long>(m_linesDone) + 2) * 100 / m_totalLines;
    percent = percent > 100 ? 100 : (percent < 0 ? 0 : percent);
    if (m_barShown && percent == progress->GetPercent()) return;
    progress->SetPercent(static_cast<BYTE>(percent));
    const DWORD now = GetTickCount();
    if (m_barShown && now - m_lastBar < kProgressIntervalMs) return;
    m_barShown = true;
    m_lastBar = now;
    progress->UpdateBar();
}

// Repeats the mode request until the adapter answers 1, the only way to return 1. A failed mode
// query, a cancel, a status other than warming, or 30 seconds without success give 0. The first
// refusal sets *warmUpFace, which PrepareScan hands on to Start.
int CScannerDevice::WarmUp(int* warmUpFace) {
    const DWORD start = GetTickCount();
    LldTpuMode mode{};
    if (!m_GetTPUMode(&mode)) {
        ErrorBox("GetTPUMode Erro");
        return 0;
    }
    mode.mode = 1;
    mode.bytes1to5[2] = 0;  // byte 3
    if (m_param.block.lld.source == 2) mode.filmType = m_param.block.negativeFilm;
    // The limit is tested after a try, so the mode is requested at least once; the unsigned tick
    // difference stays right when the counter wraps.
    do {
        if (m_SetTPUMode(&mode) == 1) return 1;
        if (warmUpFace) *warmUpFace = 1;
        if (PumpMessages()) {
            CloseProgress();
            m_StopScan();
            return 0;
        }
        if (m_GetScannerStatus(&m_scannerStatus)) {
            if (m_scannerStatus == kLampWarming) {
                if (m_progress) m_progress->Show(1);
            } else {
                m_StopScan();
                m_TerminateDriver();
                ErrorBox("Warmup Scanner Error!");
                return 0;
            }
        } else {
            Sleep(1000);
        }
    } while (GetTickCount() - start < kWarmUpLimitMs);
    return 0;
}

void CScannerDevice::FillColorMatchConfig(int) {
    const LldScanParameter& p = m_param.block.lld;
    const bool flatbed = p.source != 2;
    if (!flatbed && m_param.block.negativeFilm) return;
    g_ColorMatchConfig.kind = flatbed ? 3 : 6;
    CMainDlg* main = CMainDlg::Current();
    // Without the window the default profile folder beside the module is used.
    g_ProfileFolder = main ? std::string(static_cast<LPCSTR>(main->GetIcmFolder()))
                           : DsModuleFolder() + "ColorICM\\";
    // Set again after each assignment, because assigning may move the text and leave the old
    // pointer dangling.
    g_ColorMatchConfig.folder = g_ProfileFolder.c_str();
    const uint8_t format = ColorMatchFormat(p.bitsPerPixel / 8);
    g_ColorMatchConfig.inFormat = format;
    g_ColorMatchConfig.outFormat = format;
    g_ColorMatchConfig.callback1 = &ColorMatchCallback1;
    g_ColorMatchConfig.callback2 = &ColorMatchCallback2;
    g_ColorMatchConfig.callback3 = &ColorMatchCallback3;
    g_MatchLinePointer = g_RawLineBuffer;
}

// Puts the table into job slot 0, the frame PrepareScan selects without the window. Line art gets
// none here.
void CScannerDevice::BuildNoWindowTables() {
    // The same gamma-2.2 table for every scan without the window: made once (65536 powers).
    static const CLookupTable gamma = [] {
        CLookupTable t(16);
        CImageProcessor().LutGamma(2.2f, &t);
        return t;
    }();
    CScanSettings& a = ScanSettingsA();
    CLookupTable table(gamma);
    if (m_param.block.lld.pixelType == kGrey) {
        a.SetJobLutMaster(&table, 0);
    } else if (m_param.block.lld.pixelType == kColour) {
        a.SetJobLutR(&table, 0);
        a.SetJobLutG(&table, 0);
        a.SetJobLutB(&table, 0);
    }
}

// Sends a table to each of the three channels, for grey and line art too; other pixel types send
// nothing. Line art gets a contrast table for its threshold. Outside a preview, negatives get the
// job table composed with the negative table, and grey from a non-film source gets gamma 1.8. The
// remaining cases send the tables as constructed.
void CScannerDevice::LoadToneTables(int frame) {
    CImageProcessor processor;
    const LldScanParameter& p = m_param.block.lld;
    auto load = [this](const CLookupTable& table, DWORD channel) {
        m_SetSecondGamma(table.GetData16(), channel, kToneTableBytes);
    };
    if (p.pixelType == kLineArt) {
        CLookupTable table(16);
        // The threshold array is read for frames 0 to 7 only; frame 9, say, uses entry 0.
        const int level = g_NoUiMode ? 128 : g_JobThreshold[frame < 0 || frame > 7 ? 0 : frame];
        processor.BuildContrastLut(level, &table);
        for (DWORD channel = 0; channel < 3; ++channel) load(table, channel);
        return;
    }
    if (p.pixelType != kGrey && p.pixelType != kColour) return;
    const bool grey = p.pixelType == kGrey;
    const bool film = p.source == 2;
    const bool negative = film && m_param.block.negativeFilm;
    CLookupTable tables[3] = {CLookupTable(16), CLookupTable(16), CLookupTable(16)};
    if (!g_IsPreviewScan && negative) {
        CScanSettings& a = ScanSettingsA();
        const CLookupTable* own[3] = {a.GetJobLutR(frame), a.GetJobLutG(frame), a.GetJobLutB(frame)};
        for (int c = 0; c < 3; ++c) {
            // Grey composes the master table with the green negative table.
            const CLookupTable* x = grey ? a.GetJobLutMaster(frame) : own[c];
            const CLookupTable* n = m_param.block.negativeTable[grey ? 1 : c];
            CLookupTable identity(16);
            // Replacing an absent table, or one of another depth, by the identity lets the other
            // table act alone and gives ComposeLut16 only 16-bit input.
            if (!x || x->GetBits() != 16) x = &identity;
            if (!n || n->GetBits() != 16) n = &identity;
            processor.ComposeLut16(x, n, &tables[c]);
        }
    } else if (!g_IsPreviewScan && !film && grey) {
        processor.LutGamma(1.8f, &tables[0]);
        tables[1] = tables[0];
        tables[2] = tables[0];
    }
    for (DWORD channel = 0; channel < 3; ++channel) load(tables[channel], channel);
}

int CScannerDevice::Calibrate() {
    try {
        BYTE status = 0;
        if (!m_GetCalibrationStatus(&status)) {
            m_GetScannerStatus(&m_scannerStatus);
            m_StopScan();
            return 1;
        }
        if (PumpMessages()) {
            CloseProgress();
            m_StopScan();
            return 1;
        }
        // Calibration runs only for status 2; other statuses go straight to the second cancel
        // check.
        if (status == 2) {
            const BYTE type = m_param.block.lld.pixelType;
            if (type == kColour || type == kGrey || type == kLineArt) {
                const DWORD colour = type == kColour ? 1 : 0;
                // Only the low byte counts, and here 0 means failure, the reverse of StartScan,
                // where 0 means success.
                if (static_cast<BYTE>(m_DoCalibration(0, colour, m_param.block.lld.xResolution)) == 0) {
                    m_GetScannerStatus(&m_scannerStatus);
                    m_StopScan();
                    return 1;
                }
            }
        }
        // A cancel clicked during DoCalibration may still wait in the queue; without this second
        // check the scan would start first.
        if (PumpMessages()) {
            CloseProgress();
            m_StopScan();
            return 1;
        }
    } catch (...) {
        // A raised failure shows this message and still returns 0, so the preparation goes on to
        // Start.
        ErrorBox("Calibration error.");
    }
    return 0;
}

// 0: scanning; 1: the preparation ends (status shown or cancelled); 2: a failure was raised.
int CScannerDevice::Start(int warmUpFace) {
    try {
        if (m_progress) {
            m_progress->Show(warmUpFace);
            if (CScanProgressDlg* dialog = m_progress->GetDialog()) dialog->BeginStartFace();
        }
        const BYTE status = static_cast<BYTE>(m_StartScan());
        if (status != 0) {
            m_StopScan();
            CloseProgress();
            ShowStatusMessage(status);
            return 1;
        }
        if (m_progress)
            if (CScanProgressDlg* dialog = m_progress->GetDialog()) dialog->ShowScanningFace(g_IsPreviewScan);
        // The scanner has already been started, so a cancel here must stop it at the adapter as
        // well.
        if (PumpMessages()) {
            CloseProgress();
            m_StopScan();
            return 1;
        }
    } catch (...) {
        ErrorBox("Scan error.");
        return 2;
    }
    return 0;
}

// Gathers the frame's choices into the globals that reading and colour matching use, then drives
// the adapter in order: mode and lamp, tone tables, parameters, calibration, start. Returns 1 when
// a step ends the preparation; g_ScanBusy stays set then, until EndScan clears it.
int CScannerDevice::PrepareScan(int* pixelsPerLineOut, int* pixelsPerLine, int* lines) {
    if (!g_RawLineBuffer) return 1;
    // A cancel left over from an ended scan never cancels the next one.
    g_ScanCancelled = 0;
    g_ScanBusy = 1;
    const int frameCount = FrameCount();
    g_FramesPresent = frameCount != 0 ? 1 : 0;
    int f = CurrentFrame();
    if (g_FramesPresent && !g_IsPreviewScan) {
        g_RequestedXResolution = static_cast<int>(FrameAt(f).xResolution);
        g_RequestedYResolution = static_cast<int>(FrameAt(f).yResolution);
    }
    g_StatusShown = 0;

    LldScanParameter& p = m_param.block.lld;
    const bool film = p.source == 2;
    const bool negative = film && m_param.block.negativeFilm;
    if (!negative) FillColorMatchConfig(f);

    g_LineFilter = LineFilterState{0, 0, 0};
    m_linesDone = 0;
    m_barShown = false;
    // Dated back by one interval so that PumpDuringRead pumps after the first line instead of
    // waiting 40 ms.
    m_lastPump = GetTickCount() - kPumpIntervalMs;
    const FrameValues& choices = FrameAt(g_FramesPresent ? f : 0);
    g_DescreenChoice = static_cast<BYTE>(choices.descreen);
    g_SharpnessChoice = static_cast<BYTE>(choices.sharpness);
    if (g_DescreenChoice) {
        g_ColorMatchConfig.flags = 530;
        g_ColorMatchConfig.descreenKind = g_DescreenChoice;
        g_ColorMatchConfig.descreenRes = DescreenResolutionCode(p.xResolution);
    } else {
        g_ColorMatchConfig.flags = 18;
    }

    if (g_NoUiMode) {
        g_SharpnessChoice = 0;
        BuildNoWindowTables();
    }
    const int tableFrame = g_FramesPresent ? f : 0;
    g_AdjustTablesFlag = ScanSettingsA().GetJobAdjustFlag(tableFrame);
    g_CurveTablesFlag = ScanSettingsB().GetJobCurvesFlag(tableFrame);
    CMainDlg* main = CMainDlg::Current();
    if (main && main->IsSimpleMode()) g_AdjustTablesFlag = g_CurveTablesFlag = 0;
    if (negative) g_AdjustTablesFlag = 0;
    // Without the window the frame becomes 0, matching the slot BuildNoWindowTables filled, and
    // the counter of 1 also makes warmUpFace 1 below.
    if (g_NoUiMode) {
        g_FrameCounter = 1;
        f = 0;
        g_AdjustTablesFlag = g_CurveTablesFlag = 0;
    }

    BYTE running = 0xFF;
    int warmUpFace = (frameCount == 0 || g_FrameCounter == 1) ? 1 : 0;
    try {
        DWORD adf = 0;
        running = static_cast<BYTE>(m_GetADFMode(&adf));
    } catch (...) {
        return 1;
    }
    if (!WarmUp(&warmUpFace)) return 1;

    LoadToneTables(f);

    if (film) {
        for (float& gain : m_param.block.gain) gain = 1.0f;
        try {
            running = static_cast<BYTE>(m_SetAGData(m_param.block.gain));
        } catch (...) {
            ShowMessageBox(LoadUiString(IDS_PARAMETER_ERROR), LoadUiString(IDS_BRAND), MB_OK);
        }
    }
    // Film at 8 or 24 bits is scanned at double depth: the adapter is told 16 or 48, and ReadScan
    // reads lines twice as long and narrows them. The depth is halved again below because ReadScan
    // derives the output line size from it.
    g_FilmDoubleDepth = (film && (p.bitsPerPixel == 8 || p.bitsPerPixel == 24)) ? 1 : 0;
    if (g_FilmDoubleDepth) p.bitsPerPixel = static_cast<uint8_t>(p.bitsPerPixel * 2);
    try {
        running = static_cast<BYTE>(m_SetScanParameter(&p));
    } catch (...) {
        ShowMessageBox(LoadUiString(IDS_PARAMETER_ERROR), LoadUiString(IDS_BRAND), MB_OK);
    }
    // Width and line count are both rounded down: 2550 becomes 2548, or 2528 at 1 bit per pixel,
    // where 32 pixels fill four whole bytes.
    const int multiple = p.bitsPerPixel == 1 ? 32 : 4;
    p.pixelsPerLine = static_cast<uint16_t>(p.pixelsPerLine - p.pixelsPerLine % multiple);
    p.lines = static_cast<uint16_t>(p.lines - p.lines % multiple);
    if (g_FilmDoubleDepth) p.bitsPerPixel = static_cast<uint8_t>(p.bitsPerPixel / 2);
    // Delivered even when calibration or start fails afterwards, unlike *pixelsPerLineOut, which
    // is set only on success.
    if (pixelsPerLine) *pixelsPerLine = p.pixelsPerLine;
    if (lines) *lines = p.lines;
    g_PixelsPerLine = p.pixelsPerLine;
    m_totalLines = p.lines;

    g_ScannedResolution = p.yResolution;
    g_ColumnDropPeriod = 0.0f;
    g_ColumnDropFlag = 0.0f;
    // Scanning at 600 for a requested 500 gives 600 / 100 = 6: leaving out one column in six turns
    // 600 into 500. Equal resolutions must stay out, as the divisor would be 0; a request above
    // the scanned resolution gives a negative period.
    if (g_ScannedResolution != g_RequestedXResolution && g_RequestedXResolution < 4800) {
        g_ColumnDropPeriod = static_cast<float>(g_ScannedResolution) /
                             static_cast<float>(g_ScannedResolution - g_RequestedXResolution);
        g_ColumnDropFlag = 1.0f;
    }

    if (Calibrate()) return 1;
    const int started = Start(warmUpFace);
    if (started == 1) return 1;
    if (started == 0) running = 0;
    if (running != 0) return 1;
    if (pixelsPerLineOut) *pixelsPerLineOut = g_PixelsPerLine;
    return 0;
}

// The result is 0 on both paths, so a failure raised by the stop shows only as a message.
int CScannerDevice::EndScan() {
    g_ScanBusy = 0;
    CloseProgress();
    try {
        m_StopScan();
    } catch (...) {
        ErrorBox("Stop scan error.");
        return 0;
    }
    g_ScanCancelled = 0;
    RestoreToolbarAfterScan();
    return 0;
}
