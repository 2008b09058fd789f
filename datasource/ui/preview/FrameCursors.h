// The system cursor of a frame-editing cursor kind.
#pragma once
#include <windows.h>

#include "FrameTracking.h"

namespace z58ui {

inline LPCSTR FrameCursorName(FrameCursor c) {
    switch (c) {
    case FrameCursor::SizeNwse: return IDC_SIZENWSE;
    case FrameCursor::SizeNesw: return IDC_SIZENESW;
    case FrameCursor::SizeWe: return IDC_SIZEWE;
    case FrameCursor::SizeNs: return IDC_SIZENS;
    case FrameCursor::SizeAll: return IDC_SIZEALL;
    default: return IDC_CROSS;
    }
}

}  // namespace z58ui
