// The project key HKEY_LOCAL_MACHINE\SOFTWARE\Pelcore\ and the exports that use it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ModelTables.h"
#include "PelcoreApi.h"
#include "ScanController.h"

namespace {

// Writes, reads and applies the project settings kept as text in the registry.
// WriteProjectDefaults creates the key and its five subkeys from the tables below; ReadProjectRoot
// resolves the target model, and ReadProjectSettings parses the values into the controller's
// settings. Pel_SelectDevice drives the writing, while Pel_GetDeviceList and the open sequence do
// the reading. Value names have to be the same on both sides, since a value not found silently
// keeps the present setting.
const char kRoot[] = "SOFTWARE\\Pelcore\\";
const char kVersion[] = "PL-3.12.20X";
// The position is the subkey's number throughout: TextValue::subkey and the first argument of
// number and triple index this order, so new names belong at the end.
const char* const kSubkeys[5] = {"Control Set", "Parameter", "Mechanism", "OpticElect", "Test ToolKit"};

// One on/off value: its registry name, the default written, and the setting it fills. The same row
// serves writing and reading, so a new flag needs just a row and the new count in the assertion.
struct FlagValue {
    const char* name;
    uint8_t written;
    // A null pointer marks the one value that has no field of its own and is stored inverted.
    uint8_t PelSettings::*field;
};

const FlagValue kControlSet[] = {
    {"Scan_Quality_Speed", 1, &PelSettings::Scan_Quality_Speed},
    {"Scan_Bound_Default", 1, &PelSettings::Scan_Bound_Default},
    {"Scan_Timer_Dynamic", 1, &PelSettings::Scan_Timer_Dynamic},
    {"Scan_Light_TurnOff", 0, &PelSettings::Scan_Light_TurnOff},
    {"Scan_Motor_ShutOff", 0, &PelSettings::Scan_Motor_ShutOff},
    {"Scan_Slide_ShutOff", 0, &PelSettings::Scan_Slide_ShutOff},
    {"Scan_Motor_Reverse", 0, &PelSettings::Scan_Motor_Reverse},
    {"Lamp_AutoOff_Quick", 0, &PelSettings::Lamp_AutoOff_Quick},
    {"Calibration_Enable", 1, &PelSettings::Calibration_Enable},
    {"Calibration_Always", 0, &PelSettings::Calibration_Always},
    {"ASP_Adjust_Disable", 0, &PelSettings::ASP_Adjust_Disable},
    {"ASP_Finetune_Quick", 1, &PelSettings::ASP_Finetune_Quick},
    {"Shading_Treat_None", 0, &PelSettings::Shading_Treat_None},
    {"Shading_Treat_Soft", 0, &PelSettings::Shading_Treat_Soft},
    {"Gamma_Correct_None", 0, &PelSettings::Gamma_Correct_None},
    {"Gamma_Correct_Soft", 0, &PelSettings::Gamma_Correct_Soft},
    {"Gamma_Correct_True", 0, &PelSettings::Gamma_Correct_True},
    {"Check_Hardware_IDs", 1, &PelSettings::Check_Hardware_IDs},
    {"Check_Light_Status", 1, &PelSettings::Check_Light_Status},
    {"DAC_Adjust_LightOn", 1, &PelSettings::DAC_Adjust_LightOn},
    {"Lock_Detect_Always", 0, &PelSettings::Lock_Detect_Always},
    {"Bound_Check_Always", 0, &PelSettings::Bound_Check_Always},
    {"Auto_GoHome_Enable", 0, &PelSettings::Auto_GoHome_Enable},
    {"Safe_GoHome_Enable", 0, &PelSettings::Safe_GoHome_Enable},
    {"Motor_Curve_Enable", 1, &PelSettings::Motor_Curve_Enable},
    {"Motor_Rover_Enable", 1, &PelSettings::Motor_Rover_Enable},
    {"Fixed_Lamp_PWMCode", 0, &PelSettings::Fixed_Lamp_PWMCode},
    {"Fixed_AFE_Clamping", 0, &PelSettings::Fixed_AFE_Clamping},
    {"Fixed_AFE_GainCode", 0, &PelSettings::Fixed_AFE_GainCode},
    {"Hyper_Gain_Disable", 0, &PelSettings::Hyper_Gain_Disable},
    {"Quick_Move_Disable", 0, &PelSettings::Quick_Move_Disable},
    {"Image_Fuzzy_Smooth", 0, &PelSettings::Image_Fuzzy_Smooth},
    {"Image_Mask_Stagger", 1, &PelSettings::Image_Mask_Stagger},
    {"Film_Output_Invert", 1, &PelSettings::Film_Output_Invert},
    {"Recover_Sensor_Gap", 1, &PelSettings::Recover_Sensor_Gap},
    {"Dummy_Line_Default", 1, &PelSettings::Dummy_Line_Default},
    {"Open_Exposure_Time", 0, &PelSettings::Open_Exposure_Time},
    {"Show_Progress_Time", 0, &PelSettings::Show_Progress_Time},
    {"XPA_Operation_Mode", 0, &PelSettings::XPA_Operation_Mode},
    {"XPA_Detect_Disable", 0, nullptr},  // stored inverted as accessoryDetection
    {"XPA_ScanBound_Zero", 0, &PelSettings::XPA_ScanBound_Zero},
};
static_assert(sizeof(kControlSet) / sizeof(kControlSet[0]) == 41);

// One default text in a numbered subkey. The number comes first and the unit after it, because the
// reader stops at the first character that is no longer part of a number: "30 (minute)" reads as
// 30.
struct TextValue {
    int subkey;
    const char* name;
    const char* written;
};
// Used for writing only. ReadProjectSettings asks for these values by name, so a new row also
// needs a matching read there.
const TextValue kTexts[] = {
    {1, "Lamp_WarmUp_Delta", "0  (%)"},
    {1, "Lamp_WarmUp_Level", "0  (8-bit)"},
    {1, "Lamp_WarmUp_Timer", "0  (second)"},
    {1, "Lamp_AutoOff_Time", "30 (minute)"},
    {1, "Scan_Timing_Speed", "0  (0-128)"},
    {1, "Dummy_Scan_Cycles", "0  (0-255)"},
    {1, "Profile_ScanLines", "0  (0-255)"},
    {1, "Mono_Scan_Channel", "1  (R:0/G:1/B:2)"},
    {1, "Gamma_Curve_Index", "1, 1, 1  (R,G,B)"},
    {1, "Target_White_Code", "0, 0, 0  (R,G,B)"},
    {1, "Film_Shutter_Gain", "0, 0, 0  (R,G,B)"},
    {2, "Motor_FStep_Resolution", "0  (dpi)"},
    {2, "Slide_FStep_Resolution", "0  (dpi)"},
    {2, "Scan_Window_Full_Width", "0  (milli-meter)"},
    {2, "Scan_Window_Full_Lenth", "0  (milli-meter)"},
    {2, "Scan_Edge_Start_Pixels", "0  (pixel)"},
    {2, "Scan_Edge_Start_FSteps", "0  (full-step)"},
    {2, "Template_Scan_Location", "0.0  (milli-meter)"},
    {2, "ReferMark_EdgeX_Offset", "0.0  (milli-meter)"},
    {2, "ReferMark_EdgeY_Offset", "0.0  (milli-meter)"},
    {3, "Lamp_PWM_Code_Setting", "0  (0-FFh)"},
    {3, "AFE_Gain_Code_Setting", "0, 0, 0  (R,G,B)"},
    {4, "MotorTest_RunIn_Length", "10.0  (inch)"},
    {4, "MotorTest_Steper_Phase", "0  (1:full/2:half/4:quarter)"},
    {4, "CalibraTest_Resolution", "50  (dpi)"},
    {4, "LoopTest_Interval_Time", "0  (second)"},
    {4, "Pause_Scan_Break_Lines", "0  (lines)"},
};

// The served model's exposure row (milliseconds) for the 14 resolution slots.
const float kServedExposure[kResolutionSlotCount] = {5.76f, 0.00f, 4.25f, 4.80f, 6.00f, 4.25f, 7.00f,
                                                     8.50f, 0.00f, 8.50f, 0.00f, 0.00f, 0.00f, 0.00f};

// Stores a fixed 32-byte field: text beyond 31 characters is cut and the rest is zero, so a
// terminator is stored with it.
void SetField(HKEY key, const char* name, const char* text) {
    char field[32] = {};
    snprintf(field, sizeof field, "%s", text);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(field), sizeof field);
}

