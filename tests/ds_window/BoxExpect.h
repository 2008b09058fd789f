// Comparing a window-free box with its expected edges.
#pragma once
#include <gtest/gtest.h>

#include "WindowShape.h"

inline void ExpectBox(const z58ui::Box& b, int l, int t, int r, int bottom) {
    EXPECT_EQ(b.left, l);
    EXPECT_EQ(b.top, t);
    EXPECT_EQ(b.right, r);
    EXPECT_EQ(b.bottom, bottom);
}
