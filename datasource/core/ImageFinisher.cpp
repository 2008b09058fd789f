// The assistor's finishing of a whole frame: the bitmap of a native transfer and the BMP file of a
// file transfer, with the frame's image settings.
#include <stdio.h>

#include "CoreGlobals.h"
#include "DsAssistor.h"
#include "ImageFile.h"
#include "ImageFinishing.h"
#include "ImageStream.h"
#include "JobAdjustments.h"
#include "MainDlg.h"
#include "ScanImage.h"
#include "ScanSettings.h"
#include "ScanState.h"
#include "UiStrings.h"
#include "XferState.h"

namespace {

xfer::FrameTables TablesOf(const CScanSettings& s, int f) {
    xfer::FrameTables t;
    t.red = s.GetJobLutR(f);
    t.green = s.GetJobLutG(f);
    t.blue = s.GetJobLutB(f);
    t.master = s.GetJobLutMaster(f);
    return t;
}

}  // namespace

xfer::FinishSettings CurrentFinishSettings() {
    xfer::FinishSettings s;
    const int f = g_FramesPresent ? ServedFrame() : 0;
    s.sharpness = g_SharpnessChoice;
    s.descreen = g_DescreenChoice;
    s.adjustTables = g_AdjustTablesFlag != 0;
    s.curveTables = g_CurveTablesFlag != 0;
    s.adjust = TablesOf(ScanSettingsA(), f);
    s.curve = TablesOf(ScanSettingsB(), f);
    const int k = f > 7 ? 7 : f;
    s.hue = g_JobHue[k][0];
    s.saturation = g_JobSaturation[k][0];
    s.brightness = g_JobHsbBrightness[k][0];
    CMainDlg* main = g_NoUiMode ? nullptr : CMainDlg::Current();
    s.colourAdjust = main && !main->IsSimpleMode() && (s.hue != 0 || s.saturation != 0 || s.brightness != 128);
    return s;
}

HGLOBAL CDsAssistor::BuildDib() {
    CScanImage& image = TransferImage();
    if (!image.GetBits()) return nullptr;
    xfer::FinishForBitmap(image, CurrentFinishSettings());
    if (!xfer::DibHeaderBytes(image.GetDepth())) return nullptr;  // no bitmap form
    // A block read with room for the header becomes the bitmap itself: no second block.
    if (xfer::DibFitsInPlace(image, g_RotationCode)) {
        if (g_MirrorCode) xfer::MirrorInPlace(image, g_MirrorCode);
        xfer::MakeDibInPlace(image, g_RotationCode);
        return image.ReleaseBlock();
    }
    const uint64_t size = xfer::DibSize(image, g_RotationCode);        // 0: above the cap
    HGLOBAL dib = size ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size)) : nullptr;
    BYTE* block = dib ? static_cast<BYTE*>(GlobalLock(dib)) : nullptr;
    if (!block) {
        if (dib) GlobalFree(dib);
        BrandMessageBox(IDS_MEMORY_NOT_ENOUGH, MB_OK);
        return nullptr;
    }
    if (g_MirrorCode) xfer::MirrorInPlace(image, g_MirrorCode);
    xfer::FillDib(image, g_RotationCode, block);
    GlobalUnlock(dib);
    return dib;
}

int CDsAssistor::WriteTransferFile(const char* name) {
    CScanImage& image = TransferImage();
    if (!name || !*name || !image.GetBits()) return 0;
    // 16- and 48-bit images have no BMP form: nothing is written and the transfer fails.
    const int depth = image.GetDepth();
    if (depth != 1 && depth != 8 && depth != 24) return 0;
    if (!xfer::FinishForFile(image, CurrentFinishSettings())) return 0;
    // Created or truncated: no stale bytes of an older file stay behind the new image.
    FILE* file = fopen(name, "wb");
    if (!file) return 0;
    CStdioImageStream stream(file);
    CImageFile codec;
    const int failed = codec.WriteBmp(&image, &stream);
    const bool closed = fclose(file) == 0;
    if (failed || !closed) {
        remove(name);  // no half file
        return 0;
    }
    return 1;
}
