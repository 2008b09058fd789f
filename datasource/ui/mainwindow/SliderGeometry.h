// Geometry of the skinned slider: where the channel and the thumb are drawn and which position a
// point of the control stands for. Integer arithmetic, truncating toward zero; no window calls.
#pragma once

namespace SliderGeometry {

// Width the control is given for a layout width: the layout less 5 pixels on each side when that
// fits the channel bitmap, else the channel's own width.
int FittedWidth(int layoutWidth, int channelWidth);

// The two pieces of a channel bitmap drawn into a narrower control: columns 0..left-1 go to x 0,
// the bitmap from column right onward goes to x left, so that both ends of the channel show.
struct ChannelPieces {
    int left;
    int right;
};
ChannelPieces SplitChannel(int channelWidth, int drawnWidth);

// Left edge of the thumb for an offset (position - minimum) within a range span (maximum - minimum)
// over a travel of (width - thumb width) pixels; 0 for an empty range.
int ThumbLeft(int offset, int travel, int span);

// The position whose thumb is centred under x; the current position when the thumb has no room
// to travel (not clamped to the range).
int PositionAt(int x, int minimum, int maximum, int thumbWidth, int width, int current);

// The position limited to [minimum, maximum] (maximum wins when the range is reversed).
int Clamp(int position, int minimum, int maximum);

}  // namespace SliderGeometry
