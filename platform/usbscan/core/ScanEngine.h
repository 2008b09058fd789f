// The chip's scan engine after a trigger: the decoded scan (from the registers), the per-column
// tables built once per trigger, and the image stream, generated line by line as it is read.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LinesAhead.h"
#include "Optics.h"
#include "Scene.h"

namespace usbsim {

struct ScanParams {
    int channels = 3;     // 3 colour, 1 grey
    int monoChannel = 1;  // 0 R, 1 G, 2 B for one channel
    int bits = 16;        // 16, 8 or 1
    int q = 1;            // merged optical px per merged px
    int hwDpi = 1200;
    int dpiReg = 1200;
    int start = 0, end = 0;  // merged px window
    uint32_t pixels = 0;     // output px per line
    uint32_t bytesPerLine = 0;
    uint32_t lines = 0;
    double exposureMs = 5.8;
    int dummy = 0;
    bool motorOn = false;
    bool shading = false;
    bool gamma = false;
    double yFirst = 0;  // green row's carriage position at the first line
    double pitch = 0;   // steps per line
    int direction = 1;  // +1 away from home
    double feedSteps = 0;
    std::string Describe() const;  // JSON members for the trace
};

struct FrontEnd {
    double gain[3] = {1, 1, 1};
    int offset[3] = {0, 0, 0};
};

struct ScanInputs {
    ScanParams p;
    FrontEnd afe;
    double light = 1;          // lamp brightness x exposure factor (0 = lamp off)
    double flicker = 0;        // relative rms change of the light from line to line
    bool transparency = false; // the transparency lamp is the lit one
    bool pattern = false;
    const std::vector<uint8_t>* shadingImage = nullptr;  // memory at address 0
    int shadingScale = 16384;
    const std::vector<uint8_t>* gammaLut[3] = {nullptr, nullptr, nullptr};
    uint64_t noiseSeed = 1;
};

class ScanEngine {
public:
    ScanEngine();
    ~ScanEngine();
    ScanEngine(const ScanEngine&) = delete;
    ScanEngine& operator=(const ScanEngine&) = delete;

    void Begin(const ScanInputs& in, const Optics& optics, Scene& scene);
    void Drop();
    bool Active() const { return active_; }
    uint64_t Total() const { return total_; }
    uint64_t Delivered() const { return delivered_; }
    uint64_t Remaining() const { return total_ - delivered_; }
    size_t Read(uint8_t* dst, size_t n);  // at most Remaining()
    const ScanParams& Params() const { return in_.p; }
    double LastLineY() const;

    // One raw line into out (bytesPerLine bytes); public for tests and benchmarks.
    void MakeLine(uint32_t k, uint8_t* out) { Render(k, out, own_, *scene_); }

    // Threads that render a scan's lines ahead of its reads (from RenderWorkers(); 0 = none).
    // A scan with noise renders on the reader's thread: its noise follows the line order.
    void SetWorkers(int n) { workers_ = n; }
    // Worker threads running now.
    int Rendering() const { return ahead_ ? ahead_->Alive() : 0; }

private:
    // What rendering a line writes: each thread has its own, with its own copy of the scene (whose
    // rows are cached as a scan moves down).
    struct Scratch {
        std::vector<float> rowEven, rowOdd;
        std::vector<uint16_t> level[3];
        std::unique_ptr<Scene> scene;
    };
    void Render(uint32_t k, uint8_t* out, Scratch& s, const Scene& scene);
    bool StartAhead();
    void StopAhead();
    // Scans smaller than this render on the reader's thread (a thread's start would cost more).
    static constexpr uint64_t kAheadMinBytes = 1 << 20;

    ScanInputs in_;
    const Optics* optics_ = nullptr;
    Scene* scene_ = nullptr;
    bool active_ = false;
    uint64_t total_ = 0, delivered_ = 0;
    std::vector<uint8_t> line_;
    const uint8_t* current_ = nullptr;  // the line being read: line_ or a slot of ahead_
    uint32_t lineNo_ = 0;
    size_t linePos_ = 0;
    // per merged px (index j = m - start)
    int merged_ = 0;
    std::vector<float> aEven_[3], aOdd_[3], dark_[3], xs_;
    std::vector<int32_t> shDark_[3], shGain_[3];
    // per output px: first merged px and count
    std::vector<int> boxStart_, boxCount_;
    Scratch own_;
    SimRandom noise_{1};
    int workers_;
    std::unique_ptr<LinesAhead> ahead_;
    std::vector<Scratch> scratch_;  // per worker thread (index - 1)
};

}  // namespace usbsim
