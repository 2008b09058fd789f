/*
 * Holds the transfers' shared globals and the accessors that keep frame numbers usable:
 * ScanParamAt turns -3 into record 0 and 12 into record 7.
 */
#include "XferState.h"

#include "CoreGlobals.h"
#include "ScanImage.h"

int g_ImageHeight = 0;
int g_InfoAnswered = 0;
int g_MemoryXferEnded = 0;
int g_ScanBetweenCalls = 0;
uint8_t g_RotationCode = 0;
uint8_t g_MirrorCode = 0;

CScanParam g_ScanParams[8];
CScanParam g_AssistorParam;

CScanParam& ScanParamAt(int f) { return g_ScanParams[f < 0 ? 0 : f > 7 ? 7 : f]; }

namespace {
// Sets every brightness to 128 at load; the zero initialisation of the arrays comes before any
// constructor runs, so it cannot undo this.
struct HsbDefaults {
    HsbDefaults() {
        for (auto& frame : g_FrameBrightness)
            for (auto& v : frame) v = 128;
    }
};
}  // namespace
int32_t g_FrameHue[8][4] = {};
int32_t g_FrameSaturation[8][4] = {};
int32_t g_FrameBrightness[8][4] = {};
static HsbDefaults s_hsbDefaults;

CScanImage& TransferImage() {
    static CScanImage image;  // its samples go with the module when it is unloaded
    return image;
}

int ServedFrame() { return g_FrameCounter > 0 ? g_FrameCounter - 1 : 0; }
