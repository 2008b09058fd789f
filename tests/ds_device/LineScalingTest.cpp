// Horizontal scaling and narrowing of raw lines, checked on column-coded pixels: every source
// pixel x carries x in its samples, so each output pixel tells which source pixel it came from.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "LineScaling.h"

namespace {

using linescale::ScaleInput;

// P pixels of B bytes, sample b of pixel x = (x + 1) * (b + 1) mod 251 (never 0 for small x).
std::vector<uint8_t> CodedLine(int P, int B) {
    std::vector<uint8_t> line(size_t(P) * B);
    for (int x = 0; x < P; ++x)
        for (int b = 0; b < B; ++b) line[size_t(x) * B + b] = uint8_t(((x + 1) * (b + 1)) % 251);
    return line;
}

// The source pixel an output pixel carries, or -1 for an all-zero pixel.
int SourceOf(const uint8_t* pixel, int B, int P) {
    for (int x = 0; x < P; ++x) {
        bool same = true;
        for (int b = 0; b < B && same; ++b) same = pixel[b] == uint8_t(((x + 1) * (b + 1)) % 251);
        if (same) return x;
    }
    for (int b = 0; b < B; ++b)
        if (pixel[b]) return -2;
    return -1;
}

std::vector<int> Sources(const std::vector<uint8_t>& out, int B, int P) {
    std::vector<int> s;
    for (size_t i = 0; i + B <= out.size(); i += B) s.push_back(SourceOf(&out[i], B, P));
    return s;
}

std::vector<uint8_t> Scale(const std::vector<uint8_t>& raw, const ScaleInput& in, size_t guard = 16) {
    std::vector<uint8_t> work0(4096), work1(4096);
    std::vector<uint8_t> out(size_t(linescale::LineBytes(in.W, in.bytesPerPixel)) + guard, 0xEE);
    linescale::ScaleLine(out.data(), raw.data(), in, work0.data(), work1.data(), work0.size());
    for (size_t i = out.size() - guard; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "written past the line";
    out.resize(out.size() - guard);
    return out;
}

TEST(LineScaling, NarrowingKeepsTheHighByteOfEachSample) {
    std::vector<uint8_t> line = {0x11, 0xA0, 0x22, 0xB1, 0x33, 0xC2, 0x44, 0xD3};
    linescale::NarrowTo8Bits(line.data(), line.size());
    EXPECT_EQ(std::vector<uint8_t>(line.begin(), line.begin() + 4), (std::vector<uint8_t>{0xA0, 0xB1, 0xC2, 0xD3}));
}

TEST(LineScaling, SameResolutionCopiesTheLine) {
    auto raw = CodedLine(40, 3);
    auto out = Scale(raw, ScaleInput{40, 40, 3, 1200, 1200, 0.0f});
    EXPECT_EQ(out, raw);
}

TEST(LineScaling, ColumnDroppingBelow2400) {
    struct Case {
        int s, r, B, P;
        std::vector<int> firstDropped;
    };
    const Case cases[] = {
        {1200, 1000, 3, 120, {6, 13, 19, 25}},  // period 6.0
        {1200, 700, 1, 60, {2, 5, 8, 10}},      // period 2.4
        {600, 300, 6, 40, {2, 5, 7, 9}},        // period 2.0, 48-bit pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << " -> " << c.r << " B=" << c.B);
        const float period = float(c.s) / float(c.s - c.r);
        const int W = c.P * c.r / c.s;
        auto out = Scale(CodedLine(c.P, c.B), ScaleInput{c.P, W, c.B, c.s, c.r, period});
        const std::vector<int> got = Sources(out, c.B, c.P);
        ASSERT_EQ(int(got.size()), W);
        std::set<int> kept(got.begin(), got.end());
        for (int i = 1; i < W; ++i) ASSERT_LT(got[i - 1], got[i]) << "order kept, nothing twice";
        std::vector<int> dropped;
        for (int x = 0; x <= got.back(); ++x)
            if (!kept.count(x)) dropped.push_back(x);
        ASSERT_GE(dropped.size(), c.firstDropped.size());
        EXPECT_EQ(std::vector<int>(dropped.begin(), dropped.begin() + c.firstDropped.size()), c.firstDropped);
    }
}

TEST(LineScaling, DroppingFillsAWiderLineWithoutReadingPastTheRawLine) {
    // W larger than what the raw line can give: the rest is zero, nothing read or written beyond.
    auto out = Scale(CodedLine(12, 3), ScaleInput{12, 20, 3, 1200, 1000, 6.0f});
    std::vector<int> got = Sources(out, 3, 12);
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 11), (std::vector<int>{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11}));
    for (size_t i = 11; i < got.size(); ++i) EXPECT_EQ(got[i], -1);
}

