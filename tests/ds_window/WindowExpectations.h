// What the main window's table of controls says (rectangles in client pixels, bitmaps), written
// out from the window's description, and the string table of the module under test.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace expect {

struct ControlRect {
    int id;
    int x, y, width, height;
};
// Every control of the main dialog at its place.
extern const std::vector<ControlRect> kControls;

// Controls shown in Primary mode (no film, no preview) and in Advanced mode on page 0.
extern const std::vector<int> kShownPrimary;
extern const std::vector<int> kShownAdvanced;
// Shown in neither mode without a film or a preview.
extern const std::vector<int> kAlwaysHidden;

struct Face {
    int id;
    unsigned bitmap;
};
// The bitmap each visible control shows in a fresh window without a preview.
extern const std::vector<Face> kPrimaryFaces;
extern const std::vector<Face> kAdvancedFaces;  // on the General Setting page

struct PageFace {
    int page;  // the Image Adjust page's child dialog
    int x, y;  // where the bitmap's top-left corner lies in the page's client area
    unsigned bitmap;
};
// What each adjustment panel shows in black-and-white mode: its background, and on the General
// Adjust page the threshold label in place of the sharpening label.
extern const std::vector<PageFace> kAdjustBlackAndWhiteFaces;

// A text of the module's string table.
std::wstring ModuleString(const std::string& modulePath, UINT id);

}  // namespace expect
