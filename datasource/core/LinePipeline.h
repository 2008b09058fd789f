// The memory transfer's per-line finishing: tone tables, colour adjustment and the sharpening
// ring that runs one line behind the scanner. Window-free.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "ImageFinishing.h"

namespace xfer {

// Maps every sample of one line through the frame's tables: adjust tables first (grey: master;
// colour: red, green, blue), then curve tables (grey: master; colour: master on all three, then
// red, green, blue). bytesPerPixel 1 or 3 for 8-bit samples, 2 or 6 for 16-bit samples.
void ApplyLineTables(uint8_t* line, size_t length, int bytesPerPixel, const FinishSettings& s);

// Hue/saturation/lightness on every pixel of a line, each pixel once.
void AdjustLineColour(uint8_t* line, size_t pixels, int bytesPerPixel, const FinishSettings& s);

// Sharpening one line behind: lines go in, each comes out sharpened with the lines above and below
// (the first and last lines stand in for their missing neighbours). Lines of width pixels of
// bytesPerPixel bytes.
class SharpenRing {
public:
    // false when the ring cannot be had.
    bool Reset(uint32_t width, int bytesPerPixel, int type);
    // Stores line i (0, 1, ...); when a line is complete, writes it to out and returns true.
    bool Push(const uint8_t* line, uint8_t* out);
    // After the last line: writes the last line's output; false when nothing is left.
    bool Flush(uint8_t* out);
    uint32_t LinesIn() const { return m_in; }

private:
    void Store(int slot, const uint8_t* line);
    void Copy(int to, int from);
    void Sharpen(int t, uint8_t* out);

    std::vector<uint8_t> m_store;
    uint8_t* m_ring[3] = {nullptr, nullptr, nullptr};
    uint32_t m_width = 0;
    int m_bpp = 0;
    int m_type = 0;
    uint32_t m_in = 0;
    bool m_flushed = false;
};

}  // namespace xfer
