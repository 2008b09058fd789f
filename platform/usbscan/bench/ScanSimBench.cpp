// How fast the simulated chip produces scan data: full-width lines at 1200 and 300 dpi, colour
// 16-bit and 8-bit, through the transport in 24-line pieces; then the scan engine alone over the
// glass (the built-in chart on the lid's backing, and the film holder under the transparency lamp).
// Prints lines/s and MB/s, and for the glass (read on one thread, then with the renderer's workers)
// a checksum of the lines, which stays the same while the rendering is made faster.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "GlassScan.h"
#include "ScanEngine.h"
#include "SimDevice.h"

using namespace usbsim;

namespace {

struct Case {
    const char* name;
    int q, dpiReg, bits;
    uint32_t pixels, lines;
};

void Pairs(SimDevice& d, uint64_t h, std::vector<uint8_t> p) {
    VendorRequest rq{kSelRegister, uint32_t(p.size()), p.data(), 0};
    d.Ioctl(1, h, kIoctlWriteRegisters, nullptr, 0, &rq, nullptr, 0, 0);
}

void Run(const Case& c) {
    SimDevice d;
    uint32_t err;
    uint64_t h = d.Open("\\\\.\\UsbScan0", err);
    uint32_t bpl = c.pixels * 3 * (c.bits / 8);
    int start = 354 / c.q, end = start + int(c.pixels * 1200 / c.dpiReg);
    Pairs(d, h, {0x09, 0x10, 0x06, 0xB8, 0x05, 0x40, 0x34, 18, 0x04, uint8_t(c.bits == 16 ? 0x40 : 0), 0x18,
                 uint8_t(c.q - 1), 0x30, uint8_t((start + 18) >> 8), 0x31, uint8_t(start + 18), 0x32,
                 uint8_t((end + 18) >> 8), 0x33, uint8_t(end + 18), 0x2C, uint8_t(c.dpiReg >> 8), 0x2D,
                 uint8_t(c.dpiReg)});
    uint32_t mw = 2000 + bpl;
    Pairs(d, h, {0x35, uint8_t(mw >> 16), 0x36, uint8_t(mw >> 8), 0x37, uint8_t(mw), 0x25, uint8_t(c.lines >> 16),
                 0x26, uint8_t(c.lines >> 8), 0x27, uint8_t(c.lines), 0x38, 0x2D, 0x39, 0x50, 0x03, 0x10, 0x01, 1,
                 0x0F, 0xFF});
    std::vector<uint8_t> buf(24 * size_t(bpl) + 512);
    auto t0 = std::chrono::steady_clock::now();
    uint64_t total = 0, want = uint64_t(bpl) * c.lines;
    while (total < want) {
        uint32_t n = uint32_t(std::min<uint64_t>(24ull * bpl, want - total));
        std::vector<uint8_t> sel = {0x45};
        VendorRequest rs{kSelRegister, 1, sel.data(), 0};
        d.Ioctl(1, h, kIoctlWriteRegisters, nullptr, 0, &rs, nullptr, 0, 0);
        uint8_t hd[8] = {0, 0, 0x82, 0, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        VendorRequest rh{kSelBulkHeader, 8, hd, 0};
        d.Ioctl(1, h, kIoctlWriteRegisters, nullptr, 0, &rh, nullptr, 0, 0);
        uint32_t got = 0;
        while (got < n) {
            IoResult r = d.Read(1, h, buf.data(), std::min<uint32_t>(n - got, 61440), 0);
            if (r.status != IoStatus::Ok || !r.bytes) {
                printf("%s: read failed\n", c.name);
                return;
            }
            got += r.bytes;
        }
        total += got;
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    printf("%-28s %6u px  %5u lines  %8.0f lines/s  %7.1f MB/s\n", c.name, c.pixels, c.lines, c.lines / s,
           total / s / 1e6);
}

void RunGlass(const GlassCase& c) {
    GlassScan g(c);
    if (!g.error.empty()) {
        printf("%s: %s\n", c.name, g.error.c_str());
        return;
    }
    const ScanParams& p = g.in.p;
    // Read as the transport reads, in pieces of 61440 bytes, on one thread and then with the
    // renderer's worker threads; the checksum afterwards.
    std::vector<uint8_t> stream(size_t(p.bytesPerLine) * c.lines);
    for (int workers : {0, RenderWorkers()}) {
        ScanEngine engine;
        engine.SetWorkers(workers);
        engine.Begin(g.in, g.optics, g.scene);
        auto t0 = std::chrono::steady_clock::now();
        size_t at = 0;
        while (engine.Remaining()) at += engine.Read(stream.data() + at, std::min<size_t>(61440, stream.size() - at));
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        uint64_t sum = 1469598103934665603ull;  // FNV-1a of every byte
        for (uint8_t b : stream) sum = (sum ^ b) * 1099511628211ull;
        printf("%-28s %6u px  %5u lines  %d+1 threads  %7.1f MB/s  sum %016llx\n", c.name, c.pixels, c.lines,
               workers, double(p.bytesPerLine) * c.lines / s / 1e6, (unsigned long long)sum);
    }
}

}  // namespace

int main() {
    const Case cases[] = {
        {"1200 dpi colour 16-bit", 1, 1200, 16, 10200, 600},
        {"1200 dpi colour 8-bit", 1, 1200, 8, 10200, 600},
        {"300 dpi colour 16-bit", 4, 1200, 16, 2550, 2000},
        {"150 dpi colour 8-bit", 4, 600, 8, 1275, 3000},
    };
    for (const auto& c : cases) Run(c);
    printf("over the glass, the scan engine alone:\n");
    const GlassCase glass[] = {
        {"1200 dpi colour 8-bit", 3, 8, 1, 1200, 10200, 400, false},
        {"1200 dpi colour 16-bit", 3, 16, 1, 1200, 10200, 400, false},
        {"600 dpi colour 8-bit", 3, 8, 2, 1200, 5100, 800, false},
        {"300 dpi colour 8-bit", 3, 8, 4, 1200, 2550, 1600, false},
        {"1200 dpi film colour 8-bit", 3, 8, 1, 1200, 10200, 400, true},
    };
    for (const auto& c : glass) RunGlass(c);
    return 0;
}
