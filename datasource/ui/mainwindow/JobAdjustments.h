// The per-job adjustment values of the window, module-wide, indexed by job 0 to 7 and channel
// (0 RGB, 1 red, 2 green, 3 blue). The main dialog resets them, the adjustment pages write them for
// their target jobs, and the data source core reads the threshold and the hue, saturation and
// brightness of a job when it prepares and finishes that job's scan.
#pragma once
#include <stdint.h>

constexpr int kJobSlots = 8;
constexpr int kJobChannels = 4;

extern int32_t g_JobBrightness[kJobSlots][kJobChannels];
extern int32_t g_JobContrast[kJobSlots][kJobChannels];
extern float g_JobGamma[kJobSlots][kJobChannels];
extern int32_t g_JobOutputBlack[kJobSlots][kJobChannels];
extern int32_t g_JobOutputWhite[kJobSlots][kJobChannels];
extern int32_t g_JobInputBlack[kJobSlots][kJobChannels];
extern int32_t g_JobInputWhite[kJobSlots][kJobChannels];
extern int32_t g_JobLevelMiddle[kJobSlots][kJobChannels];
extern int32_t g_JobHue[kJobSlots][kJobChannels];
extern int32_t g_JobHsbBrightness[kJobSlots][kJobChannels];
extern int32_t g_JobSaturation[kJobSlots][kJobChannels];
extern int32_t g_JobThreshold[kJobSlots];

// Every job and channel back to neutral: gamma 1.0 (2.2 on the RGB channel), brightness and
// contrast 0, levels 0..255, hue and saturation 0, HSB brightness 128, threshold 128. The values
// the module starts with.
void ResetJobAdjustments();
// The same for job j only, with the RGB channel's gamma given (1.0 for a positive film).
void ResetJobAdjustment(int j, float rgbGamma);
// Job j's channel values only (its threshold stays).
void ResetJobChannels(int j, float rgbGamma);
