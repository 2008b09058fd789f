/*
 * Exposes the scanner to the data source as flat exports, each working on the single scanner
 * object held by theLldApp. FindScannerEx has to come first, since it creates that object; until
 * then the exports that need it answer a failure. A scan then runs through SetScanParameter,
 * StartScan, repeated ReadScan and StopScan, with the request objects and scanParam shared between
 * calls. Two result conventions coexist: InitializeScanner, StartScan, HomeCarriage and a ReadScan
 * of real data return a status where 0 is success, while the others return 1 for success.
 */
#include "LldApp.h"

#include <string.h>

CLldApp theLldApp;

CLldApp::CLldApp()
    : tpuRequest(new CTpuModeRequest), readRequest(new CReadScanRequest), startRequest(new CStartScanRequest) {}

CLldApp::~CLldApp() {
    delete startRequest;
    delete readRequest;
    // Deleting through the base pointer still runs CPelScanner's destructor, because CObject's
    // destructor is virtual; that is what unloads the library.
    delete scanner;
    scanner = nullptr;
    delete tpuRequest;
}

CPelScanner* CLldApp::Usable() const {
    // The downcast holds because FindScannerEx stores nothing but a CPelScanner here; a null
    // pointer stays null.
    return static_cast<CPelScanner*>(scanner);
}

namespace {
CLldApp& App() { return theLldApp; }

// Copies a text with its terminator, cut to fit the field.
void CopyText(char* dest, size_t destSize, const char* text) {
    // Clearing first supplies both terminator and padding, as at most destSize - 1 characters
    // follow. A 25-character text in a 20-byte field keeps 19 characters and a zero; a null text
    // leaves the field empty.
    memset(dest, 0, destSize);
    if (text) memcpy(dest, text, strnlen(text, destSize - 1));
}
}  // namespace

#define LLD_EXPORT extern "C" DWORD WINAPI

LLD_EXPORT FindScannerEx(const char*) {
    // Release the first scanner (and its library) before binding again.
    delete App().scanner;
    App().scanner = nullptr;
    // The old object must be gone by now: its destructor clears the shared g_pel table, which
    // would wipe the entry points this constructor binds.
    App().scanner = new CPelScanner;
    return 1;
}

LLD_EXPORT InitializeDriver() { return 1; }

LLD_EXPORT TerminateDriver() {
    // CPelScanner's Terminate is empty, so the library stays loaded until the next FindScannerEx
    // or the end of the application object.
    if (App().scanner) App().scanner->Terminate();
    return 1;
}

LLD_EXPORT InitializeScanner() {
    CPelScanner* s = App().Usable();
    if (!s) return kStatusNoScanner;
    uint8_t status = s->Open();
    if (status == 0) App().scannerReady = 1;
    return status;
}

LLD_EXPORT GetADFMode(DWORD*) { return 1; }

LLD_EXPORT GetScannerAbilityEx(LldScannerAbility* ability) {
    CPelScanner* s = App().Usable();
    if (!s || !ability) return 0;
    // The library fills the first 84 bytes (DeviceProperty); the rest of the block stays zero.
    alignas(DeviceProperty) uint8_t block[kPropertyBufferBytes] = {};
    // A failed query returns before the caller's record is touched.
    if (s->GetProperty(block) != 0) return 0;
    DeviceProperty property;
    memcpy(&property, block, sizeof property);
    memset(ability, 0, sizeof *ability);
    // Identity texts through the property's text pointers, each copy bounded by its field.
    CopyText(ability->identity1, sizeof ability->identity1, property.makerText);
    CopyText(ability->identity2, sizeof ability->identity2, property.modelName);
    CopyText(ability->identity3, sizeof ability->identity3, property.versionText);
    CopyText(ability->bus, sizeof ability->bus, "USB");
    CopyText(ability->unknown, sizeof ability->unknown, "UNKNOWN");
    CopyText(ability->chip, sizeof ability->chip, "TL646USB");
    ability->propertyByte = property.grantedSource;
    uint16_t xRes = property.opticalResolution;
    uint16_t yRes = property.motorResolution4;
    // Inches lose their fraction before the multiplication: 8.5 inches at 600 dpi gives 8 * 600 =
    // 4800. Zero or negative sizes give 0.
    auto whole = [](float inches) { return inches > 0 ? unsigned(inches) : 0u; };
    ability->maxPixels = uint16_t(whole(property.areaWidth) * xRes);
    ability->maxLines = uint16_t(whole(property.areaLength) * yRes);
    ability->maxPixels2 = ability->maxPixels;
    ability->widthLines = uint16_t(whole(property.areaWidth) * yRes);
    ability->xResolution1 = xRes;
    ability->xResolution2 = xRes;
    ability->yResolution1 = yRes;
    ability->xResolution3 = xRes;
    ability->yResolution2 = yRes;
    ability->const160 = 160;
    ability->const128 = 128;
    const uint8_t constBytes[11] = {7, 198, 1, 1, 8, 1, 1, 8, 8, 0, 0};
    memcpy(ability->constBytes, constBytes, sizeof constBytes);
    // Fixed values, independent of the property block: in 1/1200 inch they mean 8.5 by 11.7
    // inches.
    ability->areaWidth = 10200;
    ability->areaLength = 14040;
    ability->const1200a = 1200;
    ability->const1200b = 1200;
    return 1;
}

