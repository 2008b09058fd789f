// Histograms, clip points, automatic range and the automatic film correction.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ImageProcessor.h"
#include "ImageWorkers.h"
#include "ImagingInternal.h"

using namespace z58img;

namespace {

// Counts an image's samples and luma into a caller's record, finds where a given percentage of
// pixels lies at either end of the scale, and builds tone tables from those points. Counting runs
// from Fill through Count to CountRange or CountRange8, split over workers when the image is large
// enough. BuildHistogram and ComputeHistogram share this path but place the columns differently:
// luma in column 0 and colours in 1 to 3, or colours in 0 to 2 and luma in 3. AutoRange stretches
// one table from a single measurement, while AGFunc measures, corrects a cropped copy and measures
// again. The message handler is the one piece of state kept between calls.
ImagingMessageHandler g_messageHandler = nullptr;

void Clear(HistogramRecord* rec, const CScanImage* image) {
    std::memset(rec->bins8, 0, sizeof rec->bins8);
    std::memset(rec->bins16, 0, sizeof rec->bins16);
    const uint64_t n = image ? PixelCount(image) : 0;
    // The count field is a signed 32-bit integer, so larger images are recorded as 2147483647
    // pixels; a null image gives 0.
    rec->pixelCount = n > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<int32_t>(n);
}

// Counts samples and luma; colour channels go to rgb0..rgb0+2 and luma to lumaIndex.
template <class T>
void CountRange(const T* p, size_t n, int channels, int32_t (*bins)[4], int rgb0, int lumaIndex) {
    // Single-channel images use column 0 whatever rgb0 and lumaIndex say.
    if (channels == 1) {
        for (size_t i = 0; i < n; ++i) ++bins[p[i]][0];
        return;
    }
    for (size_t i = 0; i < n; ++i, p += 3) {
        ++bins[p[0]][rgb0];
        ++bins[p[1]][rgb0 + 1];
        ++bins[p[2]][rgb0 + 2];
        // The weights add up to 64, so the shift by 6 keeps luma within the sample range: 255,
        // 255, 255 gives 16320 >> 6 = 255. The largest 16-bit sum, 65535 * 64, still fits in 32
        // bits.
        ++bins[(19u * p[0] + 38u * p[1] + 7u * p[2]) >> 6][lumaIndex];
    }
}

// 8-bit samples: the counts go to bins of this call, by channel (one scaled index per count, no
// register for their base), added into the record's layout at the end. Neighbouring pixels often
// count into the same bins, and each count would wait for the one before: odd pixels count into a
// second set.
void CountRange8(const BYTE* p, size_t n, int channels, int32_t (*bins)[4], int rgb0, int lumaIndex) {
    int32_t even[4][256] = {}, odd[4][256] = {};
    // The end is rounded down to an even number of pixels because the loops below take two per
    // step; with n = 7 they handle 6.
    const BYTE* const end = p + channels * (n & ~size_t{1});
    if (channels == 1) {
        for (; p != end; p += 2) {
            ++even[0][p[0]];
            ++odd[0][p[1]];
        }
    } else {
        for (; p != end; p += 6) {
            ++even[0][p[0]];
            ++even[1][p[1]];
            ++even[2][p[2]];
            ++even[3][(19u * p[0] + 38u * p[1] + 7u * p[2]) >> 6];
            ++odd[0][p[3]];
            ++odd[1][p[4]];
            ++odd[2][p[5]];
            ++odd[3][(19u * p[3] + 38u * p[4] + 7u * p[5]) >> 6];
        }
    }
    // Here p has reached end, so this counts the one pixel left over when n is odd, straight into
    // the record's layout.
    CountRange(p, n & 1, channels, bins, rgb0, lumaIndex);
    const int counted = channels == 1 ? 1 : 4;
    // Maps the local channel order to record columns. A grey image has only its first entry used,
    // and that must be column 0 to agree with CountRange.
    const int into[4] = {channels == 1 ? 0 : rgb0, rgb0 + 1, rgb0 + 2, lumaIndex};
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < counted; ++c) bins[v][into[c]] += even[c][v] + odd[c][v];
}

template <class T>
void CountPart(const T* p, size_t n, int channels, int32_t (*bins)[4], int rgb0, int lumaIndex) {
    // The choice is made at compile time because CountRange8 accepts only BYTE pointers; an
    // ordinary if would not compile for WORD samples.
    if constexpr (sizeof(T) == 1) CountRange8(p, n, channels, bins, rgb0, lumaIndex);
    else CountRange(p, n, channels, bins, rgb0, lumaIndex);
}

// Rough single-thread cost of counting one pixel, for the split into worker parts.
constexpr double kNsPerCountedPixel = 2.0;

