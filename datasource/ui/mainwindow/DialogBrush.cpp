/*
 * Hands out the same brush handle on every call, so callers must not delete it.
 */
#include "DialogBrush.h"

HBRUSH GetDialogBkBrush() {
    static ModuleBrush brush(RGB(212, 208, 199));
    return brush.Handle();
}