// Reads a REG_SZ value into a NUL-terminated buffer, cut to the buffer; false when missing or of
// another type (the registry does not guarantee a terminator).
bool ReadText(HKEY key, const char* name, char* out, DWORD size) {
    // Callers that ignore the result still get an empty string for a missing value.
    out[0] = '\0';
    char data[256];
    // The size goes in as the room available and comes back as the bytes stored; a value over 256
    // bytes makes the query fail and counts as missing.
    DWORD type = 0, bytes = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // Leaves room for the terminator: 12 stored bytes into a 12-byte buffer copy 11 and end with
    // the zero set below.
    DWORD n = bytes < size - 1 ? bytes : size - 1;
    memcpy(out, data, n);
    out[n] = '\0';
    return true;
}

}  // namespace

// Creates whatever is missing and overwrites every value it lists, including those a user has
// edited. Writing under HKEY_LOCAL_MACHINE normally needs administrator rights; without the root
// key nothing is written.
void ScanController::WriteProjectDefaults() {
    HKEY root = nullptr;
    DWORD disposition = 0;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRoot, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &root,
                    &disposition);
    if (!root) return;
    RegSetValueExA(root, "Pelcore_Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(kVersion), sizeof kVersion);
    char target[kModelNameBytes] = {};
    // A target outside the table is stored under the name of kModelNone, which ReadProjectRoot
    // maps back to "no model".
    memcpy(target, kModelNames[targetModel < kModelTableEntries ? targetModel : kModelNone], kModelNameBytes);
    RegSetValueExA(root, "Target_Model_ID", 0, REG_SZ, reinterpret_cast<const BYTE*>(target), sizeof target);

    // Handles start as null, so a subkey that could not be created is skipped and the others are
    // still filled.
    HKEY sub[5] = {};
    for (int i = 0; i < 5; ++i)
        RegCreateKeyExA(root, kSubkeys[i], 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &sub[i],
                        &disposition);
    if (sub[0])
        for (const auto& f : kControlSet) SetField(sub[0], f.name, f.written ? "1" : "0");
    for (const auto& t : kTexts)
        if (sub[t.subkey]) SetField(sub[t.subkey], t.name, t.written);
    if (sub[3]) {
        for (int i = 0; i < kResolutionSlotCount; ++i) {
            char name[32], text[32];
            // The resolution is padded to four digits, so 75 gives ExposureTime_0075_dpi.
            // ReadProjectSettings builds the name with the same format, and the two must stay
            // alike.
            snprintf(name, sizeof name, "ExposureTime_%04i_dpi", int(kResolutionSlots[i]));
            // Model 8 gets its own exposure row; other targets get 0.00 for all slots.
            float ms = targetModel == 8 ? kServedExposure[i] : 0.0f;
            snprintf(text, sizeof text, "%5.2f (milli-second)", double(ms));
            SetField(sub[3], name, text);
        }
    }
    for (HKEY k : sub)
        if (k) RegCloseKey(k);
    RegCloseKey(root);
}