// The workers count into bins of their own (the first part into the record), added up at the end:
// the same counts whatever the split.
template <class T, size_t Bins>
void Count(const T* p, uint64_t n, int channels, int32_t (*bins)[4], int rgb0, int lumaIndex) {
    // Every further part counts at least as many pixels as it has bins to add up (1 MiB of them
    // for 16-bit samples).
    const double ns = kNsPerCountedPixel * channels;
    // For example, 100000 pixels of 16 bits allow at most 1 + 100000 / 65536 = 2 parts, however
    // many PartCount proposes.
    const uint64_t parts = std::min<uint64_t>(z58img::PartCount(n, ns), 1 + n / Bins);
    if (parts == 1) {
        CountPart(p, static_cast<size_t>(n), channels, bins, rgb0, lumaIndex);
        return;
    }
    std::vector<int32_t> own((parts - 1) * Bins * 4, 0);
    z58img::ParallelSplit(n, parts, [&](uint64_t k, uint64_t b, uint64_t e) {
        // Part 0 writes to the caller's bins and part k to block k - 1 of own, so no two parts
        // increment the same counter and no locking is needed.
        int32_t(*into)[4] = k ? reinterpret_cast<int32_t(*)[4]>(&own[(k - 1) * Bins * 4]) : bins;
        CountPart(p + b * channels, static_cast<size_t>(e - b), channels, into, rgb0, lumaIndex);
    });
    const int32_t* flat = own.data();
    for (uint64_t k = 1; k < parts; ++k, flat += Bins * 4)
        for (size_t i = 0; i < Bins; ++i)
            for (int c = 0; c < 4; ++c) bins[i][c] += flat[4 * i + c];
}

// Which bins the image counts into: 8 or 16, 0 when nothing is counted.
int CountedBits(const CScanImage* image) {
    if (!image || !image->GetBits()) return 0;
    const int ch = image->GetChannels(), bits = image->GetBitsPerChannel();
    if ((ch != 1 && ch != 3) || (bits != 8 && bits != 16)) return 0;
    return bits;
}

// Images that CountedBits rejects add nothing, so the record stays as Clear left it.
void Fill(const CScanImage* image, HistogramRecord* rec, int rgb0, int lumaIndex) {
    const int bits = CountedBits(image);
    const uint64_t n = PixelCount(image);
    if (bits == 8) Count<BYTE, 256>(image->GetBits(), n, image->GetChannels(), rec->bins8, rgb0, lumaIndex);
    else if (bits == 16)
        Count<WORD, 65536>(reinterpret_cast<const WORD*>(image->GetBits()), n, image->GetChannels(), rec->bins16,
                           rgb0, lumaIndex);
}

// Scans from each end until the running share of pixels reaches the requested percentage. With
// 1000 pixels, low 5 and high 95, lo is the first bin where 50 pixels have accumulated from below
// and hi the first where 50 have from above. A low of 0 is met at bin 0 even if that bin is empty,
// and a high of 100 likewise gives the last bin. With no pixels the full range is returned.
void ClipPoints(const int32_t (*bins)[4], int count, int channel, int32_t pixels, float low, float high, int& lo,
                int& hi) {
    lo = 0;
    hi = count - 1;
    if (pixels <= 0) return;
    const long double total = pixels;
    const long double lowFrac = static_cast<long double>(low) / 100;
    const long double highFrac = (100 - static_cast<long double>(high)) / 100;
    int64_t cum = 0;
    for (int t = 0; t < count; ++t) {
        cum += bins[t][channel];
        if (cum / total >= lowFrac) {
            lo = t;
            break;
        }
    }
    cum = 0;
    for (int t = count - 1; t >= 0; --t) {
        cum += bins[t][channel];
        if (cum / total >= highFrac) {
            hi = t;
            break;
        }
    }
}

void Report(const char* text, const char* caption) {
    if (g_messageHandler) g_messageHandler(text, caption);
}

void MakeIdentity16(CLookupTable* t) {
    if (!t) return;
    // This path writes no entries itself, so the identity has to come from SetBits.
    if (t->GetBits() != 16) {
        t->SetBits(16);
        return;
    }
    WORD* e = t->GetData16();
    for (int i = 0; i < 65536; ++i) e[i] = static_cast<WORD>(i);
}

}  // namespace

void SetImagingMessageHandler(ImagingMessageHandler handler) { g_messageHandler = handler; }

void CImageProcessor::BuildHistogram(const CScanImage* image, HistogramRecord* record) {
    if (!record) return;
    Clear(record, image);
    Fill(image, record, 1, 0);
}

void CImageProcessor::ComputeHistogram(const CScanImage* image, HistogramRecord* record, float low, float high,
                                       int* lows, int* highs) {
    if (!record) return;
    Clear(record, image);
    const int bits = CountedBits(image);
    Fill(image, record, 0, 3);
    // On this return lows and highs are not written, which is why callers preset them to 0 and
    // 255. The histogram itself is still filled for grey images.
    if (!bits || image->GetChannels() != 3 || !lows || !highs) return;
    for (int c = 0; c < 4; ++c) {
        int lo, hi;
        if (bits == 8) {
            ClipPoints(record->bins8, 256, c, record->pixelCount, low, high, lo, hi);
        } else {
            ClipPoints(record->bins16, 65536, c, record->pixelCount, low, high, lo, hi);
            // Brings 16-bit bins to the 8-bit scale that the table operations expect: bin 65535
            // becomes 255.
            lo /= 256;
            hi /= 256;
        }
        lows[c] = lo;
        highs[c] = hi;
    }
}

