// The slider's geometry (window-free, natively under the sanitizers too): the layouts of the
// Parts' examples and the ranges that must not divide by zero.
#include <gtest/gtest.h>

#include <climits>

#include "SliderGeometry.h"

using namespace SliderGeometry;

TEST(SliderGeometry, FittedWidthAndChannelPieces) {
    EXPECT_EQ(FittedWidth(110, 100), 100);
    EXPECT_EQ(FittedWidth(70, 100), 60);
    EXPECT_EQ(FittedWidth(120, 100), 100) << "wider than the channel: the channel's width";
    EXPECT_EQ(FittedWidth(10, 100), 100) << "no room: the channel's width";
    const ChannelPieces narrow = SplitChannel(100, 60);
    EXPECT_EQ(narrow.left, 30);
    EXPECT_EQ(narrow.right, 70);
    const ChannelPieces whole = SplitChannel(100, 100);
    EXPECT_EQ(whole.left, 50);
    EXPECT_EQ(whole.right, 50);
}

TEST(SliderGeometry, DegenerateRangesAndWideRanges) {
    EXPECT_EQ(ThumbLeft(0, 89, 0), 0);
    EXPECT_EQ(PositionAt(40, 5, 5, 11, 11, 5), 5) << "no travel: the position stays";
    EXPECT_EQ(ThumbLeft(24000, 300, 24000), 300);
    EXPECT_EQ(PositionAt(305, 0, INT_MAX / 2, 10, 310, 0), INT_MAX / 2);
    EXPECT_EQ(Clamp(105, 0, 100), 100);
    EXPECT_EQ(Clamp(-1, 0, 100), 0);
}
