// Histograms, clip points, automatic range and the film correction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ImageProcessor.h"

namespace {

// Samples are given interleaved, red, green, blue per pixel. There is no bounds check, so the list
// may hold at most 3 * w * h entries; pixels it doesn't reach keep what Create left there.
std::unique_ptr<CScanImage> Colour(WORD bits, LONG w, LONG h, const std::vector<int>& s) {
    auto img = std::make_unique<CScanImage>();
    EXPECT_TRUE(img->Create(3, bits, w, h, 0, 0));
    for (size_t i = 0; i < s.size(); ++i) {
        // GetBits gives bytes, so 16-bit samples go through a WORD pointer: i counts samples at
        // either depth, not bytes.
        if (bits == 8) img->GetBits()[i] = static_cast<BYTE>(s[i]);
        else reinterpret_cast<WORD*>(img->GetBits())[i] = static_cast<WORD>(s[i]);
    }
    return img;
}

// The handler is a free function with no state of its own, so what it receives is kept here. A
// test that reads the list has to clear it first.
std::vector<std::string> g_messages;
void Capture(const char* text, const char* caption) { g_messages.push_back(std::string(caption) + ": " + text); }

}  // namespace

// The second index of a bin is the column: 0 for the weighted grey, 1 to 3 for red, green and
// blue. The grey is (19 r + 38 g + 7 b) / 64, rounded down, so pure red gives 19 * 255 / 64 = 75
// and pure blue 7 * 255 / 64 = 27.
TEST(Histogram, BuildCountsLumaAndSamples) {
    CImageProcessor p;
    // The 16-bit bins alone take 65536 * 4 counters of four bytes, 1 MiB, which is why the record
    // lives on the heap and not on the stack.
    auto rec = std::make_unique<HistogramRecord>();
    auto img = Colour(8, 2, 1, {255, 0, 0, 0, 0, 255});
    p.BuildHistogram(img.get(), rec.get());
    EXPECT_EQ(rec->pixelCount, 2);
    EXPECT_EQ(rec->bins8[255][1], 1);
    EXPECT_EQ(rec->bins8[0][1], 1);
    EXPECT_EQ(rec->bins8[0][2], 2);
    EXPECT_EQ(rec->bins8[255][3], 1);
    EXPECT_EQ(rec->bins8[0][3], 1);
    EXPECT_EQ(rec->bins8[75][0], 1);
    EXPECT_EQ(rec->bins8[27][0], 1);

    // The weights add up to 64, so white keeps its full value: 64 * 65535 / 64 = 65535, the last
    // bin. The 8-bit bins must read zero afterwards, although only the 16-bit ones are counted.
    auto img16 = Colour(16, 1, 1, {65535, 65535, 65535});
    std::memset(rec.get(), 0x55, sizeof(HistogramRecord));  // every counter is cleared first
    p.BuildHistogram(img16.get(), rec.get());
    EXPECT_EQ(rec->bins16[65535][0], 1);
    EXPECT_EQ(rec->bins16[65535][3], 1);
    EXPECT_EQ(rec->bins8[255][0], 0);
    EXPECT_EQ(rec->bins8[0][0], 0);

    // One-channel samples are counted in column 0, the one that holds the weighted grey of colour
    // images. The two pixels not set here count as 0, so the test also relies on Create zeroing
    // the bits.
    CScanImage grey;
    ASSERT_TRUE(grey.Create(1, 8, 3, 1, 0, 0));
    grey.GetBits()[1] = 9;
    p.BuildHistogram(&grey, rec.get());
    EXPECT_EQ(rec->bins8[0][0], 2);
    EXPECT_EQ(rec->bins8[9][0], 1);
    // At one bit per pixel the record gets its pixel count, but no bin is filled.
    CScanImage bw;
    ASSERT_TRUE(bw.Create(1, 1, 16, 1, 0, 0));
    p.BuildHistogram(&bw, rec.get());
    EXPECT_EQ(rec->pixelCount, 16);
    EXPECT_EQ(rec->bins8[0][0], 0);
}

