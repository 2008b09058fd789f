// The stand-in colour correction: identity, or per-channel tables from a profile file.
// Window-free so that it also builds natively.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

struct VxTables {
    bool has8 = false;
    uint8_t t8[3][256] = {};
    bool has16 = false;
    std::vector<uint16_t> t16;  // 3 x 65536 when has16

    // A profile file holds 3 x 256 bytes, optionally followed by 3 x 65536 little-endian u16.
    // Any other size gives no tables (identity).
    static VxTables Parse(const std::vector<uint8_t>& file);
};

struct VxRun {
    int32_t pixels = 0;
    uint8_t format = 0;
    int32_t flags = 0;
    int32_t kind = 0;
};

class VexmuraEngine {
public:
    // Copies what it needs of the record (n bytes, at most the first 47 are read). A record with
    // pixels outside 1..1,000,000 or an unknown format gives a run that changes nothing.
    void Begin(const uint8_t* record, size_t n, VxTables tables);
    void End() { m_running = false; }
    // Converts one line in place; outside a run, or without tables for its format, nothing changes.
    void MatchLine(uint8_t* line) const;

    bool Running() const { return m_running; }
    bool Valid() const { return m_valid; }
    const VxRun& Run() const { return m_run; }
    // Bytes of one line of the current run (0 when it is not valid).
    size_t LineBytes() const;
    static size_t BytesPerPixel(uint8_t format);

private:
    bool m_running = false;
    bool m_valid = false;
    VxRun m_run;
    VxTables m_tables;
};

// Bounding box of the pixels with any channel below 200 (the white lid is the background), as
// left, top, right, bottom with right and bottom exclusive. Nothing found: the whole image.
// A width or height of 0 or less, or a channel count below 1: all zero.
void FindCropBox(const uint8_t* samples, int width, int height, int channels, int32_t box[4]);
