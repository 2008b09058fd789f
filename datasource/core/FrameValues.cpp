/*
 * Stores the frame values and gives them their defaults through a static object's constructor, so
 * they are filled before any explicit reset.
 */
#include "FrameValues.h"

FrameValues g_FrameValues[kFrameCount];

void ResetFrameValues() {
    for (FrameValues& f : g_FrameValues) f = FrameValues{2, 1, 8, 24, {0.0f, 0.0f, 8.5f, 11.69f}, 0, 0, 0, 0};
}

namespace {
struct InitialFrames {
    InitialFrames() { ResetFrameValues(); }
} s_initialFrames;
}  // namespace

FrameValues& FrameAt(int f) {
    if (f < 0) f = 0;
    if (f >= kFrameCount) f = kFrameCount - 1;
    return g_FrameValues[f];
}
