// Software line processing of delivered scan lines: soft shading, tone tables, colour order,
// neighbourhood smoothing, one-bit conversion, plane/pixel rearrangement and sensor-gap repair,
// and the 16-bit tone tables. Pure computation: no allocation, no window calls.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace lineproc {

constexpr uint32_t kRowPixels = 43008;   // stride of the shading rows and staging planes
constexpr uint32_t kTableEntries = 65536;

// How the samples of a line lie. Colour lines carry three channels, interleaved (RGBRGB...) or as
// three consecutive planes; grey lines carry one channel, `monoChannel` (0..2), which selects the
// shading row and the tone table.
struct LineLayout {
    uint32_t pixels = 0;
    bool colour = false;
    bool planar = false;
    uint8_t monoChannel = 1;
    uint32_t Channels() const { return colour ? 3u : 1u; }
    size_t SamplesPerLine() const { return size_t(pixels) * Channels(); }
};

// Each sample v of channel k at pixel x: v - min(v, dark[k][x]), times gain[k][x], rounded and
// clamped. 8-bit samples use the high byte of the dark level. Rows have stride kRowPixels.
void ApplySoftShading8(const LineLayout& l, uint32_t lines, uint8_t* buffer, const uint16_t* dark, const float* gain);
void ApplySoftShading16(const LineLayout& l, uint32_t lines, uint16_t* buffer, const uint16_t* dark,
                        const float* gain);

// Tone tables (three of 65536 entries, red, green, blue): 16-bit v -> table[k][v]; 8-bit v ->
// high byte of table[k][v * 256].
void ApplyToneTables8(const LineLayout& l, uint32_t lines, uint8_t* buffer, const uint16_t* tables);
void ApplyToneTables16(const LineLayout& l, uint32_t lines, uint16_t* buffer, const uint16_t* tables);

// Exchanges the first and third colour of colour lines (samples 0 and 2 of each pixel, or the
// first and third plane).
void SwapOrder(bool planar, uint8_t sampleBits, uint32_t pixels, uint32_t lines, uint8_t* buffer);

// Neighbourhood filter: output line i from source lines i, i + 1 (centre) and i + 2; source holds
// lines + 2 lines. Each sample is the rounded weighted sum over the 3 x 3 neighbourhood of its
// channel; the first and last pixel of a line are copied from the centre line. Colour lines are
// interleaved (neighbours three samples apart); `planar` colour lines are filtered plane by plane.
// `stagger` selects the stagger-repair weights, else the fuzzy-smoothing weights.
void SmoothLines8(const LineLayout& l, bool stagger, uint32_t lines, const uint8_t* source, uint8_t* destination);
void SmoothLines16(const LineLayout& l, bool stagger, uint32_t lines, const uint16_t* source,
                   uint16_t* destination);

// Grey 8-bit lines to one bit per pixel (most significant bit first) with the hysteresis of the
// line-art conversion; pixels / 8 bytes per output line (the n mod 8 last pixels are skipped).
void ToBitonal(uint32_t pixels, uint32_t lines, const uint8_t* source, uint8_t* destination);
// One bit per pixel to 0xFF / 0x00 bytes; pixels / 8 input bytes per line.
void BitsToBytes(uint32_t pixels, uint32_t lines, const uint8_t* source, uint8_t* destination);
// High bytes of 16-bit samples (pixels x lines, x 3 unless single channel).
void HighBytes(bool singleChannel, uint32_t pixels, uint32_t lines, const uint16_t* source, uint8_t* destination);

// Colour lines between three planes and interleaved pixels, in place through `staging`
// (at least one line: pixels x 3 samples). Sample bits above 8 mean 16-bit samples.
void PlanarToPixel(uint8_t sampleBits, uint32_t pixels, uint32_t lines, uint8_t* buffer, uint8_t* staging);
void PixelToPlanar(uint8_t sampleBits, uint32_t pixels, uint32_t lines, uint8_t* buffer, uint8_t* staging);

// Sensor-gap repair of 8-bit lines of segmented sensors: segments of `segment` pixels with one
// missing pixel between them, the first gap `firstGap` pixels from the sensor's first pixel, the
// line's first pixel at sensor pixel `firstPixel`. An empty pixel is inserted at every gap of the
// line (pixels pushed past the end are dropped) and filled from its neighbours. `staging` holds
// one line. Nothing happens for a zero segment length or lines under 4 pixels.
void RepairSensorGap8(const LineLayout& l, uint32_t lines, uint8_t* buffer, uint32_t segment, uint32_t firstGap,
                      uint32_t firstPixel, uint8_t* staging);
// Output positions of the gaps of one line (at most `capacity`); their count.
uint32_t SensorGapPositions(uint32_t pixels, uint32_t segment, uint32_t firstGap, uint32_t firstPixel,
                            uint32_t* positions, uint32_t capacity);

// entry i = truncate(65535 x (i / 65535)^(1 / gamma) + 0.5), limited to 65535.
void BuildPowerTable16(float gamma, uint16_t* table);
// Piecewise-linear table through (0, 0), the points (8-bit levels x 256) and (65535, 65535).
void BuildPiecewiseTable16(const uint8_t* inputs, const uint8_t* outputs, int points, uint16_t* table);
// The 24 fixed points per channel of the true-gamma curve.
constexpr int kTrueGammaPoints = 24;
extern const uint8_t kTrueGammaInput[3][kTrueGammaPoints];
extern const uint8_t kTrueGammaOutput[3][kTrueGammaPoints];
// v -> 65535 - v for `entries` entries.
void InvertTable16(uint16_t* table, size_t entries);

}  // namespace lineproc
