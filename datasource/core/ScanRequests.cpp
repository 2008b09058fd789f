// The window's preview and scan requests through the sink, and the assistor's side of every scan:
// the frame's values, its scan-parameter record and the preparation of the scanner.
#include <string.h>

#include "CapabilityTable.h"
#include "CoreGlobals.h"
#include "DsAssistor.h"
#include "FrameValues.h"
#include "LookupTable.h"
#include "MainDlg.h"
#include "PrescanView.h"
#include "ScanParam.h"
#include "ScanSettings.h"
#include "ScanState.h"
#include "Scanner.h"
#include "TransferGeometry.h"
#include "UiStrings.h"
#include "XferState.h"

namespace {

// Null in no-UI mode even if a dialog exists; the frame getters then answer from the capability
// table alone.
CMainDlg* Window() { return g_NoUiMode ? nullptr : CMainDlg::Current(); }

// The preview view in multi-frame mode with at least one frame.
bool MultiFrame() {
    CMainDlg* main = Window();
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    return view && view->IsMultiJobMode() && view->GetJobCount() > 0;
}

// The job arrays have eight slots, so a larger count is cut to 8 and a negative one counts as
// none.
int FrameCount() { return g_JobCount < 0 ? 0 : g_JobCount > 8 ? 8 : g_JobCount; }

TW_UINT16 BitsCap(int type) {
    return type == TWPT_BW ? CUSTOM_BITDEPTH_BW : type == TWPT_GRAY ? CUSTOM_BITDEPTH_GRAY : CUSTOM_BITDEPTH_RGB;
}

// Window colour-mode index to pixel type (three- or five-value form).
int ModeToPixelType(int mode) {
    // The two forms differ at 2: colour in the three-value form, still gray in the five-value
    // form. Mode 3 is colour in both.
    if (g_EightBitHost) return mode <= 0 ? TWPT_BW : mode == 1 ? TWPT_GRAY : TWPT_RGB;
    return mode <= 0 ? TWPT_BW : mode <= 2 ? TWPT_GRAY : TWPT_RGB;
}

// Converts inches to 1/1200 inch, dropping the fraction and clamping to 16 bits: 8.5 gives 10200,
// while 60 would give 72000 and becomes 65535.
uint16_t Edge(float inches) {
    float v = inches * 1200.0f;
    if (v <= 0.0f) return 0;
    if (v >= 65535.0f) return 65535;
    return static_cast<uint16_t>(v);
}

}  // namespace

// With a window this getter also writes: the frame's type becomes the current capability, which
// BuildScanParam reads back afterwards. It does so outside multi-frame mode too, so the frame's
// slot must hold a valid type.
int CDsAssistor::GetFramePixelType(int f) {
    if (!Window()) return caps::CurrentU16(ICAP_PIXELTYPE);
    caps::SetCurrentU16(ICAP_PIXELTYPE, FrameAt(f).pixelType);
    return FrameAt(f).pixelType;
}

// Outside multi-frame mode the capability already holds the answer and f is ignored. Without a
// window the requested resolution is recorded here as well, since ApplyUISettings may not have
// run.
float CDsAssistor::GetFrameXResolution(int f) {
    if (!Window()) {
        g_RequestedXResolution = static_cast<int>(caps::CurrentFloat(ICAP_XRESOLUTION));
        return caps::CurrentFloat(ICAP_XRESOLUTION);
    }
    if (MultiFrame()) caps::SetCurrentFloat(ICAP_XRESOLUTION, static_cast<float>(FrameAt(f).xResolution));
    return caps::CurrentFloat(ICAP_XRESOLUTION);
}

float CDsAssistor::GetFrameYResolution(int f) {
    if (!Window()) {
        g_RequestedYResolution = static_cast<int>(caps::CurrentFloat(ICAP_YRESOLUTION));
        return caps::CurrentFloat(ICAP_YRESOLUTION);
    }
    if (MultiFrame()) caps::SetCurrentFloat(ICAP_YRESOLUTION, static_cast<float>(FrameAt(f).yResolution));
    return caps::CurrentFloat(ICAP_YRESOLUTION);
}

