// What the skinned windows share: the shape given to a window, a background bitmap held in an
// off-screen surface and copied to the client area, the drag strip answered as a caption, and the
// colours of edit and list-box parts.
#pragma once
#include <afxwin.h>

#include "WindowShape.h"

class COffscreenBitmap;

// Builds the shape's region and gives it to the window; FALSE when a region cannot be made or set
// (the parts are deleted in every case, the region belongs to the window once set).
BOOL ApplyWindowShape(HWND window, const z58ui::WindowShape& shape, BOOL redraw);
// The window rectangle in the window's own client coordinates.
z58ui::Box WindowBoxInClient(HWND window);

// Loads a module bitmap, (re)creates the surface at its size and copies the bitmap into it. The
// size goes to *size when given. FALSE when the bitmap or the surface cannot be had.
BOOL LoadSurface(COffscreenBitmap& surface, UINT bitmapId, CSize* size = nullptr);
// Copies the surface to the window's client area (client size).
void PaintSurface(CWnd& window, COffscreenBitmap* surface);

// WM_NCHITTEST: the framework's answer, but HTCAPTION for a client point inside the drag strip.
LRESULT DragStripHitTest(CWnd& window, LRESULT frameworkAnswer, CPoint screenPoint, const RECT* strip);
// WM_CTLCOLOR: edit and list-box parts on RGB(212,208,199) with the shared dialog brush; other
// parts keep the framework's brush.
HBRUSH EditPartColour(CDC* pDC, UINT nCtlColor, HBRUSH frameworkBrush);
