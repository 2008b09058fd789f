/*
 * Turns the argument list into a ScanOptions, checking values before the host talks to a source,
 * and names the output file of each frame. ParseOptions walks the arguments once; numeric values
 * pass through Number or Integer, which leave their output alone when they refuse. The first bad
 * argument stops the walk with a message, but fields set before it keep their new values, so opt
 * is meaningful only after a true result.
 */
#include "Options.h"

#include <cerrno>
#include <cstdlib>

namespace {

bool Number(const std::string& s, double lo, double hi, double& out) {
    // strtod turns an empty string into 0 with nothing left over, so without this test the gap in
    // "1,,3,4" would count as 0.
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // *end refuses trailing text such as "150dpi", errno refuses numbers beyond a double's range,
    // and the negated range test also refuses "nan", for which both comparisons are false.
    if (errno || *end || !(v >= lo && v <= hi)) return false;
    out = v;
    return true;
}

bool Integer(const std::string& s, int lo, int hi, int& out) {
    double v;
    // The range is checked first, so int(v) cannot overflow. "8.0" passes as 8, while 8.5 differs
    // from int(8.5) = 8 and is refused.
    if (!Number(s, lo, hi, v) || v != int(v)) return false;
    out = int(v);
    return true;
}

}  // namespace

std::string ScanOptions::FrameFile(int n) const {
    if (n <= 1) return out;
    size_t slash = out.find_last_of("\\/");
    size_t dot = out.find_last_of('.');
    // A dot before the last slash belongs to a directory: for "out.d/scan" the dot is at 3 and the
    // slash at 5, so frame 3 becomes "out.d/scan-3". "scan.bmp" gives "scan-2.bmp".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = out.size();
    return out.substr(0, dot) + "-" + std::to_string(n) + out.substr(dot);
}

bool ParseOptions(const std::vector<std::string>& args, ScanOptions& opt, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // It is taken whatever it looks like: "--out --ui" names a file "--ui".
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            opt.help = true;
        } else if (a == "--list") {
            opt.list = true;
        } else if (a == "--ui") {
            opt.ui = true;
        } else if (a == "--pixel") {
            if (!value(v)) return false;
            if (v == "bw") opt.pixel = ScanOptions::Pixel::bw;
            else if (v == "gray") opt.pixel = ScanOptions::Pixel::gray;
            else if (v == "rgb") opt.pixel = ScanOptions::Pixel::rgb;
            else return error = "--pixel takes bw, gray or rgb", false;
        } else if (a == "--bits") {
            if (!value(v)) return false;
            if (!Integer(v, 1, 48, opt.bits) ||
                (opt.bits != 1 && opt.bits != 8 && opt.bits != 16 && opt.bits != 24 && opt.bits != 48))
                return error = "--bits takes 1, 8, 16, 24 or 48", false;
        } else if (a == "--dpi") {
            if (!value(v)) return false;
            // 32767 is the largest whole part that the signed 16-bit half of a TW_FIX32 holds.
            if (!Number(v, 1, 32767, opt.dpi)) return error = "--dpi takes a resolution from 1 to 32767", false;
        } else if (a == "--area") {
            if (!value(v)) return false;
            std::vector<std::string> parts;
            size_t start = 0;
            for (;;) {
                size_t comma = v.find(',', start);
                // The piece after the last comma is added even when empty: "1,2,3," gives four
                // parts, and Number refuses the fourth.
                parts.push_back(v.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            double e[4];
            bool ok = parts.size() == 4;
            for (size_t k = 0; ok && k < 4; ++k) ok = Number(parts[k], 0, 1000, e[k]);
            // ok must be tested first: after a refused part, e is not completely filled.
            if (!ok || !(e[2] > e[0]) || !(e[3] > e[1]))
                return error = "--area takes left,top,right,bottom in inches (right > left, bottom > top)", false;
            for (int k = 0; k < 4; ++k) opt.area[k] = e[k];
            opt.haveArea = true;
        } else if (a == "--xfer") {
            if (!value(v)) return false;
            if (v == "native") opt.xfer = ScanOptions::Xfer::native;
            else if (v == "memory") opt.xfer = ScanOptions::Xfer::memory;
            else if (v == "file") opt.xfer = ScanOptions::Xfer::file;
            else return error = "--xfer takes native, memory or file", false;
        } else if (a == "--out") {
            if (!value(v)) return false;
            if (v.empty() || v.size() > 250) return error = "--out takes a file name of 1 to 250 characters", false;
            opt.out = v;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            if (!Integer(v, 1, 8, opt.frames)) return error = "--frames takes 1 to 8", false;
        } else if (a == "--cancel-after") {
            if (!value(v)) return false;
            // The lower limit keeps 0 free for its meaning in ScanOptions, no press at all.
            if (!Number(v, 0.01, 3600, opt.cancelAfter))
                return error = "--cancel-after takes seconds from 0.01 to 3600", false;
        } else if (a == "--source") {
            if (!value(v)) return false;
            // 33 characters and the terminator fill the 34 bytes of a TWAIN TW_STR32, where the
            // host puts this name.
            if (v.empty() || v.size() > 33) return error = "--source takes a name of 1 to 33 characters", false;
            opt.source = v;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

// The defaults in brackets repeat the initial values in ScanOptions; change both together.
const char* UsageText() {
    return "usage: z58scan [options]\n"
           "Scans through the TWAIN Source Manager with the source \"KOVALTE Z58\" and writes BMP files.\n"
           "  --pixel bw|gray|rgb     pixel type (rgb)\n"
           "  --bits N                bits per pixel: 1, 8, 16, 24 or 48 (1, 8 or 24 by pixel type)\n"
           "  --dpi N                 resolution in dots per inch (150)\n"
           "  --area l,t,r,b          scan area in inches (the source's default)\n"
           "  --xfer native|memory|file  transfer mechanism (native)\n"
           "  --out FILE              output file (scan.bmp); frame n > 1 goes to FILE-n\n"
           "  --ui                    show the source's window; the scan starts from it\n"
           "  --frames N              number of frames to transfer, 1 to 8 (1)\n"
           "  --source NAME           the source to use (\"KOVALTE Z58\")\n"
           "  --cancel-after S        press Cancel in the source's progress window S seconds\n"
           "                          into each transfer (for tests)\n"
           "  --list                  list the sources and exit\n"
           "  --help                  show this text\n";
}