// In multi-frame mode all three depths of the frame are made current before the type is checked,
// so even a type outside 0 to 2, which returns 0, updates the table.
int CDsAssistor::GetFrameBits(int type, int f) {
    if (MultiFrame()) {
        caps::SetCurrentU16(CUSTOM_BITDEPTH_BW, FrameAt(f).bwBits);
        caps::SetCurrentU16(CUSTOM_BITDEPTH_GRAY, FrameAt(f).grayBits);
        caps::SetCurrentU16(CUSTOM_BITDEPTH_RGB, FrameAt(f).colourBits);
    }
    if (type < 0 || type > 2) return 0;
    return caps::CurrentU16(BitsCap(type));
}

void CDsAssistor::GetFrameRect(int f, float rect[4]) {
    if (MultiFrame()) caps::SetCurrentFrame(FrameAt(f).rect);
    // A host without the window scans the area it negotiated.
    caps::GetCurrentFrame(rect);
}

// Works in two stages: the frame's values are first made current in the capability table, then the
// driver block is derived from that table. Each call therefore changes the current capabilities,
// and building for another frame replaces them.
int CDsAssistor::BuildScanParam(CScanParam* p, int f) {
    LldScanParameter& lld = *p->Lld();
    CMainDlg* main = Window();
    // Without a window the flag stays 0, so the preview branch can rely on main being non-null.
    g_IsPreviewScan = main ? ScanSettingsA().GetPreviewFlag() : 0;
    if (g_IsPreviewScan) {
        const float res = main->IsFilmMode() ? 400.0f : 50.0f;
        caps::SetCurrentFloat(ICAP_XRESOLUTION, res);
        caps::SetCurrentFloat(ICAP_YRESOLUTION, res);
        caps::SetCurrentU16(ICAP_PIXELTYPE, TWPT_RGB);
        caps::SetCurrentU16(CUSTOM_BITDEPTH_RGB, 24);
        caps::SetCurrentFrame(FrameAt(0).rect);
    } else {
        // Until ApplyCurveTables has seen jobs, slot 0 serves every request; the job table chosen
        // at the end follows this index too.
        if (!g_JobsPresent) f = 0;
        // These getters are called for their writes to the capability table; the returned values
        // and this rect are not used further.
        GetFrameYResolution(f);
        float rect[4];
        GetFrameRect(f, rect);
        GetFrameXResolution(f);
        // The type must be settled before the depth, because it selects which of the three depth
        // capabilities applies.
        const int type = GetFramePixelType(f);
        caps::SetCurrentU16(BitsCap(type), static_cast<uint16_t>(GetFrameBits(type, f)));
        // Callers may pass a record that was filled before, so the source is reset before the film
        // settings are applied.
        p->block.lld.source = 0;
        if (main && main->IsFilmMode()) ApplyFilmJob(p, f);
    }
    lld.flag = 0;
    lld.xResolution = xfer::HorizontalStep(caps::CurrentFloat(ICAP_XRESOLUTION));
    lld.yResolution = xfer::VerticalStep(caps::CurrentFloat(ICAP_YRESOLUTION));
    float rect[4];
    caps::GetCurrentFrame(rect);  // top, left, right, bottom
    uint32_t width = Edge(rect[2] - rect[1]);
    // Above 1200 dpi the area is widened by 4 units, so 10200 becomes 10204; the sum is capped to
    // fit 16 bits.
    if (lld.yResolution > 1200) width = width + 4 > 65535 ? 65535 : width + 4;
    lld.width = static_cast<uint16_t>(width);
    lld.left = Edge(rect[1]);
    lld.height = Edge(rect[3] - rect[0]);
    lld.top = Edge(rect[0]);
    const int type = caps::CurrentU16(ICAP_PIXELTYPE);
    // The driver's codes are 0, 2 and 4, not the TWAIN values; ReadWholeImage takes 4 as three
    // channels.
    lld.pixelType = type == TWPT_BW ? 0 : type == TWPT_GRAY ? 2 : 4;
    lld.bitsPerPixel = static_cast<uint8_t>(caps::CurrentU16(BitsCap(type)));
    // The read index is clamped to 0..7, while SetJobTable ignores an f outside that range. The
    // table is shared with g_AssistorParam, not copied.
    p->SetJobTable(f, g_AssistorParam.block.jobTable[f < 0 ? 0 : f > 7 ? 7 : f]);
    return 1;
}