// Channels 0 to 2 select a colour sample and 3 the luma, following ComputeHistogram's columns. The
// stretch acts on the entries the table already holds, so earlier adjustments are kept.
int CImageProcessor::AutoRange(const CScanImage* image, CLookupTable* table, int channel) {
    if (channel < 0 || channel > 3 || !table || !image || image->GetChannels() != 3 || !CountedBits(image)) return 0;
    std::unique_ptr<HistogramRecord> rec(new (std::nothrow) HistogramRecord);
    if (!rec) return 0;
    int lows[4] = {0, 0, 0, 0}, highs[4] = {255, 255, 255, 255};
    ComputeHistogram(image, rec.get(), 0.05f, 99.95f, lows, highs);
    StretchLut(lows[channel], highs[channel], table);
    return 1;
}

int CImageProcessor::AGFunc(AGFuncParams p) {
    CLookupTable* tables[3] = {p.red, p.green, p.blue};
    const int mode = static_cast<int>(p.mode & 0xFF);
    auto setGains = [&](float g) {
        if (p.gains) p.gains[0] = p.gains[1] = p.gains[2] = g;
    };
    // Mode 0 accepts tables of another depth and converts them; the other modes require 16 bits
    // already and leave the gains unwritten when that check fails.
    if (mode == 0) {
        for (auto* t : tables) MakeIdentity16(t);
        setGains(1.5f);
        return 1;
    }
    for (auto* t : tables)
        if (!t || t->GetBits() != 16) {
            Report("Gamma must be 16bits", "AGFunc");
            return 1;  // the tables stay as they are
        }
    for (auto* t : tables) MakeIdentity16(t);
    CScanImage* image = p.image;
    if (mode != 1 || !image || image->GetChannels() != 3 || image->GetBitsPerChannel() != 16 || !image->GetBits()) {
        setGains(1.0f);
        return 1;
    }
    // Measuring and trial correction work on a clone, because Crop and ApplyLutRgb change their
    // image in place and the caller's must stay intact unless apply is set.
    std::unique_ptr<CScanImage> copy(image->Clone());
    std::unique_ptr<HistogramRecord> rec(new (std::nothrow) HistogramRecord);
    if (!copy || !rec) {
        setGains(1.0f);
        return 1;
    }
    const int W = image->GetWidth(), H = image->GetHeight();
    RECT r = p.region;
    // An empty region or one reaching outside the image is replaced by the whole image, not
    // clipped to it.
    if (r.left < 0 || r.top < 0 || r.right > W || r.bottom > H || r.right - r.left > W || r.bottom - r.top > H ||
        r.right <= r.left || r.bottom <= r.top)
        r = RECT{0, 0, W, H};
    // Trims an eighth from each side so the frame's borders don't affect the measurement: a region
    // 800 wide loses 100 left and right, leaving 600.
    const int dx = (r.right - r.left) / 8, dy = (r.bottom - r.top) / 8;
    r.left += dx;
    r.right -= dx;
    r.top += dy;
    r.bottom -= dy;
    if (!Crop(copy.get(), r.left, r.top, r.right, r.bottom)) {
        setGains(1.0f);
        return 1;
    }
    int lows[4] = {0, 0, 0, 0}, highs[4] = {255, 255, 255, 255};
    ComputeHistogram(copy.get(), rec.get(), 0.1f, 99.9f, lows, highs);
    for (int c = 0; c < 3; ++c) {
        // Brings the channel's bright end to about 220 on the 8-bit scale: a high of 110 gives
        // gain 2. Highs below 55 would need more than 4 and are capped, and 0 takes the cap
        // directly to avoid dividing by zero.
        float gain = highs[c] ? 220.0f / static_cast<float>(highs[c]) : 4.0f;
        if (gain > 4.0f) gain = 4.0f;
        ScaleLut(tables[c], gain);
        InvertLut(tables[c]);
    }
    // The second measurement must see the scaled and inverted copy, since StretchLut works on
    // table outputs and needs its limits on that same scale.
    ApplyLutRgb(copy.get(), tables[0], tables[1], tables[2]);
    int lows2[4] = {0, 0, 0, 0}, highs2[4] = {255, 255, 255, 255};
    ComputeHistogram(copy.get(), rec.get(), 0.1f, 99.9f, lows2, highs2);
    for (int c = 0; c < 3; ++c) StretchLut(lows2[c], highs2[c], tables[c]);
    // LutGamma raises to the power 1 / gamma, here 4, so a mid-scale entry of 0.5 falls to about
    // 0.06. It comes after the stretch so that the curve spans the full range.
    for (auto* t : tables) LutGamma(0.25f, t);
    if (p.apply)
        ApplyLutRgb(image, tables[0], tables[1], tables[2]);
    setGains(1.0f);
    return 1;
}
