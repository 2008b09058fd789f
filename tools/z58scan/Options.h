// Command line of z58scan.
#pragma once
#include <string>
#include <vector>

struct ScanOptions {
    enum class Pixel { bw, gray, rgb };
    enum class Xfer { native, memory, file };

    Pixel pixel = Pixel::rgb;
    int bits = 0;             // 0: the usual depth of the pixel type (1, 8, 24)
    double dpi = 150;
    bool haveArea = false;
    double area[4] = {};      // left, top, right, bottom in inches
    Xfer xfer = Xfer::native;
    std::string out = "scan.bmp";
    bool ui = false;
    int frames = 1;
    double cancelAfter = 0;   // seconds into each transfer to press the source's Cancel; 0: never
    std::string source = "KOVALTE Z58";
    bool list = false;
    bool help = false;

    int Bits() const { return bits ? bits : pixel == Pixel::bw ? 1 : pixel == Pixel::gray ? 8 : 24; }
    // File name of frame n (from 1): the given name, then "<stem>-<n><ext>".
    std::string FrameFile(int n) const;
};

// Parses argv[1..]; on a bad option returns false with a message in error.
bool ParseOptions(const std::vector<std::string>& args, ScanOptions& opt, std::string& error);
const char* UsageText();
