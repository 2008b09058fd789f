// Buttons, lamps, NVRAM, front-end gain scale, scan options and the lamp instant warm-up.
#include <stdio.h>
#include <string.h>

#include "ConsoleText.h"
#include "ModelTables.h"
#include "PelcoreApi.h"
#include "ScanController.h"

namespace {
constexpr uint8_t kNvramBytes = 128;
constexpr uint8_t kInstantWarmupByte = 112;

uint8_t AfeIndexOf(const ScanController& c) {
    // An index outside the model table falls back to the controller's own front-end index.
    return c.modelIndex < kModelCount ? ModelRowOf(c.modelIndex).afeIndex : c.afeIndex;
}
}  // namespace

void ScanController::IdleModeOff() {
    // The module is told only when the state changes; idleMode mirrors what was last sent.
    if (idleMode) {
        module->SetIdleMode(0);
        idleMode = 0;
    }
}

void ScanController::IdleModeOn() {
    if (!idleMode) module->SetIdleMode(1);
    idleMode = 1;
}

// Transfers a byte range through a memory that is addressed in 16-bit words, by reading all the
// words that cover it. Address 5 with count 4 gives end 9, first word 2, 3 words and offset 1. The
// result is the size of those words, here 6, not the count asked for; 0 means failure or bad
// arguments.
uint8_t ScanController::NvramBytes(uint8_t address, uint8_t count, uint8_t* bytes, bool write) {
    const unsigned end = unsigned(address) + count;  // never wraps past the 128-byte check
    if (count == 0 || !bytes || end > kNvramBytes) return 0;
    const uint8_t first = uint8_t(address / 2);
    const uint8_t words = uint8_t((end - 1) / 2 - address / 2 + 1);
    const unsigned offset = address % 2;
    uint16_t buffer[kNvramBytes / 2] = {};
    IdleModeOff();
    module->LockNvram(0);
    // A write reads first as well, so that the bytes sharing its first and last word survive. If
    // that read fails, nothing is written.
    bool ok = module->ReadNvramWords(first, words, buffer) != 0;
    uint8_t* raw = reinterpret_cast<uint8_t*>(buffer);
    if (ok && write) {
        memcpy(raw + offset, bytes, count);
        ok = module->WriteNvramWords(first, words, buffer) != 0;
    } else if (ok) {
        memcpy(bytes, raw + offset, count);
    }
    // Reached on failure too, so the lock and idle mode are set again on each path past the
    // argument check.
    module->LockNvram(1);
    IdleModeOn();
    return ok ? uint8_t(words * 2) : 0;
}

void ScanController::ReadScanCounter() {
    uint16_t words[2] = {};
    module->LockNvram(0);
    module->ReadNvramWords(0, 2, words);
    // The low word comes first: words 1 and 2 give 0x00020001. The cast comes before the shift so
    // that the high word is shifted as unsigned.
    scanCounter = uint32_t(words[0]) | uint32_t(words[1]) << 16;
    module->LockNvram(1);
}

void ScanController::WriteScanCounter() {
    uint16_t words[2] = {uint16_t(scanCounter & 0xFFFF), uint16_t(scanCounter >> 16)};
    IdleModeOff();
    module->LockNvram(0);
    module->WriteNvramWords(0, 2, words);
    module->LockNvram(1);
    // In XPA mode idle mode is left off after the counter is written.
    if (!settings.XPA_Operation_Mode) IdleModeOn();
    module->SetScanActive(0);
    if (diagnosticSwitch) console::Print("\n Scan Counts = %i\n", int(scanCounter));
}

uint8_t PELAPI Pel_GetButtonState(uint16_t* state) {
    ScanController* c = g_controller;
    // The checked entry points share this pattern: no controller gives PEL_ERR_INTERNAL, a nonzero
    // RequireOpen result is passed on, and bad arguments go through Fail.
    if (!c) return PEL_ERR_INTERNAL;
    if (uint8_t r = c->RequireOpen()) return r;
    if (!state) return c->Fail(PEL_ERR_ARGUMENT);
    uint16_t code = c->module->GetButtonCode();
    *state = ButtonStateFromCode(c->modelIndex, code);
    return c->Succeed();
}

uint8_t PELAPI Pel_GetButtonPhase(uint16_t* phase) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    if (uint8_t r = c->RequireOpen()) return r;
    if (!phase) return c->Fail(PEL_ERR_ARGUMENT);
    *phase = ButtonPhaseFromBits(c->modelIndex, c->module->GetButtonBits());
    return c->Succeed();
}

uint8_t PELAPI Pel_GetLightState(uint8_t lamp, uint8_t* state) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    if (uint8_t r = c->RequireOpen()) return r;
    if (lamp > 1 || !state) return c->Fail(PEL_ERR_ARGUMENT);
    *state = c->module->GetLampState(lamp);
    return c->Succeed();
}

