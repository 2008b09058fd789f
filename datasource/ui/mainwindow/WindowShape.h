// The shapes and places of the captionless windows, free of window calls: the main dialog's
// rounded top, the skinned pop-ups' shape, centring and the drag strip.
#pragma once

namespace z58ui {

struct Box {
    int left, top, right, bottom;
};

// A window region: the union of a rounded rectangle and a plain one.
struct WindowShape {
    Box rounded;
    int ellipse;       // width and height of the rounded rectangle's corner ellipse
    Box plain;
    int plainEllipse;  // 0: a rectangle; 1: a rounded rectangle with a 1 x 1 ellipse (which leaves
                       // out the right column and the bottom row)
};

constexpr int kMainWidth = 600;
constexpr int kMainHeight = 505;

// The main dialog from its window rectangle in client coordinates (l, t, r, b): with L = |l|,
// T = |t|, R = min(r, L + 600), H = T + 505 the rounded rectangle (l, t, R, b / 2) with a 22 x 22
// ellipse and the 1 x 1 rounded rectangle (L, H / 3, R, H / 3 + H), integer division truncating.
WindowShape MainDialogShape(const Box& windowInClient);

// A skinned pop-up of W x H pixels from its window rectangle in client coordinates: the rounded
// rectangle (l, t, l + W, b / 2) with a 26 x 26 ellipse and the rectangle
// (|l|, |t| + 22, |l| + W, |t| + H + 2).
WindowShape PopupShape(const Box& windowInClient, int width, int height);

struct Point {
    int x, y;
};

// Top-left corner of a window of that size centred on the screen: screen width / 2 - width / 2,
// screen height / 2 - height / 2, each half truncated (the main dialog: - 300 and - 252).
Point CentredOrigin(int screenWidth, int screenHeight, int width, int height);

// The band along the top of a client area that drags the window: (0, 0)-(width - margin, height).
Box DragStrip(int clientWidth, int height, int rightMargin);

}  // namespace z58ui
