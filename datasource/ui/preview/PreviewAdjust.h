// The preview's adjustment chain as a function of the image and the adjustment values: the tone
// tables of the pages on the working image, the curves after them, and the page refresh's order by
// colour mode (tone, mode step, hue/saturation/brightness, sharpening). Window-free; the main
// dialog gathers the values from its pages and supplies colour matching.
#pragma once
#include <cstdint>
#include <functional>

#include "ToneTables.h"

struct PreviewAdjustment {
    PreviewAdjustment();
    ToneValues tone;
    int32_t curves[4][256];  // RGB, red, green, blue; identity when made
    bool autoAdjust = false;
    // The HSB page's RGB channel: hue, saturation, brightness (128 = no change).
    int hue = 0;
    int saturation = 0;
    int hsbBrightness = 128;
    int threshold = 128;
    int sharpness = 0;  // 0 none, 1 sharpen, 2 (and above) sharpen more
};

// Colour matching where the chain runs it (before the tone tables); may be empty.
using PreviewMatch = std::function<void(CScanImage*)>;

// The colour chain on an RGB image of 8 or 16 bits per sample: match, red, green and blue tables
// (gamma, brightness, with an original image auto range and contrast, levels) applied to samples
// 0, 1, 2, then the composite curve on all three and each colour's curve on its sample. The
// original (the unadjusted preview, or null without one) must have the image's depth.
int AdjustColorPreview(CScanImage* image, const PreviewAdjustment& a, const CScanImage* original,
                       const PreviewMatch& match);
// The grey chain on the same image: one table of channel 0's values on all three samples, then
// the composite curve on all three.
int AdjustGrayPreview(CScanImage* image, const PreviewAdjustment& a, const CScanImage* original,
                      const PreviewMatch& match);

// A byte copy of the samples of from into to (as many bytes as both hold): the working preview
// from its original. False when either has no samples.
bool CopyImageSamples(CScanImage* to, const CScanImage* from);

// Sharpening by choice (0 nothing, 1 sharpen, 2 and above sharpen more); false when the filter
// failed (the image keeps what was done before).
bool SharpenPreview(CScanImage* image, int choice);

// What the page refresh does with the working image (already a copy of the original with the film
// tables applied) for colour mode m (0 black-and-white, 1/2 grey, 3/4 colour; 8-bit host mode
// 0, 1 grey, 2 colour); primary: the Primary mode (HSB only). False when sharpening failed.
bool RenderPagePreview(CScanImage* work, const PreviewAdjustment& a, const CScanImage* original, int mode,
                       bool hostMode8, bool primary, const PreviewMatch& match);
