// The tone chains that turn a job's adjustments into tone tables: the scan's per-job tables and
// the preview's adjustment both run them. Window-free.
#pragma once
#include <cstdint>

#include "ImageProcessor.h"

// One job's adjustment values per channel (0 RGB, 1 red, 2 green, 3 blue); neutral when made.
struct ToneValues {
    float gamma[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t brightness[4] = {0, 0, 0, 0};
    int32_t contrast[4] = {0, 0, 0, 0};
    int32_t inputBlack[4] = {0, 0, 0, 0};
    int32_t inputWhite[4] = {255, 255, 255, 255};
    int32_t outputBlack[4] = {0, 0, 0, 0};
    int32_t outputWhite[4] = {255, 255, 255, 255};
};

enum class ToneKind { None, Grey, Colour };

// Colour-mode index: 0 black-and-white, 1 and 2 grey, 3 and 4 colour; in the 8-bit host mode
// 0 black-and-white, 1 grey, 2 colour. Anything else gets no tables.
ToneKind ToneKindOf(int mode, bool hostMode8);

// Gamma, brightness and, with a reference image, auto range (when asked) and contrast on red,
// green and blue: each value of channel 0 on all three tables, then channel 1 on red, 2 on green,
// 3 on blue. The reference must have the tables' sample depth (else contrast leaves them).
void ColourToneFront(CImageProcessor& p, const ToneValues& v, CLookupTable* const rgb[3],
                     const CScanImage* reference, bool autoAdjust);
// Input black, input white, output black, output white in the same six steps each.
void ColourToneLevels(CImageProcessor& p, const ToneValues& v, CLookupTable* const rgb[3]);
// The grey forms: channel 0's values on one table; auto range on the luma.
void GreyToneFront(CImageProcessor& p, const ToneValues& v, CLookupTable* table, const CScanImage* reference,
                   bool autoAdjust);
void GreyToneLevels(CImageProcessor& p, const ToneValues& v, CLookupTable* table);

// What the scan's tone builder knows of the window.
struct ToneContext {
    bool film = false;
    bool negative = false;  // film mode with a negative film
    bool hostMode8 = false;
    const CScanImage* reference = nullptr;  // the unadjusted preview, or null without one
};

struct ToneJob {
    ToneValues values;
    bool autoAdjust = false;
    int mode = 0;  // colour-mode index
    int bits = 8;  // bits per pixel of the job
};

// Index of the four tables of a job.
enum { kToneRed = 0, kToneGreen = 1, kToneBlue = 2, kToneMaster = 3 };

// A job's tone tables (gamma, brightness, auto range, contrast, levels) into tables: the master
// for a grey job, red, green and blue for a colour job, each made afresh at the job's depth (16
// bits for a negative film); nothing for black-and-white.
ToneKind BuildToneTables(const ToneContext& context, const ToneJob& job, CLookupTable tables[4]);

// A job's curve tables from its four curves (RGB, red, green, blue; entry i's low byte is the
// value): the master for a grey job, master, red, green and blue for a colour job; 8-bit tables,
// widened for 16- and 48-bit jobs.
ToneKind BuildCurveTables(int mode, int bits, bool hostMode8, const int32_t curves[4][256], CLookupTable tables[4]);