// Returns 1 only when the root key cannot be opened. A different version merely warns, and an
// unknown model name sets kModelNone and still returns 0, so callers must check targetModel
// themselves.
uint8_t ScanController::ReadProjectRoot() {
    HKEY root = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRoot, 0, KEY_READ, &root) != ERROR_SUCCESS) {
        Fail(PEL_ERR_PROJECT_REGISTRY);
        return 1;
    }
    // Exactly the 11 characters of kVersion and the terminator. A longer version constant needs a
    // larger buffer, or the comparison below would see a cut text.
    char version[12] = "";
    char name[kModelNameBytes] = "";
    ReadText(root, "Pelcore_Version", version, sizeof version);
    ReadText(root, "Target_Model_ID", name, sizeof name);
    RegCloseKey(root);
    if (!strstr(version, kVersion)) Warn(PEL_WARN_REGISTRY_VERSION);

    uint8_t found = kModelNone;
    for (uint8_t i = 0; i < kModelTableEntries; ++i)
        if (strncmp(name, kModelNames[i], kModelNameBytes) == 0) {
            found = i;
            break;
        }
    targetModel = found;
    // The device's own model stays while it is open.
    if (!opened) {
        modelIndex = found;
        // Copies the full width; the zeros from the initialiser fill what follows a short name.
        memcpy(modelName, name, kModelNameBytes);
    }
    return 0;
}