TEST(Histogram, ClipPoints) {
    CImageProcessor p;
    auto rec = std::make_unique<HistogramRecord>();
    // low and high are percentages of the pixels, the expected clip points values on the 8-bit
    // scale. Green and blue are flat, so their clip points stay at 100 and 50 unless a limit is 0
    // or 100 %; only that case overrides the two defaults.
    struct Case {
        const char* name;
        WORD bits;
        std::vector<int> red;  // red samples; green = 100, blue = 50
        float low, high;
        int lowRed, highRed;
        int lowGreen = 100, highBlue = 50;
    };
    std::vector<int> ramp;
    for (int v = 20; v <= 200; ++v) ramp.push_back(v);
    // With 25/75, the share from below is 10, 20, 30 % at 0, 10, 20, so the low point is 20; from
    // above it is 10, 20, 30 % at 90, 80, 70, so the high point is 70. Reaching a limit exactly is
    // enough: 10 % is met at 0 already.
    std::vector<int> ten;
    for (int v = 0; v < 10; ++v) ten.push_back(v * 10);
    // The low byte is at its maximum, so the expected 20 and 200 hold only if 16-bit clip points
    // are cut to the high byte: 20 * 256 + 255 = 5375 must give 20, where rounding would give 21.
    std::vector<int> ramp16;
    for (int v = 20; v <= 200; ++v) ramp16.push_back(v * 256 + 255);
    const Case cases[] = {
        {"flat", 8, std::vector<int>(50, 100), 0.05f, 99.95f, 100, 100},
        {"ramp", 8, ramp, 0.05f, 99.95f, 20, 200},
        // 10 % of the pixels per value: the clip points fall where the cumulative share reaches the limit
        {"ten steps 10/90", 8, ten, 10.0f, 90.0f, 0, 90},
        {"ten steps 25/75", 8, ten, 25.0f, 75.0f, 20, 70},
        // limits of 0 % are reached at once: the ends of the scale
        {"ten steps 0/100", 8, ten, 0.0f, 100.0f, 0, 255, 0, 255},
        {"16-bit ramp", 16, ramp16, 0.05f, 99.95f, 20, 200},
    };
    for (const auto& c : cases) {
        std::vector<int> s;
        for (int r : c.red) {
            s.push_back(r);
            // 25600 and 12800 are 100 * 256 and 50 * 256, which lets both depths share the
            // expected green and blue values.
            s.push_back(c.bits == 8 ? 100 : 25600);
            s.push_back(c.bits == 8 ? 50 : 12800);
        }
        auto img = Colour(c.bits, static_cast<LONG>(c.red.size()), 1, s);
        // No clip point can be -1, so an entry that was left unwritten fails the comparison. The
        // clip points run red, green, blue from index 0, unlike the histogram columns, where red
        // is column 1.
        int lows[4] = {-1, -1, -1, -1}, highs[4] = {-1, -1, -1, -1};
        p.ComputeHistogram(img.get(), rec.get(), c.low, c.high, lows, highs);
        EXPECT_EQ(lows[0], c.lowRed) << c.name;
        EXPECT_EQ(highs[0], c.highRed) << c.name;
        EXPECT_EQ(lows[1], c.lowGreen) << c.name;
        EXPECT_EQ(highs[2], c.highBlue) << c.name;
        EXPECT_GE(lows[3], 0) << c.name;
    }
    // one channel: counted, but no clip points written
    CScanImage grey;
    ASSERT_TRUE(grey.Create(1, 8, 4, 1, 0, 0));
    int lows[4] = {-7, -7, -7, -7}, highs[4] = {-7, -7, -7, -7};
    p.ComputeHistogram(&grey, rec.get(), 1, 99, lows, highs);
    EXPECT_EQ(rec->bins8[0][0], 4);
    EXPECT_EQ(lows[0], -7);
    EXPECT_EQ(highs[3], -7);
}

