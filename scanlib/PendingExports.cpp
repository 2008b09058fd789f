// Exports whose work lands with the open and close, start of scan, carriage moves and image
// delivery code. Until a source defines one of them (the build then defines Z58_HAVE_<name>),
// it answers with its failure code and never reports success.
#include "PelcoreApi.h"
#include "ScanController.h"

#ifndef Z58_HAVE_Pel_OpenDevice
uint8_t PELAPI Pel_OpenDevice(void) {
    ScanController* c = g_controller;
    return c ? c->Fail(PEL_ERR_OPEN_DEVICE) : uint8_t(PEL_ERR_OPEN_DEVICE);
}
#endif

#ifndef Z58_HAVE_Pel_CloseDevice
uint8_t PELAPI Pel_CloseDevice(void) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_CLOSE_DEVICE;
    c->opened = 0;
    c->setUp = 0;
    if (!c->CloseDeviceHandle()) return c->Fail(PEL_ERR_CLOSE_DEVICE);
    return c->Succeed();
}
#endif

#ifndef Z58_HAVE_Pel_StartScan
uint8_t PELAPI Pel_StartScan(void) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    if (!c->setUp) return c->Fail(PEL_ERR_STATE);
    c->setUp = 0;
    return c->Fail(PEL_ERR_OPEN_DEVICE);
}
#endif

#ifndef Z58_HAVE_Pel_SmartScan
uint8_t PELAPI Pel_SmartScan(uint8_t, ScanSetup*) {
    ScanController* c = g_controller;
    return c ? c->Fail(PEL_ERR_OPEN_DEVICE) : uint8_t(PEL_ERR_OPEN_DEVICE);
}
#endif

#ifndef Z58_HAVE_Pel_AbortScan
uint8_t PELAPI Pel_AbortScan(void) {
    ScanController* c = g_controller;
    if (!c || !c->scanning) return 1;
    c->module->EndScan();
    c->scanning = 0;
    return 0;
}
#endif

#ifndef Z58_HAVE_Pel_GetImage
uint8_t PELAPI Pel_GetImage(uint16_t, uint8_t*) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    if (!c->scanning) return c->Fail(PEL_ERR_STATE);
    return c->Fail(PEL_ERR_SCAN_TERMINATED);
}
#endif

#ifndef Z58_HAVE_Pel_HomeCarriage
uint8_t PELAPI Pel_HomeCarriage(void) {
    ScanController* c = g_controller;
    if (c) c->Fail(PEL_ERR_HOME_SENSOR);
    return 1;
}
#endif

#ifndef Z58_HAVE_Pel_FeedADFPaper
uint8_t PELAPI Pel_FeedADFPaper(void) { return 1; }
#endif

#ifndef Z58_HAVE_Pel_EjectADFPaper
uint8_t PELAPI Pel_EjectADFPaper(void) { return 1; }
#endif
