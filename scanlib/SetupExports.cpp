// Pel_SetupScan and Pel_GetProperty.
#include <string.h>

#include "ModelTables.h"
#include "PelcoreApi.h"
#include "ScanController.h"

namespace {
constexpr uint8_t kStaggerRatio[kSensorCount] = {2, 2, 2};  // first byte of each sensor row
// One table with static lifetime is handed to every caller of Pel_GetProperty; that call fills
// slot 3 and leaves the other slots null.
void* g_contextTable[4] = {nullptr, nullptr, nullptr, nullptr};
const char kEmpty[16] = "";

void StartIntervalIfIdle(ScanController& c) {
    // Zero means no interval is running, so the lowest bit is forced on: a tick of 0 is stored as
    // 1, and 4000 as 4001, an error of at most one millisecond. EndScan sets the field back to 0
    // after it has taken the total time.
    if (!c.intervalStart) c.intervalStart = c.CalTick() | 1u;
}
}  // namespace

uint8_t PELAPI Pel_SetupScan(uint8_t size, ScanSetup* record) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    // Stamped before the record is checked; EndScan subtracts it from the end tick to get the scan
    // time.
    c->lastSetupTime = c->CalTick();
    StartIntervalIfIdle(*c);
    // A new setup replaces any earlier one, also when it is rejected: a start never runs on a mix.
    c->setUp = 0;
    if (uint8_t r = c->RequireOpen()) return r;
    // The size must match exactly here, whereas Pel_GetProperty also takes a larger buffer.
    if (size != sizeof(ScanSetup)) return c->Fail(PEL_ERR_STRUCT_SIZE);
    if (!record) return c->Fail(PEL_ERR_ARGUMENT);

    const ModelDefaults& model = ModelRowOf(c->modelIndex);
    const AccessoryDefaults& accessory = kAccessoryDefaults[c->accessoryIndex < kAccessoryCount ? c->accessoryIndex : 0];
    SetupContext ctx;
    ctx.opticalResolution = model.opticalResolution;
    ctx.motorResolution = c->settings.Motor_FStep_Resolution;
    ctx.fullWidthMm = c->settings.Scan_Window_Full_Width;
    ctx.fullLengthMm = c->settings.Scan_Window_Full_Lenth;
    ctx.filmWidthMm = accessory.filmWidthMm;
    ctx.filmLengthMm = accessory.filmLengthMm;
    ctx.accessoryRowLastNonzero = AccessoryHasFilmWindow(c->accessoryIndex);
    ctx.xMask = c->xResolutionMask;
    ctx.yMask = c->yResolutionMask;
    // Pel_SmartScan raises this flag before it calls the setup, so the same record can be judged
    // differently for a smart scan.
    ctx.smartScanRunning = c->smartScan;
    ctx.accessoryDetection = c->settings.accessoryDetection;
    ctx.sensorClass = c->sensorClass;
    ctx.staggerRatio = kStaggerRatio[c->sensorIndex < kSensorCount ? c->sensorIndex : 0];
    ctx.shadingTreatNone = c->settings.Shading_Treat_None;
    ctx.imageFuzzySmooth = c->settings.Image_Fuzzy_Smooth;
    ctx.imageMaskStagger = c->settings.Image_Mask_Stagger;
    ctx.scanTimerDynamic = c->settings.Scan_Timer_Dynamic;
    AsicModule* module = c->module;
    // The module pointer is captured by value, and a null module counts as having no accessory.
    ctx.accessoryPresent = [module](uint8_t type) { return module && module->HasAccessory(type) != 0; };

    SetupSwitches switches;
    uint8_t code = ApplyScanSetup(*record, ctx, c->setup, switches);
    // These two switches are only ever turned on here; a record that does not ask for them leaves
    // the settings as they were.
    if (switches.qualitySpeed) c->settings.Scan_Quality_Speed = 1;
    if (switches.gammaCorrectSoft) c->settings.Gamma_Correct_Soft = 1;
    c->settings.XPA_Operation_Mode = c->setup.transparency;
    if (code != PEL_OK) return c->Fail(code);
    // A resolution the model has no exposure for could be neither calibrated nor timed at the start.
    if (!(c->BaseExposureAt(ResolutionIndex(c->setup.xResolution)) > 0)) return c->Fail(PEL_ERR_PARAMETER);

    c->settings.CalibraTest_Resolution = c->setup.requestedXResolution;
    // The start works on this copy, and StartScan skips BuildToneTables when the caller gave
    // tables.
    if (c->setup.toneTablesGiven) memcpy(c->toneTables, c->setup.toneTablePointer, 3 * kToneTableBytes);
    if (c->settings.Scan_Timer_Dynamic) c->scanTimeoutSeconds = c->setup.timeoutSeconds;
    // With a dynamic timer the record's timeout becomes the controller's; otherwise the
    // controller's value overwrites the record's. Either way both agree from here on, and
    // StartScan programs the timer from scanTimeoutSeconds.
    c->setup.timeoutSeconds = c->scanTimeoutSeconds;
    // Raised only after the last check. StartScan lowers it again at once, so one setup serves one
    // start.
    c->setUp = 1;
    return c->Succeed();
}