LLD_EXPORT GetTPUMode(LldTpuMode* mode) {
    if (mode) memset(mode, 0, sizeof *mode);
    return 1;
}

LLD_EXPORT SetTPUMode(LldTpuMode*) {
    CPelScanner* s = App().Usable();
    if (!s) return 0;
    // The caller's record is ignored, and Reopen ignores the mode as well. The effect of this call
    // is to open the device if it is closed, as it is after StopScan.
    App().tpuRequest->mode = 5;
    return s->SetTpuMode(*App().tpuRequest) == 1 ? 1 : 0;
}

LLD_EXPORT ResetScannerParameter(DWORD) { return 1; }

LLD_EXPORT SetScanParameter(LldScanParameter* p) {
    CPelScanner* s = App().Usable();
    if (!s || !p) return 0;
    // A reference, so the request stays in the application object, where GetDataStatus and
    // GetScanParameter read it later.
    CLldScanParam& param = App().scanParam;
    param.xResolution = p->xResolution;
    param.yResolution = p->yResolution;
    param.left = p->left;
    param.top = p->top;
    param.width = p->width;
    param.height = p->height;
    // Maps the interface's pixel types 0, 2, 4 to the scanner's colour modes 2, 1, 0; the source
    // code is halved likewise, so film goes from 2 to 1.
    param.colourMode = uint8_t(2 - p->pixelType / 2);
    param.sourceCode = uint8_t(p->source / 2);
    param.bitsPerPixel = p->bitsPerPixel;
    param.always1 = 1;
    param.flag = p->flag ? 1 : 0;
    s->SetParameters(param);
    // SetParameters has put the accepted sizes into param. They are written back even when the
    // setup was rejected, and are then both 0.
    p->pixelsPerLine = param.pixelsPerLine;
    p->lines = param.lines;
    return s->LastSetupStatus() == 0 ? 1 : 0;
}

LLD_EXPORT GetScanParameter(LldScanParameter* p) {
    CPelScanner* s = App().Usable();
    if (!s || !p) return 0;
    CLldScanParam param;
    s->GetParameters(param);
    memset(p, 0, sizeof *p);
    // The scanner does not cache the flag, so it comes from the application's copy.
    p->flag = App().scanParam.flag;
    p->xResolution = param.xResolution;
    p->yResolution = param.yResolution;
    p->left = param.left;
    p->top = param.top;
    p->width = param.width;
    p->height = param.height;
    p->pixelsPerLine = param.pixelsPerLine;
    p->lines = param.lines;
    p->pixelType = param.colourMode;
    p->source = param.sourceCode;
    p->bitsPerPixel = param.bitsPerPixel;
    p->reserved2 = param.always1;
    return 1;
}

LLD_EXPORT DoCalibration(DWORD, DWORD colour, DWORD) {
    if (!App().scanner) return 0;
    App().scanner->Calibrate((colour & 0xFF) == 1 ? 0 : 1);
    return 1;
}

LLD_EXPORT StartScan() {
    CPelScanner* s = App().Usable();
    if (!s) return kStatusNoScanner;
    return s->StartScan(*App().startRequest);
}

