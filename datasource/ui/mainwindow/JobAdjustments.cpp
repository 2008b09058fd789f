/*
 * Holds the adjustment tables shared by the whole module, one row per scan job, and puts them back
 * to neutral. The three reset functions are nested: all jobs, one job with its threshold, one
 * job's channels.
 */
#include "JobAdjustments.h"

// Constant-initialised to the reset values, so that they hold before any code of the module runs.
#define Z58_CHANNELS(a, b) {a, b, b, b}
// The first argument goes to channel 0, the second to channels 1 to 3, alike for all eight jobs:
// (2.2f, 1.0f) gives each job {2.2, 1.0, 1.0, 1.0}.
#define Z58_JOBS(a, b)                                                                                  \
    {Z58_CHANNELS(a, b), Z58_CHANNELS(a, b), Z58_CHANNELS(a, b), Z58_CHANNELS(a, b), Z58_CHANNELS(a, b), \
     Z58_CHANNELS(a, b), Z58_CHANNELS(a, b), Z58_CHANNELS(a, b)}

int32_t g_JobBrightness[kJobSlots][kJobChannels] = Z58_JOBS(0, 0);
int32_t g_JobContrast[kJobSlots][kJobChannels] = Z58_JOBS(0, 0);
float g_JobGamma[kJobSlots][kJobChannels] = Z58_JOBS(2.2f, 1.0f);
int32_t g_JobOutputBlack[kJobSlots][kJobChannels] = Z58_JOBS(0, 0);
int32_t g_JobOutputWhite[kJobSlots][kJobChannels] = Z58_JOBS(255, 255);
int32_t g_JobInputBlack[kJobSlots][kJobChannels] = Z58_JOBS(0, 0);
int32_t g_JobInputWhite[kJobSlots][kJobChannels] = Z58_JOBS(255, 255);
int32_t g_JobLevelMiddle[kJobSlots][kJobChannels] = Z58_JOBS(128, 128);
int32_t g_JobHue[kJobSlots][kJobChannels] = Z58_JOBS(0, 0);
int32_t g_JobHsbBrightness[kJobSlots][kJobChannels] = Z58_JOBS(128, 128);
int32_t g_JobSaturation[kJobSlots][kJobChannels] = Z58_JOBS(0, 0);
int32_t g_JobThreshold[kJobSlots] = {128, 128, 128, 128, 128, 128, 128, 128};

#undef Z58_JOBS
#undef Z58_CHANNELS

// A job number outside 0 to 7 is ignored, so nothing is written past the tables.
void ResetJobChannels(int j, float rgbGamma) {
    if (j < 0 || j >= kJobSlots) return;
    for (int c = 0; c < kJobChannels; ++c) {
        g_JobGamma[j][c] = 1.0f;
        g_JobBrightness[j][c] = 0;
        g_JobContrast[j][c] = 0;
        g_JobInputBlack[j][c] = 0;
        g_JobOutputBlack[j][c] = 0;
        g_JobInputWhite[j][c] = 255;
        g_JobOutputWhite[j][c] = 255;
        g_JobHue[j][c] = 0;
        g_JobSaturation[j][c] = 0;
        g_JobHsbBrightness[j][c] = 128;
    }
    // Must follow the loop, which has just set channel 0 to 1.0 as well.
    g_JobGamma[j][0] = rgbGamma;
}

void ResetJobAdjustment(int j, float rgbGamma) {
    if (j < 0 || j >= kJobSlots) return;
    ResetJobChannels(j, rgbGamma);
    g_JobThreshold[j] = 128;
}

void ResetJobAdjustments() {
    for (int j = 0; j < kJobSlots; ++j) ResetJobAdjustment(j, 2.2f);
}
