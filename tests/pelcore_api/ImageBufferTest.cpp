// The work buffer of the line filters: the most lines one call may ask for, plus the two
// neighbour lines, always fit.
#include <vector>

#include "PelcoreApi.h"
#include "PelcoreFixture.h"

namespace {

using ImageBuffer = PelcoreTest;

TEST_F(ImageBuffer, LargestRequestWithNeighbourLinesFits) {
    MakeOpen();
    fake.readScanDataResult = 0;
    c->settings.Shading_Treat_None = 0;
    c->settings.Shading_Treat_Soft = 0;
    c->settings.Gamma_Correct_Soft = 0;
    c->settings.Recover_Sensor_Gap = 0;
    // Line art of 10240 pixels: raw grey lines of 10240 bytes, and the most lines of one call.
    const uint16_t pixels = 10240;
    const uint32_t lines = uint32_t(kImageBufferBytes / pixels);
    c->setup.mode = 1;
    c->setup.lineArtFlag = 1;
    c->setup.sixteenBit = 0;
    c->setup.pixelsPerLine = pixels;
    c->setup.bytesPerLine = pixels;
    c->setup.extraLines = 2;
    c->setup.remainingLines = 3 * lines;
    c->scanning = 1;
    c->getImageCalls = 0;
    std::vector<uint8_t> out(size_t(lines) * pixels / 8);
    // The first call reads the two neighbour lines ahead; a later one keeps them before its lines.
    const uint32_t expectedRead[] = {lines + 2, lines};
    for (uint32_t call = 0; call < 2; ++call) {
        fake.linesRead = 0;
        EXPECT_EQ(Pel_GetImage(uint16_t(lines), out.data()), 0) << call;
        EXPECT_EQ(fake.linesRead, expectedRead[call]) << call;
    }
    EXPECT_EQ(c->setup.remainingLines, lines);
}

}  // namespace
