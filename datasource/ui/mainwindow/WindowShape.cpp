/*
 * Works out the regions, origins and drag bands of captionless windows as plain integers, leaving
 * the window calls to the caller.
 */
#include "WindowShape.h"

namespace z58ui {

namespace {
int Abs(int v) { return v < 0 ? -v : v; }
}  // namespace

WindowShape MainDialogShape(const Box& w) {
    const int L = Abs(w.left), T = Abs(w.top);
    // The window (-3, -3, 597, 502) gives L = T = 3, R = 597 and H = 508, so the plain box is (3,
    // 169, 597, 677).
    const int R = w.right < L + kMainWidth ? w.right : L + kMainWidth;
    const int H = T + kMainHeight;
    return WindowShape{{w.left, w.top, R, w.bottom / 2}, 22, {L, H / 3, R, H / 3 + H}, 1};
}

WindowShape PopupShape(const Box& w, int width, int height) {
    const int L = Abs(w.left), T = Abs(w.top);
    return WindowShape{{w.left, w.top, w.left + width, w.bottom / 2}, 26, {L, T + 22, L + width, T + height + 2}, 0};
}

Point CentredOrigin(int screenWidth, int screenHeight, int width, int height) {
    return Point{screenWidth / 2 - width / 2, screenHeight / 2 - height / 2};
}

Box DragStrip(int clientWidth, int height, int rightMargin) { return Box{0, 0, clientWidth - rightMargin, height}; }

}  // namespace z58ui
