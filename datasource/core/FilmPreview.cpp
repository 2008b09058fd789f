// The film holder's preview and the film side of a scan record: the strip of 0.9 x 1.4 inches in
// the holder, scanned at 400 dpi and 48 bits, goes to the window either whole (the film-strip
// view) or as one frame for the first frame panel (Auto cut); a film frame's scan takes its
// gains, negative flag, orientation and negative-film tables from the frame's job record.
#include <string.h>

#include <memory>
#include <new>

#include "CapabilityTable.h"
#include "CoreGlobals.h"
#include "DsAssistor.h"
#include "FilmPanelDlg.h"
#include "FrameValues.h"
#include "ImageProcessor.h"
#include "JobRecord.h"
#include "MainDlg.h"
#include "PrescanView.h"
#include "ResourceIds.h"
#include "ScanParam.h"
#include "ScanSettings.h"
#include "ScanState.h"
#include "Scanner.h"
#include "UiStrings.h"
#include "XferState.h"

namespace {

// The strip's fixed raster: 0.9 x 400 = 360 pixels and 1.4 x 400 = 560 lines. These numbers have
// to agree with the frame rectangle set in StartFilmPreview.
constexpr int kStripWidth = 360, kStripLines = 560, kStripDpi = 400;
// Three colours at two bytes each, so a line is 360 x 3 x 2 = 2160 bytes.
constexpr unsigned kStripLineBytes = kStripWidth * 3 * 2;

// Fails when there is no main window, no prescan view or no record for the frame. Callers must use
// out only on true. A negative frame counts as frame 0.
bool FrameRecord(CMainDlg* main, int f, JobRecord* out) {
    CPrescanView* view = main ? main->GetPrescanView() : nullptr;
    return view && view->GetJobRecord(out, f < 0 ? 0 : f);
}

}  // namespace

// The source is set before the record is looked up, so it holds even without a window or a record.
// The gains, tables and orientation then keep what the caller had put in the block.
void CDsAssistor::ApplyFilmJob(CScanParam* p, int f) {
    ScanParamBlock& b = p->block;
    b.lld.source = 2;
    JobRecord record;
    if (!FrameRecord(g_NoUiMode ? nullptr : CMainDlg::Current(), f, &record)) return;
    for (int c = 0; c < 3; ++c) {
        b.gain[c] = record.autoLevel[c];
        b.negativeTable[c] = record.negativeTable[c];
    }
    b.negativeFilm = static_cast<uint8_t>(record.negativeFilm);
    b.mirrorTopBottom = record.mirrorTopBottom;
    b.mirrorLeftRight = record.mirrorLeftRight;
    b.rotation = record.rotation;
    b.jobIndex = record.jobIndex;
}

// Bit 0 is left-right and bit 1 top-bottom, the layout xfer::MirrorInPlace takes; both flags give
// 3. No record means no mirroring.
int CDsAssistor::GetJobMirrorCode(int f) {
    JobRecord record;
    if (!FrameRecord(g_NoUiMode ? nullptr : CMainDlg::Current(), f, &record)) return 0;
    return (record.mirrorLeftRight ? 1 : 0) | (record.mirrorTopBottom ? 2 : 0);
}

// The mask keeps the code within 0..3, so a stored 5 is answered as 1.
int CDsAssistor::GetJobRotation(int f) {
    JobRecord record;
    if (!FrameRecord(g_NoUiMode ? nullptr : CMainDlg::Current(), f, &record)) return 0;
    return record.rotation & 3;
}