uint8_t PELAPI Pel_SetLightState(uint8_t lamp, uint8_t state) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    if (uint8_t r = c->RequireOpen()) return r;
    if (lamp > 1) return c->Fail(PEL_ERR_ARGUMENT);
    AsicModule* m = c->module;
    // Only the value 1 switches on; any other state switches off.
    const bool on = state == 1;
    // Follows the lamp number, not the state: switching lamp 1 off also selects XPA mode.
    c->settings.XPA_Operation_Mode = lamp == 1;
    if (c->idleMode) {
        m->SetIdleMode(0);
        c->idleMode = 0;
    }
    // Instant warm-up is dropped before a lamp is lit and for any change to lamp 1; the end of the
    // function turns it on again if the system record asks for it.
    if ((on || lamp == 1) && c->instantWarmup) {
        m->SetInstantWarmup(0);
        c->instantWarmup = 0;
    }
    uint8_t lit = m->GetLampState(lamp);
    if (on) {
        // The switch-off before a fresh start is a precaution: a lamp that is not selected yet
        // answers it with failure, and that must not keep the lamp from being switched on.
        if (!lit) m->SetLamp(lamp, 0);
        if (!m->SetLamp(lamp, 1)) return 1;
        // The lamp starts at the full PWM value and is set to its working code after the wait.
        if (!m->SetLampPwm(255)) return 1;
        c->BusyWait(30);
        uint8_t code;
        // A fixed code from the settings wins, then the accessory's code for lamp 1, then the
        // model's code for lamp 0. An accessory index out of range uses entry 0.
        if (c->settings.Fixed_Lamp_PWMCode) code = c->settings.Lamp_PWM_Code_Setting;
        else if (lamp == 1)
            code = kAccessoryDefaults[c->accessoryIndex < kAccessoryCount ? c->accessoryIndex : 0].lumenCode;
        else code = ModelRowOf(c->modelIndex).lumenCode;
        if (!m->SetLampPwm(code)) return 1;
        // Code 0 needs no settling time, so the wait is skipped.
        if (code) c->BusyWait(30);
    } else {
        if (!m->SetLamp(lamp, 0)) return 1;
    }
    if (!c->instantWarmup && c->Record().instantWarmup) {
        m->SetInstantWarmup(1);
        c->instantWarmup = 1;
    }
    c->IdleModeOn();
    return c->Succeed();
}

uint8_t PELAPI Pel_SetBulbState(uint8_t type, uint8_t state) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    if (uint8_t r = c->RequireOpen()) return r;
    if (type > 2) return c->Fail(PEL_ERR_ARGUMENT);
    // Any nonzero state counts as on.
    c->module->SetBulbState(type, state != 0);
    return c->Succeed();
}

uint8_t PELAPI Pel_SetLightTimer(uint16_t minutes) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    if (uint8_t r = c->RequireOpen()) return r;
    uint16_t stored = minutes;
    // 0 is kept as it is; other values are limited to 50, so 75 is stored as 50.
    if (stored) stored = stored < 1 ? 1 : (stored > 50 ? 50 : stored);
    c->settings.Lamp_AutoOff_Time = stored;
    // The timer is set to 0 before the new value is loaded, and either call failing ends the
    // function with 1.
    if (!c->module->SetLampTimer(0) || !c->module->SetLampTimer(stored)) return 1;
    return c->Succeed();
}

uint8_t PELAPI Pel_SetLampLumenCode(uint8_t code) {
    ScanController* c = g_controller;
    if (!c) return 1;
    // This entry point returns plain 1 or 0 and does not go through RequireOpen, Fail or Succeed.
    if (!c->module->SetLampPwm(code)) return 1;
    if (code) c->BusyWait(30);
    return 0;
}

uint8_t PELAPI Pel_GetLampPreHeatState(uint8_t* state) {
    ScanController* c = g_controller;
    if (!c) return 0;
    if (state) *state = c->instantWarmup;
    // The state is also the return value, so 0 can mean either off or no controller.
    return c->instantWarmup;
}

uint8_t PELAPI Pel_GetLampWarmupStatus(uint8_t* value) {
    ScanController* c = g_controller;
    if (!c) return 0;
    float progress = c->warmupProgress + 0.5f;
    // Limited before the cast, because converting a float outside the target's range is undefined.
    // The added half rounds: 127.6 becomes 128.
    uint8_t v = progress <= 0.0f ? 0 : (progress >= 255.0f ? 255 : uint8_t(progress));
    if (value) *value = v;
    return v;
}