// Overlays the registry's values on the present settings. A missing root key changes nothing, and
// a missing subkey leaves just its own group alone.
void ScanController::ReadProjectSettings() {
    HKEY sub[5] = {};
    HKEY root = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRoot, 0, KEY_READ, &root) != ERROR_SUCCESS) return;
    // A failed open is set to null explicitly, because the readers below and the closing loop test
    // for it.
    for (int i = 0; i < 5; ++i)
        if (RegOpenKeyExA(root, kSubkeys[i], 0, KEY_READ, &sub[i]) != ERROR_SUCCESS) sub[i] = nullptr;
    RegCloseKey(root);

    // Room for a full 32-byte field as SetField writes it, plus a terminator.
    char text[33];
    // A value that is missing or does not begin with a number keeps the setting as it is.
    auto number = [&](int k, const char* name, double* out) {
        if (!sub[k] || !ReadText(sub[k], name, text, sizeof text)) return false;
        char* end = nullptr;
        double v = strtod(text, &end);
        // strtod did not move, so the text has no leading number; this keeps such a text from
        // being taken as 0.
        if (end == text) return false;
        *out = v;
        return true;
    };
    auto triple = [&](int k, const char* name, float out[3], float scale) {
        // Parsed into a local first, so a text with fewer than three numbers leaves all three
        // settings untouched.
        float v[3];
        if (!sub[k] || !ReadText(sub[k], name, text, sizeof text)) return;
        if (sscanf(text, "%f,%f,%f", &v[0], &v[1], &v[2]) != 3) return;
        for (int i = 0; i < 3; ++i) out[i] = v[i] * scale;
    };
    PelSettings& s = settings;
    double v = 0;
    for (const auto& f : kControlSet) {
        if (!number(0, f.name, &v)) continue;
        // The fraction is dropped before the flag is set, so 0.5 reads as off.
        uint8_t flag = uint8_t(int(v));
        if (f.field) s.*(f.field) = flag;
        else s.accessoryDetection = flag ? 0 : 1;
    }
    // Raw lines carry no tone tables; library shading brings library tone tables.
    if (s.Shading_Treat_None) s.Gamma_Correct_None = 1;
    if (s.Shading_Treat_Soft) s.Gamma_Correct_Soft = 1;
    if (number(1, "Lamp_WarmUp_Delta", &v)) s.Lamp_WarmUp_Delta = v;
    if (number(1, "Lamp_WarmUp_Level", &v)) s.Lamp_WarmUp_Level = float(v);
    // The registry holds seconds and the setting milliseconds: 30 becomes 30000.
    if (number(1, "Lamp_WarmUp_Timer", &v)) s.Lamp_WarmUp_Timer = int32_t(v) * 1000;
    if (number(1, "Lamp_AutoOff_Time", &v)) s.Lamp_AutoOff_Time = uint16_t(int(v));
    if (number(1, "Scan_Timing_Speed", &v)) s.Scan_Timing_Speed = uint8_t(int(v));
    if (number(1, "Dummy_Scan_Cycles", &v)) s.Dummy_Scan_Cycles = uint8_t(int(v));
    if (number(1, "Profile_ScanLines", &v)) s.Profile_ScanLines = uint8_t(int(v));
    // Only 0 to 2 name a channel; a value such as 3 falls back to 1, the default that is also
    // written.
    if (number(1, "Mono_Scan_Channel", &v)) s.Mono_Scan_Channel = (v >= 0 && v <= 2) ? int32_t(v) : 1;
    triple(1, "Gamma_Curve_Index", s.Gamma_Curve_Index, 1.0f);
    // Scaled by 256 on reading, so a registry value of 240 becomes 61440.
    triple(1, "Target_White_Code", s.Target_White_Code, 256.0f);
    triple(1, "Film_Shutter_Gain", s.Film_Shutter_Gain, 1.0f);
    if (number(2, "Motor_FStep_Resolution", &v)) s.Motor_FStep_Resolution = uint16_t(int(v));
    if (number(2, "Slide_FStep_Resolution", &v)) s.Slide_FStep_Resolution = uint16_t(int(v));
    if (number(2, "Scan_Window_Full_Width", &v)) s.Scan_Window_Full_Width = float(v);
    if (number(2, "Scan_Window_Full_Lenth", &v)) s.Scan_Window_Full_Lenth = float(v);
    if (number(2, "Scan_Edge_Start_Pixels", &v)) s.Scan_Edge_Start_Pixels = uint16_t(int(v));
    if (number(2, "Scan_Edge_Start_FSteps", &v)) s.Scan_Edge_Start_FSteps = uint16_t(int(v));
    if (number(2, "Template_Scan_Location", &v)) s.Template_Scan_Location = float(v);
    if (number(2, "ReferMark_EdgeX_Offset", &v)) s.ReferMark_EdgeX_Offset = float(v);
    if (number(2, "ReferMark_EdgeY_Offset", &v)) s.ReferMark_EdgeY_Offset = float(v);
    if (sub[3] && ReadText(sub[3], "Lamp_PWM_Code_Setting", text, sizeof text)) {
        // Read as hexadecimal, unlike the other numbers: "80" means 128, which strtod would take
        // as 80.
        unsigned code = 0;
        if (sscanf(text, "%x", &code) == 1) s.Lamp_PWM_Code_Setting = uint8_t(code);
    }
    if (sub[3] && ReadText(sub[3], "AFE_Gain_Code_Setting", text, sizeof text)) {
        int g[3];
        // The %i format follows C notation, so 0x10 is 16 and a leading zero means octal: 010 is
        // 8. All three codes must parse, or none is taken.
        if (sscanf(text, "%i,%i,%i", &g[0], &g[1], &g[2]) == 3)
            for (int i = 0; i < 3; ++i) s.AFE_Gain_Code_Setting[i] = uint8_t(g[i]);
    }
    for (int i = 0; i < kResolutionSlotCount; ++i) {
        char name[32];
        snprintf(name, sizeof name, "ExposureTime_%04i_dpi", int(kResolutionSlots[i]));
        if (number(3, name, &v)) s.ExposureTime[i] = float(v);
    }
    if (number(4, "MotorTest_RunIn_Length", &v)) s.MotorTest_RunIn_Length = float(v);
    // Zero selects 2, and since the test is made after the fraction is dropped, 0.5 does as well.
    if (number(4, "MotorTest_Steper_Phase", &v)) s.MotorTest_Steper_Phase = int(v) == 0 ? 2 : int32_t(v);
    if (number(4, "CalibraTest_Resolution", &v)) s.CalibraTest_Resolution = uint16_t(int(v));
    if (number(4, "LoopTest_Interval_Time", &v)) s.LoopTest_Interval_Time = int32_t(v) * 1000;
    if (number(4, "Pause_Scan_Break_Lines", &v)) s.Pause_Scan_Break_Lines = uint16_t(int(v));
    for (HKEY k : sub)
        if (k) RegCloseKey(k);
}