// Channel 0 is the red ramp from 20 to 200. Between the clip points the table is (v - 20) * 255 /
// 180 rounded down, so 110 gives 127.5 and is stored as 127; inputs outside the range are held at
// 0 and 255.
TEST(Histogram, AutoRangeStretchesToTheClipPoints) {
    CImageProcessor p;
    std::vector<int> s;
    for (int v = 20; v <= 200; ++v) {
        s.push_back(v);
        s.push_back(0);
        s.push_back(255);
    }
    auto img = Colour(8, 181, 1, s);
    CLookupTable t(8);
    EXPECT_EQ(p.AutoRange(img.get(), &t, 0), 1);
    EXPECT_EQ(t.GetData()[20], 0);
    EXPECT_EQ(t.GetData()[10], 0);
    EXPECT_EQ(t.GetData()[110], 127);
    EXPECT_EQ(t.GetData()[200], 255);
    EXPECT_EQ(t.GetData()[230], 255);
    // a flat channel (low == high) gives a step, without a fault
    CLookupTable g(16);
    // Green is 0 in all pixels, so both clip points are 0 and the range has no width. Entry 0
    // stays at 0 and the very next one is already full scale.
    EXPECT_EQ(p.AutoRange(img.get(), &g, 1), 1);
    EXPECT_EQ(g.GetData16()[0], 0);
    EXPECT_EQ(g.GetData16()[1], 65535);
    // refused: bad channel, one-channel image
    CLookupTable u(8);
    EXPECT_EQ(p.AutoRange(img.get(), &u, 4), 0);
    CScanImage grey;
    ASSERT_TRUE(grey.Create(1, 8, 4, 1, 0, 0));
    EXPECT_EQ(p.AutoRange(&grey, &u, 0), 0);
    // A new table is the identity. Both refused calls were given this same table, so one pass at
    // the end shows that neither wrote to it.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(u.GetData()[i], i);
}

namespace {
// Each channel has its own range and period: red 20000 to 39303, green 10000 to 17897, blue 5000
// to 8689. The three tables therefore have to be worked out separately, and no sample overflows a
// WORD.
std::unique_ptr<CScanImage> Film(LONG w, LONG h) {
    auto img = std::make_unique<CScanImage>();
    EXPECT_TRUE(img->Create(3, 16, w, h, 0, 0));
    WORD* s = reinterpret_cast<WORD*>(img->GetBits());
    for (LONG i = 0; i < w * h; ++i) {
        s[3 * i] = static_cast<WORD>(20000 + 97 * (i % 200));
        s[3 * i + 1] = static_cast<WORD>(10000 + 53 * (i % 150));
        s[3 * i + 2] = static_cast<WORD>(5000 + 31 * (i % 120));
    }
    return img;
}
// 131072 bytes are 65536 entries of two bytes, so this compares complete 16-bit tables. The widths
// are compared first, and the contents only if they agree.
bool Same(const CLookupTable& a, const CLookupTable& b) {
    return a.GetBits() == b.GetBits() && std::memcmp(a.GetData(), b.GetData(), 131072) == 0;
}
}  // namespace