// Brings the scanner to the point where ReadScan can follow. It returns 0 on failure, and only a
// failed Initialize shows a message here.
int CDsAssistor::PrepareScanner(int* bytesPerLine, int* pixelsPerLine, int* lines) {
    if (m_scanner->IsNull() && m_scanner->Create() != 0) return 0;
    CScanParam param;
    BuildScanParam(&param, ServedFrame());
    m_scanner->SetParams(&param);
    m_scanner->GetParams(&param);
    int ok = 0;
    // Two outcomes count as refusal: a nonzero return, or a zero return that leaves ok at 0.
    if (m_scanner->PrepareScan(&ok, pixelsPerLine, lines) != 0 || ok == 0) return 0;
    if (m_scanner->Initialize(0) != 0) {
        BrandMessageBox(IDS_INIT_SCANNER_ERROR, MB_OK);
        return 0;
    }
    if (bytesPerLine) *bytesPerLine = GetBytesPerLine();
    return 1;
}

// Relies on g_ImageWidth having been set and rebuilds the record just to learn the depth. A width
// of 2550 gives 7650 bytes at 24 bits and 318 at 1 bit, where the leftover pixels are dropped.
int CDsAssistor::GetBytesPerLine() {
    CScanParam param;
    BuildScanParam(&param, ServedFrame());
    const int w = g_ImageWidth;
    switch (param.Lld()->bitsPerPixel) {
    case 1: return w / 8;
    case 8: return w;
    case 16: return 2 * w;
    case 24: return 3 * w;
    case 48: return 6 * w;
    default: return 0;
    }
}

// On entry the two sizes are extents in 1/1200 inch, so 10200 means 8.5 inches; the same pointers
// then go to PrepareScan as pixels per line and line count. Null pointers select the default page.
int CDsAssistor::StartPreview(int* bitsPerPixel, int* widthPixels, int* heightLines) {
    CMainDlg* main = Window();
    if (main && main->IsFilmMode()) return StartFilmPreview(main);
    g_ScanBetweenCalls = 0;  // the window reads the preview inside its own call
    g_RequestedXResolution = g_RequestedYResolution = 50;
    FrameValues& f0 = FrameAt(0);
    f0.xResolution = f0.yResolution = 50;
    f0.colourBits = 24;
    f0.pixelType = TWPT_RGB;
    if (bitsPerPixel) *bitsPerPixel = 24;
    const float w = widthPixels ? static_cast<float>(*widthPixels) / 1200.0f : 8.5f;
    const float h = heightLines ? static_cast<float>(*heightLines) / 1200.0f : 11.69f;
    const float frame[4] = {0.0f, 0.0f, w, h};
    caps::SetCurrentFrame(frame);
    g_FrameCounter = 1;
    // The frame must be in slot 0 as well as in the table, because BuildScanParam takes the
    // preview area from that slot.
    memcpy(f0.rect, frame, sizeof frame);
    caps::SetCurrentU16(ICAP_PIXELTYPE, TWPT_RGB);
    caps::SetCurrentFloat(ICAP_XRESOLUTION, 50.0f);
    caps::SetCurrentFloat(ICAP_YRESOLUTION, 50.0f);
    caps::SetCurrentU16(CUSTOM_BITDEPTH_RGB, 24);
    // Must be set before PrepareScanner, whose BuildScanParam picks the preview branch by it.
    // Without a window the flag is ignored and the capabilities set above supply the same values.
    ScanSettingsA().SetPreviewFlag(1);
    ScanSettingsA().SetMode(3);
    // The window's descreen choice; the General Adjust page's sharpness choice comes with its page.
    const int descreen = main ? main->GetGeneralSettingDlg()->m_descreen : 0;
    f0.descreen = descreen >= 0 && descreen <= 3 ? descreen : 0;
    f0.sharpness = 0;
    int bytes = 0;
    return PrepareScanner(&bytes, widthPixels, heightLines) ? 1 : 0;
}