LLD_EXPORT ReadScan(BYTE* state, BYTE* buffer, DWORD bytes) {
    // A zero-byte call is a state query answered with 1, unlike a real read, where 0 means
    // success.
    if (bytes == 0) {
        if (state) *state = 0;
        return 1;
    }
    CPelScanner* s = App().Usable();
    if (!s) return kStatusNoScanner;
    uint32_t stride = s->LineStride();
    // Rejecting a zero stride also protects the division below; the stride is 0 until a setup has
    // been accepted.
    if (!buffer || stride == 0 || bytes < stride) return kStatusNotAcceptable;
    // Only whole lines are read. With a stride of 3600, a buffer of 10000 bytes gets 2 lines and
    // its last 2800 bytes stay untouched.
    uint16_t lines = uint16_t(bytes / stride);
    BYTE* position = buffer;
    for (uint16_t i = 0; i < lines; ++i) {
        App().readRequest->lineCount = 1;
        App().readRequest->buffer = position;
        uint8_t status = s->ReadLines(*App().readRequest);
        // Lines read before the failure remain in the buffer, but their number is not reported.
        if (status != 0) return status;
        position += stride;
    }
    return 0;
}

LLD_EXPORT StopScan() {
    CPelScanner* s = App().Usable();
    if (!s) return 0;
    return s->StopScan() == 0 ? 1 : 0;
}

LLD_EXPORT GetDataStatus(LldDataStatus* status) {
    if (!status) return 0;
    const CLldScanParam& p = App().scanParam;
    // Computed from the requested area with three bytes per pixel, not from the library's answer.
    // At 300 dpi, width 10200 and height 13200 give 7650 bytes per line, 3300 lines and 25245000
    // bytes.
    status->bytesPerLine = uint32_t(double(p.xResolution) * (p.width / 1200.0) * 3);
    status->lines = uint32_t(double(p.yResolution) * (p.height / 1200.0));
    status->totalBytes = status->bytesPerLine * status->lines;
    return 1;
}

LLD_EXPORT GetScannerStatus(BYTE* status) {
    if (status) *status = 0;
    return 1;
}

LLD_EXPORT GetCalibrationStatus(BYTE* state) {
    if (state) *state = 0;
    return 1;
}

LLD_EXPORT GetShadingData(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) { return 1; }
LLD_EXPORT SetShadingData(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) { return 1; }
LLD_EXPORT SetAGData(LldAgData*) { return 1; }
LLD_EXPORT GetAGData(DWORD) { return 1; }
LLD_EXPORT TestScanner(DWORD, DWORD, DWORD, DWORD) { return 1; }
LLD_EXPORT SelfCheck() { return 1; }

LLD_EXPORT InitialButton(LldButtonInfo* info) {
    if (!info) return 0;
    // Gives 2 before InitializeScanner has succeeded and 3 afterwards; StopScan does not take the
    // ready bit back.
    info->flags = 2u | (App().scannerReady ? 1u : 0u);
    info->buttonCount = 4;
    return 1;
}

LLD_EXPORT ReadPushButton(LldPushButtonState* state) {
    if (!state) return 0;
    memset(state, 0, sizeof *state);
    CPelScanner* s = App().Usable();
    uint16_t bits = 0;
    // Without a scanner, or when the query fails, the caller sees no button pressed rather than an
    // error.
    if (!s || s->GetButtonState(&bits) != 0) bits = 0;
    for (int i = 0; i <= 4; ++i) {
        if (bits & (1u << i)) {
            state->anyPressed = 0x80;
            state->bits |= uint8_t(1u << i);
        }
    }
    return 1;
}

LLD_EXPORT SetFirstGamma(DWORD, DWORD, DWORD) { return 1; }

LLD_EXPORT SetSecondGamma(const WORD* table, DWORD channel, DWORD bytes) {
    CPelScanner* s = App().Usable();
    if (!s) return 0;
    CGammaRequest* request = new CGammaRequest;
    // The caller's table is only borrowed: SetGammaTable copies it before this export returns.
    request->table = table;
    request->bytes = bytes;
    request->channel = uint8_t(channel);
    // Channels above 2 or counts above one table are refused rather than copied.
    bool ok = (channel & 0xFF) <= 2 && s->SetGammaTable(*request);
    delete request;
    return ok ? 1 : 0;
}

LLD_EXPORT SetMaskingTable(DWORD) { return 1; }

LLD_EXPORT SetGammaTable(const WORD* table, DWORD channel, DWORD bytes) {
    return SetSecondGamma(table, channel, bytes);
}

LLD_EXPORT HomeCarriage() {
    CPelScanner* s = App().Usable();
    if (!s) return kStatusNoScanner;
    return s->HomeCarriage();
}