TEST(Histogram, FilmCorrection) {
    CImageProcessor p;
    SetImagingMessageHandler(Capture);
    auto img = Film(40, 32);
    std::unique_ptr<CScanImage> orig(img->Clone());
    float gains[3] = {0, 0, 0};
    CLookupTable r, g, b;
    AGFuncParams prm{0x100, img.get(), RECT{0, 0, 40, 32}, gains, &r, &g, &b, 0};
    // The table is changed beforehand, so that finding the identity afterwards proves AGFunc reset
    // it and did not merely leave it alone.
    p.LutBrightness(10, &r);
    EXPECT_EQ(p.AGFunc(prm), 1);  // mode 0 (low byte): identity, 1.5
    EXPECT_TRUE(Same(r, CLookupTable(16)));
    EXPECT_EQ(gains[2], 1.5f);
    prm.mode = 2;
    p.LutBrightness(10, &g);
    EXPECT_EQ(p.AGFunc(prm), 1);
    EXPECT_TRUE(Same(g, CLookupTable(16)));
    EXPECT_EQ(gains[0], 1.0f);

    // Mode 1 computes real tables. With the last parameter at 0 the image has to stay as it was,
    // which the later calls need: they recompute from the same pixels and expect the same tables.
    prm.mode = 1;
    ASSERT_EQ(p.AGFunc(prm), 1);
    EXPECT_EQ(std::memcmp(img->GetBits(), orig->GetBits(), orig->GetBlockSize()), 0);  // apply 0
    EXPECT_EQ(gains[1], 1.0f);
    for (CLookupTable* t : {&r, &g, &b}) {  // inverted film: falling tables
        EXPECT_GT(t->GetData16()[0], t->GetData16()[65535]);
        EXPECT_EQ(t->GetData16()[65535], 0);
    }
    // out-of-range, inverted and empty regions all use the whole image
    for (RECT bad : {RECT{0, 0, 41, 32}, RECT{-1, 0, 40, 32}, RECT{30, 0, 10, 32}, RECT{5, 5, 5, 20}}) {
        // Fresh tables for each region, so a result can't be left over from an earlier call.
        CLookupTable r2, g2, b2;
        AGFuncParams q{1, img.get(), bad, gains, &r2, &g2, &b2, 0};
        ASSERT_EQ(p.AGFunc(q), 1);
        EXPECT_TRUE(Same(r2, r) && Same(g2, g) && Same(b2, b)) << bad.left << "," << bad.right;
    }
    // apply: the image takes the tables
    AGFuncParams a{1, img.get(), RECT{0, 0, 40, 32}, gains, &r, &g, &b, 1};
    // The tables are computed again from the still unchanged image and then applied to it, so the
    // clone taken at the start supplies the inputs for the lookup. The checks take red of pixel 0,
    // green of pixel 1 and blue of pixel 1279, the last of 40 * 32.
    ASSERT_EQ(p.AGFunc(a), 1);
    const WORD* s = reinterpret_cast<const WORD*>(img->GetBits());
    const WORD* o = reinterpret_cast<const WORD*>(orig->GetBits());
    EXPECT_EQ(s[0], r.GetData16()[o[0]]);
    EXPECT_EQ(s[4], g.GetData16()[o[4]]);
    EXPECT_EQ(s[3 * 1279 + 2], b.GetData16()[o[3 * 1279 + 2]]);

    // tables that are not 16-bit: the message, and nothing written
    g_messages.clear();
    CLookupTable small(8), g16, b16;
    small.GetData()[0] = 9;
    AGFuncParams m{1, img.get(), RECT{0, 0, 40, 32}, gains, &small, &g16, &b16, 1};
    std::unique_ptr<CScanImage> before(img->Clone());
    // The return value is 1 here too; only the message tells the caller that the tables were
    // refused. One table of the wrong width is enough, as the other two are 16-bit.
    EXPECT_EQ(p.AGFunc(m), 1);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "AGFunc: Gamma must be 16bits");
    EXPECT_EQ(small.GetBits(), 8);
    EXPECT_EQ(small.GetData()[0], 9);
    EXPECT_EQ(std::memcmp(img->GetBits(), before->GetBits(), before->GetBlockSize()), 0);
    // The handler outlives the test, so it is taken out again before other tests run.
    SetImagingMessageHandler(nullptr);
}

