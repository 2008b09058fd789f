/*
 * Turns fax output back into pixels so that tests can compare it with an expected page. Raw G3
 * data goes through fax2tiff into a TIFF, which tiffcp and convert then make into a binary PBM for
 * a small reader. The stages pass their results on as files named after the input plus a suffix,
 * so these land beside it. A failed tool ends the chain with an empty bitmap.
 */
#include "FaxTestImages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unistd.h>

namespace faxtest {

std::string TempDir() {
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/faxtest-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

int Run(const std::string& cmd) { return std::system(cmd.c_str()); }

static Bitmap ReadPbm(const std::string& path) {
    const std::vector<uint8_t> d = ReadFile(path);
    Bitmap b;
    size_t i = 0;
    auto token = [&]() {
        std::string t;
        while (i < d.size()) {
            if (d[i] == '#') {
                while (i < d.size() && d[i] != '\n') ++i;
            } else if (isspace(d[i])) {
                // The white space that ends a token stays unread, so after the height exactly one
                // byte remains to be skipped before the pixels.
                if (!t.empty()) break;
                ++i;
            } else {
                t += static_cast<char>(d[i++]);
            }
        }
        return t;
    };
    if (token() != "P4") return b;
    const uint32_t w = std::stoul(token()), h = std::stoul(token());
    ++i;  // the single white-space byte
    // Each row is padded to whole bytes: a width of 10 takes 2 bytes.
    const size_t stride = (w + 7) / 8;
    if (d.size() < i + stride * h) return b;
    b.width = w;
    b.height = h;
    b.black.resize(static_cast<size_t>(w) * h);
    // The leftmost pixel is the highest bit and 1 means black: x = 10 is bit 5 of the row's second
    // byte.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) b.black[static_cast<size_t>(y) * w + x] = (d[i + y * stride + x / 8] >> (7 - x % 8)) & 1;
    return b;
}

Bitmap DecodeTiff(const std::string& tiff) {
    const std::string plain = tiff + ".plain.tif", pbm = tiff + ".pbm";
    if (Run("tiffcp -c none '" + tiff + "' '" + plain + "' 2>/dev/null") != 0) return {};
    if (Run("convert '" + plain + "' 'pbm:" + pbm + "' 2>/dev/null") != 0) return {};
    return ReadPbm(pbm);
}

Bitmap DecodeG3(const std::string& g3, uint32_t width, bool high, std::string* output) {
    const std::string tif = g3 + ".tif", log = g3 + ".log";
    const std::string cmd = "fax2tiff -v -X " + std::to_string(width) + " -R " + (high ? "196" : "98") + " -o '" + tif +
                            "' '" + g3 + "' >'" + log + "' 2>&1";
    const int rc = Run(cmd);
    if (output) {
        const std::vector<uint8_t> l = ReadFile(log);
        output->assign(l.begin(), l.end());
    }
    if (rc != 0) return {};
    return DecodeTiff(tif);
}

bool SameWirePage(const Bitmap& expected, const Bitmap& decoded, const std::string& log) {
    // The character before the 0 matters: a bare search would also accept "10 total bad rows".
    if (log.find(" 0 total bad rows") == std::string::npos && log.find("\n0 total bad rows") == std::string::npos) return false;
    if (decoded.width != expected.width || decoded.height < expected.height || decoded.height > expected.height + 5)
        return false;
    const size_t n = expected.black.size();
    if (!std::equal(expected.black.begin(), expected.black.end(), decoded.black.begin())) return false;
    return std::all_of(decoded.black.begin() + n, decoded.black.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace faxtest