uint8_t ScanController::LoadAsicModule() {
    // Only the built-in module is used; loading a module file is left out of this build.
    return settings.builtinModule && module ? 0 : 1;
}

void ScanController::UnloadAsicModule() {}

// Fills all four outputs even when the registry key is missing, with targetModel as it was, so the
// caller can still offer the list; the result then tells of the missing key. While the device is
// closed, the registry read also renews modelIndex and modelName.
uint8_t PELAPI Pel_GetDeviceList(uint8_t* count, uint8_t* nameWidth, uint8_t* currentModel, const char** names) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    if (!count || !nameWidth || !currentModel || !names) return c->Fail(PEL_ERR_ARGUMENT);
    uint8_t missing = c->ReadProjectRoot();
    *count = kModelCount;
    *nameWidth = kModelNameBytes;
    *currentModel = c->targetModel;
    *names = kModelNames[0];
    return missing ? uint8_t(PEL_ERR_PROJECT_REGISTRY) : c->Succeed();
}

// Changes the target model and stores it. modelIndex is left alone here and follows at the next
// ReadProjectRoot made while the device is closed.
uint8_t PELAPI Pel_SelectDevice(uint8_t model) {
    ScanController* c = g_controller;
    if (!c) return PEL_ERR_INTERNAL;
    // Bounded by kModelCount, the count given to callers, and checked before anything is changed
    // or written.
    if (model >= kModelCount) return c->Fail(PEL_ERR_MODEL_UNSUPPORTED);
    c->targetModel = model;
    c->WriteProjectDefaults();
    return c->Succeed();
}