TEST(LineScaling, PixelRepetitionFrom2400) {
    struct Case {
        int s, ry, repeat;
    };
    const Case cases[] = {{4800, 9600, 8}, {4800, 24000, 20}, {2400, 2400, 2}, {4800, 4800, 4}};
    const int P = 24, B = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "s=" << c.s << " ry=" << c.ry);
        const int W = P * c.ry / 1200;  // the horizontal scan runs at 1200 dpi
        auto got = Sources(Scale(CodedLine(P, B), ScaleInput{P, W, B, c.s, c.ry, 0.0f}), B, P);
        ASSERT_EQ(int(got.size()), W);
        for (int x = 0; x < W; ++x) ASSERT_EQ(got[x], x / c.repeat) << "output pixel " << x;
    }
}

TEST(LineScaling, PixelRepetitionStretchesByTheRunningSum) {
    // 6400 dpi from a 1200 dpi line at s = 4800: k = 5, the source advances by P / (W / 5).
    const int P = 30, W = 160, B = 1, k = 5;
    auto got = Sources(Scale(CodedLine(P, B), ScaleInput{P, W, B, 4800, 6400, 0.0f}), B, P);
    const float step = float(P) / float(W / k);
    float sum = 0.0f;
    int src = 0;
    for (int x = 0; x < W; x += k) {
        for (int r = 0; r < k; ++r) ASSERT_EQ(got[x + r], src) << "output pixel " << x + r;
        sum += step;
        src = std::min(int(sum), P - 1);
    }
}

std::vector<int> Bits(const std::vector<uint8_t>& bytes) {
    std::vector<int> bits;
    for (uint8_t b : bytes)
        for (int i = 7; i >= 0; --i) bits.push_back((b >> i) & 1);
    return bits;
}

std::vector<uint8_t> PackBits(const std::vector<int>& bits) {
    std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) out[i / 8] |= uint8_t(0x80 >> (i % 8));
    return out;
}

TEST(LineScaling, OneBitLinesDropAndRepeat) {
    // Source pixel x set when x mod 3 == 0, or x == 7 (so that its drop is visible).
    const int P = 96;
    std::vector<int> src(P);
    for (int x = 0; x < P; ++x) src[x] = (x % 3 == 0 || x == 7) ? 1 : 0;
    const auto raw = PackBits(src);

    // 1200 -> 1000: the 1-bit path drops floor(j * 6 + 1): 7, 13, 19, ...
    const int W = 80;
    std::vector<int> expect;
    std::set<int> dropped;
    for (int j = 1; j <= P / 6; ++j) dropped.insert(j * 6 + 1);
    for (int x = 0; x < P && int(expect.size()) < W; ++x)
        if (!dropped.count(x)) expect.push_back(src[x]);
    EXPECT_EQ(Bits(Scale(raw, ScaleInput{P, W, 0, 1200, 1000, 6.0f})), expect);
    EXPECT_EQ(*dropped.begin(), 7);

    // 4800 -> 9600 from 1200 dpi: every pixel eight times.
    std::vector<int> repeated;
    for (int x = 0; x < P; ++x) repeated.insert(repeated.end(), 8, src[x]);
    EXPECT_EQ(Bits(Scale(raw, ScaleInput{P, 8 * P, 0, 4800, 9600, 0.0f})), repeated);
}

}  // namespace
