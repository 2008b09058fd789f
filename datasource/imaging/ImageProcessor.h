// The stateless set of image operations: tone tables, colour and channel operations, filters,
// geometry and scaling, histograms and automatic levels. Image operations change the image in place
// and return 1, or 0 when they refuse its depth or a parameter (a refused call changes nothing).
// Table operations take the table last and transform the entries it already holds, so successive
// operations compose in call order. Levels are given on the 8-bit scale (x256 for 16-bit tables).
#pragma once
#include <cstddef>
#include <cstdint>

#include "LookupTable.h"
#include "ScanImage.h"

// Target size of a resampling.
struct ScaleFactors {
    int32_t method;  // always 1 (bicubic)
    int32_t width;
    int32_t height;
    int32_t reserved;
    double xPercent;
    double yPercent;
};

static_assert(offsetof(ScaleFactors, reserved) == 12 && offsetof(ScaleFactors, xPercent) == 16 &&
                  offsetof(ScaleFactors, yPercent) == 24 && sizeof(ScaleFactors) == 32,
              "scale-factor record layout");

// Histogram of an image, allocated by the caller (about 1 MB: keep it on the heap).
struct HistogramRecord {
    int32_t pixelCount;
    int32_t bins8[256][4];
    int32_t bins16[65536][4];
};

static_assert(sizeof(HistogramRecord) == 4 + 256 * 16 + 65536 * 16, "histogram record layout");

// AGFunc's parameters: the automatic correction of a film frame.
struct AGFuncParams {
    uint32_t mode;        // low byte: 0 identity tables and gains 1.5, 1 film correction, else identity and 1.0
    CScanImage* image;    // three channels, 16 bits per channel
    RECT region;          // the frame in image pixels
    float* gains;         // out: three gains
    CLookupTable* red;    // out: 16-bit tone tables
    CLookupTable* green;
    CLookupTable* blue;
    int32_t apply;        // nonzero: apply the finished tables to the image
};

// Where the image engine reports a message to the user (text, caption). The data source sets its
// message-box routine here; without one the message is dropped.
using ImagingMessageHandler = void (*)(const char* text, const char* caption);
void SetImagingMessageHandler(ImagingMessageHandler handler);

class CImageProcessor {
public:
    CImageProcessor();
    virtual ~CImageProcessor() = default;

    // The shared normalisation tables: entry i = i/255 and i/65535, filled once as running sums.
    static const double* Norm8();
    static const double* Norm16();

    // ---- tone tables ----
    int LutBrightness(int offset, CLookupTable* table);
    int LutContrast(const CScanImage* image, int level, CLookupTable* table);
    int LutGamma(float gamma, CLookupTable* table);
    int LutInputBlack(int black, CLookupTable* table);
    int LutInputWhite(int white, CLookupTable* table);
    int LutOutputBlack(int black, CLookupTable* table);
    int LutOutputWhite(int white, CLookupTable* table);
    int StretchLut(int low, int high, CLookupTable* table);
    void ScaleLut(CLookupTable* table, float gain);
    int InvertLut(CLookupTable* table);
    int BuildContrastLut(int level, CLookupTable* table);
    void ComposeLut16(const CLookupTable* first, const CLookupTable* second, CLookupTable* out);
    void Lut16To8(CLookupTable* out8, const CLookupTable* src16);
    void Lut8To16(const CLookupTable* src8, CLookupTable* out16);
    void LutFromQuads(CLookupTable* table, const uint32_t* src256);
    int ApplyLutToChannel(CScanImage* image, int sample, const CLookupTable* table);
    // The three ApplyLutToChannel calls of a colour image (red table to sample 0, green to 1, blue
    // to 2) in one pass; the same results and the same refusals.
    int ApplyLutRgb(CScanImage* image, const CLookupTable* red, const CLookupTable* green, const CLookupTable* blue);
    int ApplyLutGray(CScanImage* image, const CLookupTable* table);

    // ---- colour and channel operations ----
    static void RgbToHsl8(BYTE r, BYTE g, BYTE b, double& h, double& s, double& l);
    static void RgbToHsl16(WORD r, WORD g, WORD b, double& h, double& s, double& l);
    static void HslToRgb8(double h, double s, double l, BYTE& r, BYTE& g, BYTE& b);
    static void HslToRgb16(double h, double s, double l, WORD& r, WORD& g, WORD& b);
    int AdjustHsl(CScanImage* image, int hue, int saturation, int lightness, int greyOnly);
    int AdjustHslAny(CScanImage* image, int hue, int saturation, int lightness);
    void AdjustHslColor(BYTE* pixel, int hue, int saturation, int lightness, int bitsPerPixel);
    int GreenToGray(CScanImage* image);
    int ExtractChannelImage(const CScanImage* source, CScanImage* target);
    int ThresholdRgb(CScanImage* image, WORD level);
    int ApplyContrast(CScanImage* image, int level);
    int Expand8To16(CScanImage* target, const CScanImage* source);

    // ---- filters ----
    int GetSharpenKernel(int type, float* weights9, float* factor);
    int GetSmoothKernel(int type, float* weights9, float* factor);
    int ConvolveImage(CScanImage* image, const float* weights9, float factor);
    int ConvolvePlane8(const CScanImage* image, BYTE* plane, const float* weights9, float factor);
    int ConvolvePlane16(const CScanImage* image, WORD* plane, const float* weights9, float factor);
    // ring: three line buffers of count + 2 pixels; t: the buffer holding the line above.
    void SharpenRow(BYTE* out, BYTE* const* ring, int count, int t, int bytesPerPixel, int type);
    void SmoothRow(BYTE* out, BYTE* const* ring, int count, int t, int bytesPerPixel, int type);

    // ---- geometry and scaling ----
    int Flip(CScanImage* image, int mode);
    int Rotate(CScanImage* image, float angle);
    int Crop(CScanImage* image, int left, int top, int right, int bottom);
    struct ScaleFactors ScaleFactors(int srcWidth, int srcHeight, int width, int height);
    int ScaleImage(CScanImage* target, const CScanImage* source, int width, int height);
    void Resample(const BYTE* src, BYTE* dst, int srcWidth, int srcHeight, const struct ScaleFactors& factors);

    // ---- histograms and automatic levels ----
    void BuildHistogram(const CScanImage* image, HistogramRecord* record);
    void ComputeHistogram(const CScanImage* image, HistogramRecord* record, float low, float high, int* lows4,
                          int* highs4);
    int AutoRange(const CScanImage* image, CLookupTable* table, int channel);
    int AGFunc(AGFuncParams params);
};
