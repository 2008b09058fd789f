/*
 * Converts scan lines in place through lookup tables and finds the bounding box of dark content on
 * a light page. Parse turns a file's bytes into tables, and Begin takes them over together with a
 * few fields copied from the start record. MatchLine then picks the 8-bit or 16-bit tables by the
 * run's format, and leaves the line alone when the run is not open, not valid or has no matching
 * table. FindCropBox shares no state with the engine.
 */
#include "VexmuraEngine.h"

#include <string.h>

#include "VexmuraRecord.h"

VxTables VxTables::Parse(const std::vector<uint8_t>& file) {
    VxTables t;
    const size_t n8 = 3 * 256, n16 = 3 * 65536 * 2;
    // Accepts exactly 768 bytes, or 768 + 393,216 = 393,984 with the 16-bit part.
    if (file.size() != n8 && file.size() != n8 + n16) return t;
    memcpy(t.t8, file.data(), n8);
    t.has8 = true;
    if (file.size() == n8 + n16) {
        t.t16.resize(3 * 65536);
        const uint8_t* p = file.data() + n8;
        // Low byte first: 0x34, 0x12 becomes 0x1234 on any host.
        for (size_t i = 0; i < t.t16.size(); ++i) t.t16[i] = uint16_t(p[2 * i] | (p[2 * i + 1] << 8));
        t.has16 = true;
    }
    return t;
}

size_t VexmuraEngine::BytesPerPixel(uint8_t format) {
    switch (format) {
        case 1: return 1;
        case 2: return 3;
        case 11: return 2;
        case 12: return 6;
        // 0 marks an unknown format; Begin relies on it to reject the record.
        default: return 0;
    }
}

void VexmuraEngine::Begin(const uint8_t* record, size_t n, VxTables tables) {
    VxRecord r;
    // Fields beyond a short record stay zero: with n = 16, pixels is 0 and the run is invalid.
    memset(&r, 0, sizeof r);
    if (record) memcpy(&r, record, n < kVxRecordUsedBytes ? n : kVxRecordUsedBytes);
    m_run.pixels = r.pixels;
    m_run.format = r.inFormat;
    m_run.flags = r.flags;
    m_run.kind = r.kind;
    m_valid = record && r.pixels >= 1 && r.pixels <= 1000000 && BytesPerPixel(r.inFormat) != 0;
    m_tables = std::move(tables);
    // Set even for an invalid record, so MatchLine has to test both flags.
    m_running = true;
}

size_t VexmuraEngine::LineBytes() const {
    return m_valid ? size_t(m_run.pixels) * BytesPerPixel(m_run.format) : 0;
}

void VexmuraEngine::MatchLine(uint8_t* line) const {
    if (!m_running || !m_valid || !line) return;
    const size_t pixels = size_t(m_run.pixels);
    switch (m_run.format) {
        case 1:  // grey uses the first table
            if (!m_tables.has8) return;
            for (size_t i = 0; i < pixels; ++i) line[i] = m_tables.t8[0][line[i]];
            break;
        case 2:
            if (!m_tables.has8) return;
            // Samples are interleaved, so i % 3 selects the channel's table.
            for (size_t i = 0; i < pixels * 3; ++i) line[i] = m_tables.t8[i % 3][line[i]];
            break;
        case 11:
        case 12: {
            if (!m_tables.has16) return;
            const size_t channels = m_run.format == 11 ? 1 : 3;
            for (size_t i = 0; i < pixels * channels; ++i) {
                uint16_t v = uint16_t(line[2 * i] | (line[2 * i + 1] << 8));
                // The three tables lie end to end: sample 5 of an rgb48 line is channel 2 and
                // reads entry 131072 + v.
                v = m_tables.t16[(i % channels) * 65536 + v];
                line[2 * i] = uint8_t(v);
                line[2 * i + 1] = uint8_t(v >> 8);
            }
            break;
        }
        default:
            break;
    }
}

void FindCropBox(const uint8_t* samples, int width, int height, int channels, int32_t box[4]) {
    if (width <= 0 || height <= 0 || channels < 1) {
        box[0] = box[1] = box[2] = box[3] = 0;
        return;
    }
    // Start values outside the image, so the first content pixel replaces all four.
    int left = width, top = height, right = -1, bottom = -1;
    if (samples) {
        for (int y = 0; y < height; ++y) {
            // Rows are taken as packed, with no padding between them.
            const uint8_t* row = samples + size_t(y) * size_t(width) * size_t(channels);
            for (int x = 0; x < width; ++x) {
                const uint8_t* px = row + size_t(x) * size_t(channels);
                bool content = false;
                for (int c = 0; c < channels; ++c) content = content || px[c] < 200;
                if (!content) continue;
                if (x < left) left = x;
                if (x > right) right = x;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
        }
    }
    // right is still -1 when no pixel qualified or samples is null.
    if (right < 0) {
        box[0] = 0, box[1] = 0, box[2] = width, box[3] = height;
        return;
    }
    // Content in columns 10 to 19 gives left 10 and right 20.
    box[0] = left, box[1] = top, box[2] = right + 1, box[3] = bottom + 1;
}