uint8_t PELAPI Pel_GetLampInstantWarmupState(uint8_t* state) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    if (uint8_t r = c->RequireOpen()) return r;
    if (!state) return c->Fail(PEL_ERR_ARGUMENT);
    uint8_t stored = 0;
    // stored stays 0 if the read fails.
    c->NvramBytes(kInstantWarmupByte, 1, &stored, false);
    *state = stored;
    uint8_t module = stored;  // a module that does not answer leaves it consistent
    c->module->GetInstantWarmup(&module);
    // A disagreement only raises a warning; the caller still gets the NVRAM value.
    if (module != stored) c->Warn(PEL_WARN_INSTANT_WARMUP);
    return c->Succeed();
}

uint8_t PELAPI Pel_SetLampInstantWarmupState(uint8_t state) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    if (uint8_t r = c->RequireOpen()) return r;
    // The state is kept in several places: this field, the system record, the NVRAM byte and the
    // module. All have to change together, or Pel_GetLampInstantWarmupState warns about a mismatch
    // between the last two.
    c->instantWarmup = state;
    SystemRecord& rec = c->Record();
    rec.instantWarmup = state;
    uint32_t sum = 0;
    // Summed after the flag is stored in the record, and before the block is written with its new
    // checksum.
    for (size_t i = 0; i < kSystemRecordBodyBytes; ++i) sum += c->recordBody[i];
    rec.checksum = sum;
    c->module->WriteSystemBlock(c->systemRecord);
    // Read-modify-write keeps the neighbouring byte of the same word.
    uint8_t byte = state;
    c->NvramBytes(kInstantWarmupByte, 1, &byte, true);
    c->module->SetInstantWarmup(state);
    return c->Succeed();
}

uint8_t PELAPI Pel_ReadNvram(uint8_t address, uint8_t count, uint8_t* bytes) {
    ScanController* c = g_controller;
    // The count returned covers whole words: one byte at address 112 returns 2.
    return c ? c->NvramBytes(address, count, bytes, false) : 0;
}

uint8_t PELAPI Pel_SaveNvram(uint8_t address, uint8_t count, uint8_t* bytes) {
    ScanController* c = g_controller;
    return c ? c->NvramBytes(address, count, bytes, true) : 0;
}

float PELAPI Pel_GetAspGainValue(uint16_t code) {
    ScanController* c = g_controller;
    // Without a controller the gain is a neutral 1.0.
    return c ? AfeGainValue(AfeIndexOf(*c), code) : 1.0f;
}

uint32_t PELAPI Pel_GetAspGainCode(float gain) {
    ScanController* c = g_controller;
    return c ? AfeGainCode(AfeIndexOf(*c), gain) : 0;
}

int PELAPI Pel_ShowCalibrationInfo(void) {
    ScanController* c = g_controller;
    if (!c) return 0;
    // Forces a terminator, so that a completely filled report still ends inside its buffer.
    c->reportText[kReportTextBytes - 1] = '\0';
    return c->messages.ShowDebugMessage("Pelcore Calibration Information", c->reportText);
}

uint8_t PELAPI Pel_SetScanThreadMethod(uint8_t method) {
    ScanController* c = g_controller;
    if (c) c->scanThreadMethod = method;
    // The method is stored as given, but the return value is reduced to 0 or 1.
    return method ? 1 : 0;
}

uint8_t PELAPI Pel_SetMonoScanChannel(uint8_t channel) {
    ScanController* c = g_controller;
    // Channels are red, green and blue; anything else means green.
    int32_t stored = channel <= 2 ? channel : 1;
    if (c) c->settings.Mono_Scan_Channel = stored;
    // Returns the channel in use, even when there is no controller to store it.
    return uint8_t(stored);
}

uint8_t PELAPI Pel_SetTargetWhiteCode(uint16_t red, uint16_t green, uint16_t blue) {
    ScanController* c = g_controller;
    if (!c) return 0;
    // Codes are scaled by 256: 235 is stored as 60160.0.
    c->settings.Target_White_Code[0] = float(red) * 256.0f;
    c->settings.Target_White_Code[1] = float(green) * 256.0f;
    c->settings.Target_White_Code[2] = float(blue) * 256.0f;
    c->setup.negativeFilm = 0;
    return 0;
}

uint8_t PELAPI Pel_SetFilmShutterGain(float red, float green, float blue) {
    ScanController* c = g_controller;
    if (!c) return 0;
    c->settings.Film_Shutter_Gain[0] = red;
    c->settings.Film_Shutter_Gain[1] = green;
    c->settings.Film_Shutter_Gain[2] = blue;
    // The gains are always stored, but come into force here only in XPA mode. The return value is
    // that mode, not an error code.
    if (c->settings.XPA_Operation_Mode) c->shutterGainsInForce = 1;
    return c->settings.XPA_Operation_Mode;
}