// Reads one piece; the caller repeats until lastLine is nonzero. The outputs are filled even when
// the read fails, and a failure ends the scan here before returning 0.
int CDsAssistor::ReadPreview(unsigned byteSize, BYTE* buffer, unsigned* bytesRead, int* lastLine) {
    DWORD written = 0;
    int last = 0;
    const int r = m_scanner->ReadScan(buffer, byteSize, &written, &last, 1);
    if (bytesRead) *bytesRead = written;
    if (lastLine) *lastLine = last;
    if (r != 0) {
        m_scanner->EndScan();
        return 0;
    }
    return 1;
}

int CDsAssistor::EndPreview() { return m_scanner->EndScan(); }

// In multi-frame mode the argument is an array with one settings object per frame, and object i is
// read at its own job index i. Otherwise only the first object is used.
void CDsAssistor::ApplyAdjustTables(CScanSettings* a) {
    CScanSettings& g = ScanSettingsA();
    const bool multi = MultiFrame();
    const int n = multi ? FrameCount() : 1;
    for (int i = 0; i < n; ++i) {
        CScanSettings& e = a[multi ? i : 0];
        const int mode = multi ? e.GetJobMode(i) : e.GetMode();
        const int type = ModeToPixelType(mode);
        g.SetMode(type == TWPT_BW ? 0 : type == TWPT_GRAY ? 2 : 4);
        // One-bit frames take no tables, gray ones only the master, and colour ones the three
        // channel tables as well.
        if (type != TWPT_BW) g.SetJobLutMaster(e.GetJobLutMaster(i), i);
        if (type == TWPT_RGB) {
            g.SetJobLutR(e.GetJobLutR(i), i);
            g.SetJobLutG(e.GetJobLutG(i), i);
            g.SetJobLutB(e.GetJobLutB(i), i);
        }
        g.SetSpareFlag(e.GetSpareFlag());
        g.SetJobAdjustFlag(i, e.GetJobAdjustFlag(multi ? i : 0));
    }
}

// The mode comes from the adjust settings a; the tables and the curves flag come from b. Frames
// are counted by g_JobCount, not by the view's multi-job mode as in ApplyAdjustTables.
void CDsAssistor::ApplyCurveTables(CScanSettings* b, CScanSettings* a) {
    CScanSettings& g = ScanSettingsB();
    const int count = FrameCount();
    // From here on BuildScanParam honours the frame index instead of forcing 0.
    if (count) g_JobsPresent = 1;
    const int n = count ? count : 1;
    for (int i = 0; i < n; ++i) {
        const int mode = count ? a[i].GetJobMode(i) : a[0].GetMode();
        const int type = ModeToPixelType(mode);
        CScanSettings& e = b[count ? i : 0];
        if (type != TWPT_BW) g.SetJobLutMaster(e.GetJobLutMaster(i), i);
        if (type == TWPT_RGB) {
            g.SetJobLutR(e.GetJobLutR(i), i);
            g.SetJobLutG(e.GetJobLutG(i), i);
            g.SetJobLutB(e.GetJobLutB(i), i);
        }
        g.SetJobCurvesFlag(i, e.GetCurvesFlag());
    }
}

