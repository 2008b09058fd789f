/*
 * Converts between slider positions and pixels and works out how the channel bitmap is fitted.
 */
#include "SliderGeometry.h"

#include <cstdint>

namespace SliderGeometry {

// A layout of 210 over a channel of 210 gives 200; a layout of 230 leaves 220, too wide, and gives
// 210.
int FittedWidth(int layoutWidth, int channelWidth) {
    const int inner = layoutWidth - 10;
    return inner > 0 && inner <= channelWidth ? inner : channelWidth;
}

ChannelPieces SplitChannel(int channelWidth, int drawnWidth) {
    const int half = channelWidth / 2;
    const int dropped = (channelWidth - drawnWidth) / 2;
    return {half - dropped, half + dropped};
}

int ThumbLeft(int offset, int travel, int span) {
    if (span == 0) return 0;
    // Multiplication first; 64 bits so that a wide range cannot overflow it.
    return static_cast<int>(static_cast<int64_t>(offset) * travel / span);
}

// Inverse of ThumbLeft up to rounding: width 200, thumb 20, range 0..100 and x 100 give 100 * 90 /
// 180 = 50.
int PositionAt(int x, int minimum, int maximum, int thumbWidth, int width, int current) {
    const int travel = width - thumbWidth;
    if (travel == 0) return current;
    return minimum + static_cast<int>(static_cast<int64_t>(maximum - minimum) * (x - thumbWidth / 2) / travel);
}

int Clamp(int position, int minimum, int maximum) {
    if (position < minimum) position = minimum;
    if (position > maximum) position = maximum;
    return position;
}

}  // namespace SliderGeometry