// The film correction's three tables entry by entry, from the steps written out here: a 16 x 16
// frame whose central 12 x 12 pixels (the frame less an eighth on every side) alternate between two
// values per channel, and whose border holds the extremes that must not count.
TEST(Histogram, FilmCorrectionTablesExactly) {
    const LONG n = 16;
    const int lo[3] = {10000, 5000, 2000}, hi[3] = {40000, 30000, 12800};
    auto img = std::make_unique<CScanImage>();
    ASSERT_TRUE(img->Create(3, 16, n, n, 0, 0));
    WORD* s = reinterpret_cast<WORD*>(img->GetBits());
    for (LONG y = 0; y < n; ++y)
        for (LONG x = 0; x < n; ++x)
            for (int c = 0; c < 3; ++c) {
                const bool inner = x >= 2 && x < 14 && y >= 2 && y < 14;
                // If the border counted, its 65535 samples would lift the high clip point to 255
                // and change the gain of all three channels.
                s[3 * (y * n + x) + c] = static_cast<WORD>(inner ? ((x + y) % 2 ? hi[c] : lo[c]) : ((x + c) % 2 ? 65535 : 0));
            }
    std::unique_ptr<CScanImage> orig(img->Clone());
    CImageProcessor p;
    float gains[3] = {0, 0, 0};
    // One table begins as 8-bit and is widened, the others are 16-bit from the start; the results
    // must not depend on that.
    CLookupTable r(8), g, b;
    r.SetBits(16);
    AGFuncParams prm{1, img.get(), RECT{0, 0, n, n}, gains, &r, &g, &b, 1};
    ASSERT_EQ(p.AGFunc(prm), 1);
    EXPECT_EQ(gains[0], 1.0f);

    const double M = 65535;
    CLookupTable* tables[3] = {&r, &g, &b};
    for (int c = 0; c < 3; ++c) {
        // Clip points of the two values at 0.1 % and 99.9 %, on the 8-bit scale.
        const int high = hi[c] / 256;
        // The gain brings the high clip point to 220: red has 40000 / 256 = 156 and a gain of
        // about 1.41, green 117 and about 1.88. It is kept as a float, since a double would shift
        // some truncated products by one.
        float gain = 220.0f / static_cast<float>(high);
        if (gain > 4.0f) gain = 4.0f;  // blue: 220 / 50 is above the limit
        auto scaledInverted = [&](double v) { return M - std::min(M, std::trunc(v * double(gain))); };
        // The mapped copy: the bright value becomes the dark one.
        const double Lo = std::floor(scaledInverted(hi[c]) / 256) * 256, Hi = std::floor(scaledInverted(lo[c]) / 256) * 256;
        for (int v = 0; v < 65536; ++v) {
            double x = scaledInverted(v);
            x = (x - Lo) * M / (Hi - Lo);
            x = std::trunc(x < 0 ? 0 : x > M ? M : x);
            // A gamma of 0.25 means the fourth power: x = 32767, about half of full scale, gives
            // 4095.7 and is rounded up to 4096. Rounding up also means that any x above 0 gives at
            // least 1.
            const double want = std::min(M, std::ceil(std::pow(x / M, 1.0 / double(0.25f)) * M));
            ASSERT_EQ(tables[c]->GetData16()[v], want) << "channel " << c << " entry " << v;
        }
    }
    // apply: every sample of the caller's image went through its channel's table
    const WORD* o = reinterpret_cast<const WORD*>(orig->GetBits());
    for (LONG i = 0; i < n * n * 3; ++i) ASSERT_EQ(s[i], tables[i % 3]->GetData16()[o[i]]) << i;
}

TEST(Histogram, CountsOfLargerImagesMatchADirectCount) {
    // Large enough for the 16-bit counts to be split among workers as well.
    CImageProcessor p;
    auto rec = std::make_unique<HistogramRecord>();
    for (int bits : {8, 16})
        for (WORD ch : {1, 3}) {
            CScanImage img;
            const LONG w = bits == 8 ? 67 : 300, h = bits == 8 ? 29 : 256;
            ASSERT_TRUE(img.Create(ch, static_cast<WORD>(bits), w, h, 0, 0));
            uint32_t seed = 99;
            // A fixed seed keeps the pixels the same in each run. Bits 16 to 23 are taken because
            // the lowest bits of such a generator repeat after short periods.
            for (uint64_t i = 0; i < img.GetBlockSize(); ++i) img.GetBits()[i] = static_cast<BYTE>((seed = seed * 1103515245u + 12345u) >> 16);
            const int bins = bits == 8 ? 256 : 65536;
            // Flat copy of the record's layout, four columns per value, so that the whole block
            // can be compared at once and a stray count in any bin is noticed.
            std::vector<int32_t> want(static_cast<size_t>(bins) * 4, 0);
            auto sample = [&](uint64_t i) {
                return bits == 8 ? img.GetBits()[i] : reinterpret_cast<const WORD*>(img.GetBits())[i];
            };
            for (uint64_t px = 0; px < static_cast<uint64_t>(w) * h; ++px) {
                if (ch == 1) {
                    ++want[4 * sample(px)];
                    continue;
                }
                const unsigned r = sample(3 * px), g = sample(3 * px + 1), b = sample(3 * px + 2);
                ++want[4 * r + 1];
                ++want[4 * g + 2];
                ++want[4 * b + 3];
                // The largest sum is 64 * 65535, which fits easily in 32 bits and divides back to
                // 65535, so the index stays inside the table.
                ++want[4 * ((19 * r + 38 * g + 7 * b) / 64)];
            }
            p.BuildHistogram(&img, rec.get());
            const int32_t* got = bits == 8 ? &rec->bins8[0][0] : &rec->bins16[0][0];
            ASSERT_EQ(std::memcmp(got, want.data(), want.size() * 4), 0) << bits << "-bit, " << ch << " channels";
        }
}