// Multi-frame values are parked in the frame slots and reach the capability table later, when the
// getters ask for a frame. A single frame is written to the table at once.
void CDsAssistor::ApplyUISettings(CScanSettings* a) {
    caps::SetCurrentU16(ICAP_UNITS, TWUN_INCHES);
    if (MultiFrame()) {
        const int n = FrameCount();
        for (int i = 0; i < n; ++i) {
            FrameValues& fv = FrameAt(i);
            const int type = ModeToPixelType(a[i].GetJobMode(i));
            fv.pixelType = static_cast<uint16_t>(type);
            // Only the depth belonging to the frame's type is replaced; the other two keep their
            // earlier values.
            const uint16_t bits = a[i].GetJobBitsPerPixel(i);
            (type == TWPT_BW ? fv.bwBits : type == TWPT_GRAY ? fv.grayBits : fv.colourBits) = bits;
        }
        for (int i = 0; i < n; ++i) {
            FrameValues& fv = FrameAt(i);
            fv.xResolution = a[i].GetJobXResolution(i);
            fv.yResolution = a[i].GetJobYResolution(i);
            // The slots keep edges in the order top, left, right, bottom, which GetFrameRect and
            // BuildScanParam expect.
            CScanSettings::Frame r = a[i].BuildJobFrame(i);
            fv.rect[0] = r.top;
            fv.rect[1] = r.left;
            fv.rect[2] = r.right;
            fv.rect[3] = r.bottom;
            fv.descreen = a[i].GetJobDescreen(i);
            g_AssistorParam.SetJobDescreen(i, fv.descreen);
            fv.sharpness = a[i].GetJobSharpness(i);
        }
        caps::SetCurrentU16(ICAP_PLANARCHUNKY, TWPC_CHUNKY);
        g_RequestedXResolution = static_cast<int>(caps::CurrentFloat(ICAP_XRESOLUTION));
        g_RequestedYResolution = static_cast<int>(caps::CurrentFloat(ICAP_YRESOLUTION));
        ScanSettingsA().SetPreviewFlag(0);
    } else {
        CScanSettings& e = a[0];
        const int type = ModeToPixelType(e.GetMode());
        caps::SetCurrentU16(ICAP_PIXELTYPE, static_cast<uint16_t>(type));
        if (type != TWPT_BW) caps::SetCurrentU16(BitsCap(type), e.GetBitsPerPixel());
        caps::SetCurrentU16(ICAP_PLANARCHUNKY, TWPC_CHUNKY);
        caps::SetCurrentFloat(ICAP_XRESOLUTION, static_cast<float>(e.GetXResolution()));
        caps::SetCurrentFloat(ICAP_YRESOLUTION, static_cast<float>(e.GetYResolution()));
        const float frame[4] = {e.GetAreaTop(), e.GetAreaLeft(), e.GetAreaRight(), e.GetAreaBottom()};
        caps::SetCurrentFrame(frame);
        FrameAt(0).descreen = e.GetDescreen();
        FrameAt(0).sharpness = e.GetSharpness();
        g_RequestedXResolution = static_cast<int>(caps::CurrentFloat(ICAP_XRESOLUTION));
        g_RequestedYResolution = static_cast<int>(caps::CurrentFloat(ICAP_YRESOLUTION));
        // Ends preview mode; otherwise the next BuildScanParam would overwrite the chosen
        // resolution, type and area with preview values.
        ScanSettingsA().SetPreviewFlag(0);
        // GetFramePixelType copies a slot's type into the table even for a single frame, so a
        // stale type in a slot would undo the choice made above.
        for (FrameValues& fv : g_FrameValues) fv.pixelType = static_cast<uint16_t>(type);
    }
    // In multi-frame mode the array needs eight elements even when fewer jobs exist.
    const int from = MultiFrame() ? 0 : 0, to = MultiFrame() ? 8 : 1;
    for (int i = from; i < to; ++i)
        for (int k = 0; k < 4; ++k) g_AssistorParam.SetSpareValue(k, a[i].GetSpareValue(k));
}

// Stores the window's choices and signals that a transfer is ready; the scanner itself is started
// later, from the transfer. With a null adjust the earlier settings stay in force and curve is
// ignored.
int CDsAssistor::Scan(CScanSettings* adjust, CScanSettings* curve) {
    if (adjust) {
        ApplyAdjustTables(adjust);
        if (curve) ApplyCurveTables(curve, adjust);
        ApplyUISettings(adjust);
    }
    PostXferReady();
    return 1;
}

// Asks for the dialog directly rather than through Window(), so it is enabled again in no-UI mode
// too. The native transfer calls this after a failure, having disabled the window beforehand.
int CDsAssistor::ScanDone() {
    if (CMainDlg* main = CMainDlg::Current()) main->EnableWindow(TRUE);
    return m_scanner->EndScan();
}

// With several jobs, each stored record is applied to its own index, and one that cannot be
// fetched is skipped. Otherwise the view's present state is captured and applied as job 0.
void ApplyJobsBeforeScan() {
    CMainDlg* main = Window();
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    if (!view) return;
    JobRecord record;
    const int jobs = view->GetJobCount();
    if (view->IsMultiJobMode() && jobs > 0) {
        for (int i = 0; i < jobs && i < kFrameCount; ++i)
            if (view->GetJobRecord(&record, i)) view->ApplyJobRecord(record, i);
        return;
    }
    view->CaptureJob(&record);
    view->ApplyJobRecord(record, 0);
}