// The record is both input and output: requestedSource is read from it before the results are
// written. An open device is not required; without one grantedSource is 0 and the other fields are
// still filled.
uint8_t PELAPI Pel_GetProperty(uint8_t size, DeviceProperty* p) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    StartIntervalIfIdle(*c);
    // The record is written only into a buffer that holds all of it.
    if (!p) return c->Fail(PEL_ERR_ARGUMENT);
    if (size < sizeof(DeviceProperty)) return c->Fail(PEL_ERR_STRUCT_SIZE);

    uint8_t requested = p->requestedSource;
    // Any value other than 2, 4 or 8 is treated as source 1.
    if (requested != 2 && requested != 4 && requested != 8) requested = 1;
    uint8_t granted = 0;
    if (c->opened) {
        granted = requested;
        if (requested != 1 && c->settings.accessoryDetection) {
            // Source 8 is looked up as accessory type 4, so requests 4 and 8 ask the module the
            // same question. Source 1, or any source with detection switched off, is granted
            // without asking.
            uint8_t type = requested == 8 ? 4 : requested;
            if (!c->module || !c->module->HasAccessory(type)) granted = 0;
        }
    }
    p->grantedSource = granted;
    p->vendorId = c->usbVendorId;
    p->productId = c->usbProductId;

    const bool known = c->modelIndex < kModelCount;
    const ModelDefaults& model = ModelRowOf(c->modelIndex);
    const uint8_t acc = c->accessoryIndex < kAccessoryCount ? c->accessoryIndex : 0;
    float widthMm = c->settings.Scan_Window_Full_Width, lengthMm = c->settings.Scan_Window_Full_Lenth;
    // Source 4 keeps the full window like source 1; only 2 and 8 have areas of their own.
    if (requested == 2) {
        widthMm = kAccessoryDefaults[acc].filmWidthMm;
        lengthMm = kAccessoryDefaults[acc].filmLengthMm;
    } else if (requested == 8) {
        widthMm = 110.0f;
        lengthMm = 162.0f;
    }
    p->areaWidth = MillimetresToInches(widthMm);
    p->areaLength = MillimetresToInches(lengthMm);
    p->opticalResolution = model.opticalResolution;
    // The product must fit 16 bits: 1200 gives 4800, and 16383 is the largest step resolution that
    // does not wrap.
    p->motorResolution4 = uint16_t(4u * c->settings.Motor_FStep_Resolution);
    p->lowestXResolution = LowestResolution(c->xResolutionMask, requested == 2);
    p->lowestYResolution = LowestResolution(c->yResolutionMask, requested == 2);
    p->xResolutionMask = c->xResolutionMask;
    p->yResolutionMask = c->yResolutionMask;
    p->fixed137 = c->propertyValue137;
    p->versionText = "PL-3.12.20X";
    p->dateText = "2004/12/02";
    p->makerText = "Corvex/M-Corridan";
    p->modelName = kModelNames[known ? c->modelIndex : kModelNone];
    p->modelRow = kModelRows[known ? c->modelIndex : kModelNone];
    p->accessoryName = known ? kAccessoryNames[acc] : kEmpty;
    p->accessoryRow = known ? kAccessoryRows[acc] : kEmpty;
    // The condition covers the whole expression before the question mark, so the name table is
    // indexed only for a known model with an index in range.
    p->asicName = known && model.asicIndex < kAsicCount ? kAsicNames[model.asicIndex] : kEmpty;
    p->afeName = known && model.afeIndex < kAfeCount ? kAfeNames[model.afeIndex] : kEmpty;
    p->sensorName = known && model.sensorIndex < kSensorCount ? kSensorNames[model.sensorIndex] : kEmpty;
    static const char* const kInterfaces[3] = {"IEEE1394", "USB-1.X", "USB-2.X"};
    p->interfaceName = c->interfaceKind < 3 ? kInterfaces[c->interfaceKind] : kEmpty;
    g_contextTable[3] = c;
    p->contextTable = g_contextTable;
    return c->Succeed();
}

uint8_t PELAPI Inquiry(uint8_t size, DeviceProperty* property) { return Pel_GetProperty(size, property); }
