// The memory transfer's per-line tables and the sharpening ring.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "ImageProcessor.h"
#include "LinePipeline.h"
#include "LookupTable.h"

namespace {

// The tables are chosen so that a swapped order, a skipped table or a second pass over a sample
// changes the bytes compared at the end.
TEST(LineTables, CurvesMasterThenChannelAndEachSampleOnce) {
    CLookupTable add1(8), twice(8);
    for (int i = 0; i < 256; ++i) {
        add1.GetData()[i] = BYTE(i + 1);
        twice.GetData()[i] = BYTE(2 * i);
    }
    xfer::FinishSettings s;
    s.curveTables = true;
    s.curve.master = &add1;
    s.curve.red = &twice;
    BYTE line[6] = {1, 2, 3, 10, 20, 30};
    // Six bytes at three a pixel are two pixels. Red 1 goes through the master to 2 and then
    // through its own table to 4; the other order would give 3. Green and blue have no table of
    // their own, so 2 and 3 stop at the master's 3 and 4.
    xfer::ApplyLineTables(line, 6, 3, s);
    const BYTE want[6] = {4, 3, 4, 22, 21, 31};
    EXPECT_EQ(0, memcmp(line, want, 6));
    // Grey: adjust master then curve master.
    xfer::FinishSettings g;
    g.adjustTables = g.curveTables = true;
    g.adjust.master = &twice;
    g.curve.master = &add1;
    BYTE grey[3] = {1, 2, 3};
    // 3 is doubled to 6 by the adjust table and raised to 7 by the curve; curve first would give
    // 8.
    xfer::ApplyLineTables(grey, 3, 1, g);
    EXPECT_EQ(grey[0], 3);
    EXPECT_EQ(grey[2], 7);
    // 48-bit: each of the W pixels once per table, 16-bit tables.
    CLookupTable inv16(16);
    for (int i = 0; i < 65536; ++i) inv16.GetData16()[i] = WORD(65535 - i);
    xfer::FinishSettings w;
    w.adjustTables = true;
    w.adjust.red = w.adjust.green = w.adjust.blue = &inv16;
    WORD px[6] = {0, 1, 2, 100, 200, 65535};
    // Twelve bytes at six a pixel. The table is its own inverse, so a second pass would bring 200
    // back instead of 65335.
    xfer::ApplyLineTables(reinterpret_cast<uint8_t*>(px), sizeof px, 6, w);
    EXPECT_EQ(px[0], 65535);
    EXPECT_EQ(px[4], 65335);
    EXPECT_EQ(px[5], 0);
}

// Reference: sharpen line y of lines with the edge lines standing in for missing neighbours.
std::vector<BYTE> Expected(const std::vector<std::vector<BYTE>>& lines, int y, int W, int B, int type) {
    const int n = int(lines.size());
    const int rows[3] = {y > 0 ? y - 1 : 0, y, y + 1 < n ? y + 1 : n - 1};
    std::vector<std::vector<BYTE>> ring(3, std::vector<BYTE>((W + 2) * B));
    for (int k = 0; k < 3; ++k) {
        memcpy(ring[k].data() + B, lines[rows[k]].data(), W * B);
        memcpy(ring[k].data(), ring[k].data() + B, B);
        // Pixels start one pixel in, so the last one lies at W * B: for W = 5 and B = 3 it is
        // copied from byte 15 to byte 18, the spare pixel on the right.
        memcpy(ring[k].data() + (W + 1) * B, ring[k].data() + W * B, B);
    }
    BYTE* r[3] = {ring[0].data(), ring[1].data(), ring[2].data()};
    std::vector<BYTE> out(W * B);
    CImageProcessor().SharpenRow(out.data(), r, W, 0, B, type);
    return out;
}

// Output runs one line behind input: n pushes give n - 1 lines and the flush gives the last, so a
// single line comes from the flush alone. A second flush has nothing left and answers false.
TEST(SharpenRing, EveryLineComesOutOnceWithItsNeighbours) {
    const int W = 5;
    for (int B : {1, 3}) {
        for (int n : {1, 2, 3, 7}) {
            SCOPED_TRACE(testing::Message() << B << " bytes, " << n << " lines");
            std::vector<std::vector<BYTE>> lines(n, std::vector<BYTE>(W * B));
            for (int y = 0; y < n; ++y)
                for (int i = 0; i < W * B; ++i) lines[y][i] = BYTE((y * 71 + i * 29) % 256);
            xfer::SharpenRing ring;
            ASSERT_TRUE(ring.Reset(W, B, 1));
            std::vector<std::vector<BYTE>> out;
            std::vector<BYTE> o(W * B);
            for (int y = 0; y < n; ++y) {
                const bool produced = ring.Push(lines[y].data(), o.data());
                EXPECT_EQ(produced, y > 0) << "the first line waits for its lower neighbour";
                // The vector is copied, because o is overwritten by the next line.
                if (produced) out.push_back(o);
            }
            ASSERT_TRUE(ring.Flush(o.data()));
            out.push_back(o);
            EXPECT_FALSE(ring.Flush(o.data()));
            ASSERT_EQ(int(out.size()), n);
            for (int y = 0; y < n; ++y) EXPECT_EQ(out[y], Expected(lines, y, W, B, 1)) << "line " << y;
        }
    }
}

}  // namespace