// Returns 1 once the picture has gone to the window and 0 on failure. The image belongs to this
// function and is freed on every return.
int CDsAssistor::StartFilmPreview(CMainDlg* main) {
    std::unique_ptr<CScanImage> image(new (std::nothrow) CScanImage);
    if (!image || !image->Create(3, 16, kStripWidth, kStripLines, kStripDpi, kStripDpi) || !image->GetBits()) return 0;
    const int negative = main->IsNegativeFilm();

    g_ScanBetweenCalls = 0;
    // The preview is set up as an ordinary request in frame 0: globals, frame values and
    // capabilities are all overwritten before BuildScanParam runs, and they are not put back here.
    g_RequestedXResolution = g_RequestedYResolution = kStripDpi;
    FrameValues& f0 = FrameAt(0);
    f0.xResolution = f0.yResolution = kStripDpi;
    f0.colourBits = 48;
    f0.pixelType = TWPT_RGB;
    // 4.845 - 3.945 = 0.9 inches across and 1.92 - 0.52 = 1.4 inches down, which matches the
    // strip's raster at 400 dpi.
    const float frame[4] = {0.52f, 3.945f, 4.845f, 1.92f};  // top, left, right, bottom
    caps::SetCurrentFrame(frame);
    g_FrameCounter = 1;
    memcpy(f0.rect, frame, sizeof frame);
    caps::SetCurrentU16(ICAP_PIXELTYPE, TWPT_RGB);
    caps::SetCurrentFloat(ICAP_XRESOLUTION, static_cast<float>(kStripDpi));
    caps::SetCurrentFloat(ICAP_YRESOLUTION, static_cast<float>(kStripDpi));
    caps::SetCurrentU16(CUSTOM_BITDEPTH_RGB, 48);
    ScanSettingsA().SetPreviewFlag(1);
    ScanSettingsA().SetMode(3);

    if (m_scanner->IsNull() && m_scanner->Create() != 0) return 0;
    CScanParam param;
    BuildScanParam(&param, 0);
    // Set after BuildScanParam so that the film source, the window's negative choice and the
    // 48-bit depth have the last word.
    param.block.lld.source = 2;
    param.block.negativeFilm = static_cast<uint8_t>(negative);
    param.block.lld.bitsPerPixel = 48;
    m_scanner->SetParams(&param);
    m_scanner->GetParams(&param);
    int ok = 0, pixels = 0, lines = 0;
    if (m_scanner->PrepareScan(&ok, &pixels, &lines) != 0 || ok == 0) return 0;
    if (m_scanner->Initialize(0) != 0) {
        BrandMessageBox(IDS_INIT_SCANNER_ERROR, MB_OK);
        return 0;
    }

    // The strip holds 560 lines; a device that gives more (or never says the last line came)
    // stops there.
    g_ImageWidth = kStripWidth;
    BYTE* samples = image->GetBits();
    const uint64_t capacity = static_cast<uint64_t>(image->GetBlockSize());
    uint64_t filled = 0;
    // The 64 spare reads leave room for calls that bring no data, while the bound still ends the
    // loop if the device never finishes.
    for (int read = 0; read < kStripLines + 64; ++read) {
        BYTE line[kStripLineBytes];
        unsigned got = 0;
        int last = 0;
        if (!ReadPreview(kStripLineBytes, line, &got, &last)) return 0;  // the scan was ended
        if (got > kStripLineBytes) got = kStripLineBytes;
        // Both the line buffer and the image limit the copy: got is cut to 2160 bytes, then to the
        // room left in the block.
        const uint64_t room = capacity - filled;
        const uint64_t take = got < room ? got : room;
        memcpy(samples + filled, line, static_cast<size_t>(take));
        filled += take;
        if (last || filled >= capacity) break;
    }
    EndPreview();

    if (!main->IsAutoCut()) {
        main->SaveFilmPreview(image.get());
        return 1;
    }
    main->SetFrameCount(1);
    CImageProcessor processor;
    // Two turns, 270 degrees in all. The region below is measured afterwards, so it covers the
    // turned image.
    processor.Rotate(image.get(), 90.0f);
    processor.Rotate(image.get(), 180.0f);
    main->SetFrameViewImage(image.get(), 0);
    const RECT region = {0, 0, image->GetWidth(), image->GetHeight()};
    float gains[3] = {1.0f, 1.0f, 1.0f};
    // A failed levelling only shows the message; the panel is still set up with the gains as they
    // then stand.
    if (!main->GetFramePanel(0)->AutoLevel(image.get(), region, gains, negative))
        BrandMessageBox(IDS_MEMORY_NOT_ENOUGH, MB_OK);
    main->InitFramePanel(image.get(), 0, &region, &region, 1.5f, 6.0f, gains, 1);
    return 1;
}
