/*
 * Drives whole scans through the library's exports against the simulator DLL and keeps the
 * delivered bytes in a form that tests can measure. One Sim, shared by the whole process, holds
 * the DLL's entry points, and each test reloads the default scenario before it attaches the
 * library and opens the device. Start has to succeed before Read, because it sizes the Image from
 * what the setup answers. Read then appends lines and records codes and guard damage, while Sample
 * and At decode those bytes by the request stored in the Image.
 */
#include "ScanFixture.h"

#include <algorithm>
#include <cstring>

#include "SimProtocol.h"

namespace scantest {

constexpr size_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0xA5;

bool Sim::Load() {
    if (dll) return true;
    // Set before the load, so that the variable is already there when the DLL's start-up code
    // runs.
    SetEnvironmentVariableA("Z58_SIMULATOR", "default");
    dll = LoadLibraryA("UsbScanSim.dll");
    if (!dll) return false;
    load = reinterpret_cast<PFN_SimLoadScenario>(GetProcAddress(dll, "SimLoadScenario"));
    fault = reinterpret_cast<PFN_SimSetFault>(GetProcAddress(dll, "SimSetFault"));
    state = reinterpret_cast<PFN_SimGetState>(GetProcAddress(dll, "SimGetState"));
    advance = reinterpret_cast<PFN_SimAdvanceClock>(GetProcAddress(dll, "SimAdvanceClock"));
    return load && fault && state && advance;
}

std::string Sim::State() {
    char buf[4096] = "";
    state(buf, sizeof buf);
    return buf;
}

Sim& TheSim() {
    static Sim sim;
    return sim;
}

// With 656 pixels, 16-bit colour gives 656 * 3 * 2 = 3936 bytes and line art 82; line art ignores
// `bits`.
uint32_t DeliveredLineBytes(const Request& r, uint32_t pixels) {
    if (r.mode == 2) return pixels / 8;
    return pixels * (r.mode == 0 ? 3 : 1) * (r.bits == 0x80 ? 2 : 1);
}

ScanSetup SetupOf(const Request& r) {
    ScanSetup s = {};
    s.top = r.top;
    s.bottom = r.bottom;
    s.left = r.left;
    s.right = r.right;
    s.xResolution = s.yResolution = r.dpi;
    s.colorMode = r.mode;
    s.bitCode = r.bits;
    s.colorOrder = r.order;
    s.planar = r.planar;
    return s;
}

int Image::Sample(uint32_t x, uint32_t y, int channel) const {
    const Request& r = request;
    const size_t line = size_t(y) * lineBytes;
    // The leftmost pixel is the top bit: x = 10 tests mask 0x20 of byte 1, and a set bit is white.
    if (r.mode == 2) return (data[line + x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    const bool wide = r.bits == 0x80;
    const uint32_t channels = r.mode == 0 ? 3 : 1;
    size_t index;
    // Planar lines hold one whole channel after another. At 656 pixels, channel 1 of x = 10 is
    // sample 666; interleaved it is 31.
    if (r.mode == 0 && r.planar) index = size_t(channel) * pixels + x;
    else index = size_t(x) * channels + (r.mode == 0 ? channel : 0);
    if (wide) {
        uint16_t v;
        std::memcpy(&v, &data[line + 2 * index], 2);
        return v >> 8;
    }
    return data[line + index];
}

int Image::At(double xMm, double yMm, int channel) const {
    const int cx = int(PxOf(xMm)), cy = int(LineOf(yMm));
    std::vector<int> v;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int x = cx + dx, y = cy + dy;
            // Clipped to the lines received so far, since the rest of `data` is still zero and
            // would pass for black.
            if (x >= 0 && y >= 0 && uint32_t(x) < pixels && uint32_t(y) < delivered) v.push_back(Sample(x, y, channel));
        }
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void ScanTest::SetUpTestSuite() { ASSERT_TRUE(TheSim().Load()); }

void ScanTest::SetUp() {
    ASSERT_TRUE(TheSim().load("default"));
    // Moves and lines take their time on the virtual clock: a missing wait shows as a warning.
    ASSERT_TRUE(TheSim().fault("timing=paced"));
    ASSERT_TRUE(PelcoreAttach());
    c = g_controller;

    ASSERT_EQ(Pel_OpenDevice(), 0) << TheSim().State();
}

void ScanTest::TearDown() {
    // Teardown also runs after a SetUp that failed early, when `c` may still be null.
    if (c) Pel_CloseDevice();
    const std::string state = TheSim().State();
    EXPECT_EQ(z58test::SimWarningCount(state), 0) << "protocol warnings: " << state;
    PelcoreDetach();
    c = nullptr;
}

uint8_t ScanTest::Start(const Request& r, Image& image) {
    image = Image{};
    image.request = r;
    ScanSetup s = SetupOf(r);
    // The setup answers in `s` itself; on failure the image keeps its request but has no sizes.
    if (const uint8_t code = Pel_SetupScan(sizeof s, &s)) return code;
    image.pixels = s.pixelsPerLine;
    image.lines = s.lines;
    image.lineBytes = DeliveredLineBytes(r, image.pixels);
    image.data.assign(size_t(image.lines) * image.lineBytes, 0);
    return Pel_StartScan();
}

void ScanTest::Read(Image& image, uint32_t perCall, uint32_t lines) {
    const uint32_t target = lines ? std::min(image.delivered + lines, image.lines) : image.lines;
    std::vector<uint8_t> buffer(size_t(perCall) * image.lineBytes + kGuardBytes);
    while (image.delivered < target) {
        // Refilled before each call, or data from the previous call would look like guard damage.
        std::fill(buffer.begin(), buffer.end(), kGuard);
        // A whole read always asks for a full buffer: the last call gets what remains.
        const uint32_t n = lines ? std::min(perCall, target - image.delivered) : perCall;
        image.lastCode = Pel_GetImage(uint16_t(n), buffer.data());
        // Starts right behind the lines asked for, so a short request also checks the unused rest
        // of the buffer.
        for (size_t i = size_t(n) * image.lineBytes; i < buffer.size(); ++i)
            if (buffer[i] != kGuard) image.guardsIntact = false;
        if (image.lastCode != PEL_OK && image.lastCode != PEL_END_OF_PAGE) return;
        // With 460 lines read 40 at a time, the twelfth call asks for 40 but only the last 20 are
        // kept.
        const uint32_t got = std::min(n, image.lines - image.delivered);
        std::memcpy(&image.data[size_t(image.delivered) * image.lineBytes], buffer.data(), size_t(got) * image.lineBytes);
        image.delivered += got;
        if (image.lastCode == PEL_END_OF_PAGE) break;
    }
    // Probes the state after a complete page; a partial or failed read leaves `afterEnd` at 0xFF.
    if (image.delivered == image.lines) image.afterEnd = Pel_GetImage(1, buffer.data());
}

Image ScanTest::Scan(const Request& r, uint32_t perCall) {
    Image image;
    const uint8_t code = Start(r, image);
    // An ASSERT cannot be used in a function that returns a value, so a failed start is recorded
    // and the image comes back with no lines delivered.
    EXPECT_EQ(code, 0) << "start: last error " << c->lastError;
    if (code == 0) Read(image, perCall);
    return image;
}

bool ScanTest::CarriageHomeAndIdle() {
    for (int i = 0; i < 50; ++i) {
        const std::string s = TheSim().State();
        if (s.find("\"at_home\":true") != std::string::npos && s.find("\"moving\":false") != std::string::npos &&
            s.find("\"scan_active\":false") != std::string::npos)
            return true;
        TheSim().advance(500);
    }
    return false;
}

}  // namespace scantest
