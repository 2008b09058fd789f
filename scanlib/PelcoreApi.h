// The library's exports: C calling convention, undecorated names (see Pelcore.def).
// Define each as "uint8_t PELAPI Pel_Name(...)": the build finds the definition by that form and
// then drops the placeholder of PendingExports.cpp.
#pragma once
#include <stdint.h>

#include "PelTypes.h"

// Sets the calling convention of the library's C interface, through which a host picks a model,
// opens the device, sets up and runs a scan, fetches lines and closes again. The extern "C"
// declarations below also give C linkage to definitions that leave it out, as long as their source
// includes this header first. Both sides must agree on __cdecl, where the caller clears the stack.
#define PELAPI __cdecl

extern "C" {
void PELAPI AbortScan(void);
uint8_t PELAPI GetDevice(void);
uint8_t PELAPI GetImage(void);
uint8_t PELAPI Inquiry(uint8_t size, DeviceProperty* property);
uint8_t PELAPI SetDevice(void);
uint8_t PELAPI StartScan(void);
uint8_t PELAPI Pel_AbortScan(void);
uint8_t PELAPI Pel_CloseDevice(void);
uint8_t PELAPI Pel_EjectADFPaper(void);
uint8_t PELAPI Pel_FeedADFPaper(void);
uint8_t PELAPI Pel_FindDevice(void);
uint32_t PELAPI Pel_GetAspGainCode(float gain);
float PELAPI Pel_GetAspGainValue(uint16_t code);
uint8_t PELAPI Pel_GetButtonPhase(uint16_t* phase);
uint8_t PELAPI Pel_GetButtonState(uint16_t* state);
// All four pointers are required. The names pointer is set to the library's own model table, so
// the caller must not free it.
uint8_t PELAPI Pel_GetDeviceList(uint8_t* count, uint8_t* nameWidth, uint8_t* currentModel, const char** names);
uint8_t PELAPI Pel_GetImage(uint16_t lines, uint8_t* buffer);
uint8_t PELAPI Pel_GetLampInstantWarmupState(uint8_t* state);
uint8_t PELAPI Pel_GetLampPreHeatState(uint8_t* state);
uint8_t PELAPI Pel_GetLampWarmupStatus(uint8_t* value);
uint8_t PELAPI Pel_GetLightState(uint8_t lamp, uint8_t* state);
uint8_t PELAPI Pel_GetProperty(uint8_t size, DeviceProperty* property);
uint8_t PELAPI Pel_HomeCarriage(void);
uint8_t PELAPI Pel_OpenDevice(void);
uint8_t PELAPI Pel_ReadNvram(uint8_t address, uint8_t count, uint8_t* bytes);
uint8_t PELAPI Pel_SaveNvram(uint8_t address, uint8_t count, uint8_t* bytes);
// Takes an index into the list of Pel_GetDeviceList and rewrites the project's registry values
// with defaults, so custom settings there are lost.
uint8_t PELAPI Pel_SelectDevice(uint8_t model);
uint8_t PELAPI Pel_SetBulbState(uint8_t type, uint8_t state);
uint8_t PELAPI Pel_SetFilmShutterGain(float red, float green, float blue);
uint8_t PELAPI Pel_SetLampInstantWarmupState(uint8_t state);
uint8_t PELAPI Pel_SetLampLumenCode(uint8_t code);
uint8_t PELAPI Pel_SetLightState(uint8_t lamp, uint8_t state);
uint8_t PELAPI Pel_SetLightTimer(uint16_t minutes);
uint8_t PELAPI Pel_SetMonoScanChannel(uint8_t channel);
uint8_t PELAPI Pel_SetScanThreadMethod(uint8_t method);
uint8_t PELAPI Pel_SetTargetWhiteCode(uint16_t red, uint16_t green, uint16_t blue);
uint8_t PELAPI Pel_SetupScan(uint8_t size, ScanSetup* setup);
int PELAPI Pel_ShowCalibrationInfo(void);
uint8_t PELAPI Pel_SmartScan(uint8_t size, ScanSetup* setup);
uint8_t PELAPI Pel_StartScan(void);
}
