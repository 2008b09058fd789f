/*
 * Turns a decoded scan into a byte stream of image lines. Begin stores the inputs and builds the
 * per-column tables; Read then hands out bytes in chunks of whatever size is asked, taking lines
 * from MakeLine on its own thread or from LinesAhead, and both go through Render. Render keeps its
 * working data in the Scratch it is given, so threads can run it side by side; the shared noise_
 * sequence is the exception. The optics, scene and gamma tables are kept as pointers and must
 * outlive the scan.
 */
#include "ScanEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

namespace usbsim {

// The text has no enclosing braces, so the caller puts it inside a JSON object. The buffer holds
// at most 511 characters.
std::string ScanParams::Describe() const {
    char b[512];
    snprintf(b, sizeof b,
             "\"channels\":%d,\"mono\":%d,\"bits\":%d,\"q\":%d,\"hwdpi\":%d,\"dpireg\":%d,\"window\":[%d,%d],"
             "\"pixels\":%u,\"bpl\":%u,\"lines\":%u,\"exposure_ms\":%.4f,\"dummy\":%d,\"motor\":%d,"
             "\"shading\":%d,\"gamma\":%d,\"y_first\":%.3f,\"pitch\":%.4f,\"dir\":%d",
             channels, monoChannel, bits, q, hwDpi, dpiReg, start, end, pixels, bytesPerLine, lines, exposureMs,
             dummy, motorOn, shading, gamma, yFirst, pitch, direction);
    return b;
}

double ScanEngine::LastLineY() const {
    const ScanParams& p = in_.p;
    return p.yFirst + p.direction * p.pitch * p.lines;
}

ScanEngine::ScanEngine() : workers_(RenderWorkers()) {}

ScanEngine::~ScanEngine() { StopAhead(); }

void ScanEngine::StopAhead() {
    if (!ahead_) return;
    // A worker that did not answer in time may still write its slot and its scratch: its pool and
    // the scratch are kept, not freed.
    if (!ahead_->Stop()) {
        (void)ahead_.release();
        (void)new std::vector<Scratch>(std::move(scratch_));
    }
    // The pool goes before the scratch because its render callback holds a raw pointer into
    // scratch_'s storage.
    ahead_.reset();
    scratch_.clear();
}

void ScanEngine::Begin(const ScanInputs& in, const Optics& optics, Scene& scene) {
    // Rendering ahead reads in_ and the tables rebuilt below, so stopping it comes first.
    StopAhead();
    in_ = in;
    optics_ = &optics;
    scene_ = &scene;
    const ScanParams& p = in_.p;
    total_ = uint64_t(p.bytesPerLine) * p.lines;
    delivered_ = 0;
    lineNo_ = 0;
    line_.assign(p.bytesPerLine, 0);
    current_ = line_.data();
    linePos_ = p.bytesPerLine;  // no line made yet
    active_ = true;
    noise_ = SimRandom(in.noiseSeed);

    // Output px i covers merged px [start + floor(i * r), start + floor((i + 1) * r)), r = hw / reg.
    double r = double(p.hwDpi) / std::max(p.dpiReg, 1);
    boxStart_.resize(p.pixels);
    boxCount_.resize(p.pixels);
    for (uint32_t i = 0; i < p.pixels; ++i) {
        // With hwDpi 1200 and dpiReg 800, r is 1.5: outputs 0, 1 and 2 start at merged px 0, 1 and
        // 3 and cover 1, 2 and 1 of them. The 1e-9 keeps a product that lands just under a whole
        // number from being floored one too low.
        int a = int(std::floor(i * r + 1e-9)), b = int(std::floor((i + 1) * r + 1e-9));
        boxStart_[i] = a;
        // If dpiReg is above hwDpi, some boxes would be empty; the minimum of 1 makes such an
        // output repeat a merged px.
        boxCount_[i] = std::max(b - a, 1);
    }
    // The width comes from the last box, not from the window's end, so the boxes stay inside the
    // per-column arrays.
    merged_ = p.pixels ? boxStart_.back() + boxCount_.back() : 0;
    int q = std::max(p.q, 1);
    xs_.resize(merged_);
    for (int c = 0; c < 3; ++c) {
        aEven_[c].assign(merged_, 0.f);
        aOdd_[c].assign(merged_, 0.f);
        dark_[c].assign(merged_, 0.f);
    }
    for (int j = 0; j < merged_; ++j) {
        int m = p.start + j;
        // Centre of the merged px in optical px: m = 10 with q = 2 covers px 20 and 21, so x is
        // 20.5.
        xs_[j] = float(double(m) * q + (q - 1) * 0.5);
        for (int c = 0; c < 3; ++c) {
            double e = 0, o = 0, d = 0;
            for (int k = 0; k < q; ++k) {
                int x = m * q + k;
                (x & 1 ? o : e) += optics.Light(x, c);
                d += optics.Dark(x, c);
            }
            // Even and odd sums are both divided by the full q, so together they make the mean
            // light of the merged px. With q = 1 one of the two is zero.
            aEven_[c][j] = float(e / q);
            aOdd_[c][j] = float(o / q);
            dark_[c][j] = float(d / q);
        }
    }
    scene.Prepare(xs_);
    own_.rowEven.resize(merged_);
    own_.rowOdd.resize(merged_);
    for (auto& l : own_.level) l.assign(merged_, 0);

    // Hardware shading: slot m + 2, word 6 * slot + 2c (dark) / + 1 (gain), two words skipped
    // after every 510; words past the upload count as dark 0, gain 1.
    for (int c = 0; c < 3; ++c) {
        shDark_[c].assign(p.shading ? merged_ : 0, 0);
        shGain_[c].assign(p.shading ? merged_ : 0, in.shadingScale);
    }
    if (p.shading && in.shadingImage) {
        const auto& img = *in.shadingImage;
        auto word = [&](uint64_t w, int32_t dflt) -> int32_t {
            // Words are two bytes, and the skip falls at the end of each 1024-byte block: word 509
            // is at byte 1018, word 510 at byte 1024.
            uint64_t pos = (w + 2 * (w / 510)) * 2;
            if (pos + 1 >= img.size()) return dflt;
            return img[pos] | img[pos + 1] << 8;
        };
        for (int j = 0; j < merged_; ++j) {
            uint64_t slot = uint64_t(p.start + j) + 2;
            for (int c = 0; c < 3; ++c) {
                shDark_[c][j] = word(6 * slot + 2 * c, 0);
                shGain_[c][j] = word(6 * slot + 2 * c + 1, in.shadingScale);
            }
        }
    }
}

void ScanEngine::Drop() {
    StopAhead();
    active_ = false;
    // Makes Remaining() zero, so a later Read returns 0 bytes instead of resuming the dropped
    // scan.
    delivered_ = total_;
}

namespace {

// Sensor levels of one channel along a line: the light (lit even and odd parts of each merged pixel
// against its rows), the dark level, the front end and the hardware shading. One-step forms have
// one row per pixel (even pixels see the leading row, odd ones the trailing row).
template <bool kOneStep, bool kNoise, bool kShading>
void Levels(uint16_t* lv, int n, const float* re, const float* ro, const float* ae, const float* ao, const float* dk,
            float light, float noise, SimRandom& random, float k16, float offMv, const int32_t* sd, const int32_t* sg,
            float invScale) {
    for (int j = 0; j < n; ++j) {
        float v = light * (kOneStep ? (ae[j] + ao[j]) * re[j] : ae[j] * re[j] + ao[j] * ro[j]) + dk[j];
        if (kNoise) v += noise * float(random.Gauss());
        // Clipping happens before offset and gain, so the count of a saturated pixel still depends
        // on the front end.
        if (v > float(sensor::kSaturationMv)) v = float(sensor::kSaturationMv);
        float l = k16 * (v - offMv);
        // The limits are tested before the cast, since converting a float outside the int range is
        // undefined.
        int32_t L = l <= 0 ? 0 : l >= 65534.5f ? 65535 : int32_t(l + 0.5f);
        if (kShading) {
            // Subtract dark, then scale: level 30000, dark 2000, gain 32768 and scale 16384 give
            // 56000. The product can pass 32 bits, hence int64_t.
            int64_t s = int64_t(L - sd[j]) * sg[j];
            float f = float(s) * invScale;
            L = f <= 0 ? 0 : f >= 65535.f ? 65535 : int32_t(f);
        }
        lv[j] = uint16_t(L);
    }
}

// Turns the run-time flags into template arguments once per line, so the pixel loop carries no
// tests for noise or shading.
template <bool kOneStep>
void LevelsOf(bool noisy, bool shading, uint16_t* lv, int n, const float* re, const float* ro, const float* ae,
              const float* ao, const float* dk, float light, float noise, SimRandom& random, float k16, float offMv,
              const int32_t* sd, const int32_t* sg, float invScale) {
    auto run = [&](auto kNoise, auto kShading) {
        Levels<kOneStep, decltype(kNoise)::value, decltype(kShading)::value>(lv, n, re, ro, ae, ao, dk, light, noise,
                                                                             random, k16, offMv, sd, sg, invScale);
    };
    using T = std::true_type;
    using F = std::false_type;
    if (noisy) shading ? run(T{}, T{}) : run(T{}, F{});
    else shading ? run(F{}, T{}) : run(F{}, F{});
}

}  // namespace

void ScanEngine::Render(uint32_t k, uint8_t* out, Scratch& s, const Scene& scene) {
    const ScanParams& p = in_.p;
    double y = p.yFirst + p.direction * p.pitch * k;
    int c0 = p.channels == 3 ? 0 : p.monoChannel, c1 = p.channels == 3 ? 3 : p.monoChannel + 1;
    bool q1 = p.q <= 1;
    float noise = float(optics_->Noise());
    float light = float(in_.light);
    // One draw per line, shared by its channels and made before the pixel noise. Moving it would
    // change the noise of a seeded scan.
    if (in_.flicker > 0) light *= float(1 + in_.flicker * noise_.Gauss());
    for (int c = c0; c < c1; ++c) {
        double yr = y + sensor::kRowOffset[c];
        if (q1) {
            // Odd pixels (counted in the window) see only the trailing row, even ones the leading.
            scene.Row(yr, c, in_.transparency, s.rowEven.data(), 0, 2);
            // Both calls write to rowEven, at offsets 0 and 1 with step 2, because the one-step
            // form of Levels reads that array alone.
            scene.Row(yr - sensor::kStagger, c, in_.transparency, s.rowEven.data(), 1, 2);
        } else {
            scene.Row(yr, c, in_.transparency, s.rowEven.data());
            scene.Row(yr - sensor::kStagger, c, in_.transparency, s.rowOdd.data());
        }
        uint16_t* lv = s.level[c].data();
        double g = in_.afe.gain[c];
        float offMv = float(in_.afe.offset[c] * afe::kOffsetMvPerCode);
        float k16 = float(g * afe::kCountsPerMv);
        bool sh = p.shading;
        const int32_t* sd = sh ? shDark_[c].data() : nullptr;
        const int32_t* sg = sh ? shGain_[c].data() : nullptr;
        float invScale = 1.0f / float(in_.shadingScale);
        (q1 ? LevelsOf<true> : LevelsOf<false>)(noise > 0, sh, lv, merged_, s.rowEven.data(), s.rowOdd.data(),
                                                aEven_[c].data(), aOdd_[c].data(), dark_[c].data(), light, noise,
                                                noise_, k16, offMv, sd, sg, invScale);
        if (in_.pattern) {
            // Inside the glass each sample carries (line, column) in 1200-dpi units.
            for (int j = 0; j < merged_; ++j) {
                double ys = (j & 1) && q1 ? yr - sensor::kStagger : yr;
                if (!scene.InGlass(xs_[j], ys)) continue;
                int line = int(std::floor(ys - scene.GlassY()));
                int col = int(std::floor(xs_[j] - scene.GlassX()));
                lv[j] = uint16_t((line & 0xFF) << 8 | (col & 0xFF));
            }
        }
    }
    // Resample to the output and pack.
    const int nch = c1 - c0;
    const bool b16 = p.bits == 16, b1 = p.bits == 1;
    const bool pattern = in_.pattern;
    auto level = [&](const uint16_t* lv, uint32_t i) -> uint32_t {
        const int a = boxStart_[i], n = boxCount_[i];
        // Pattern samples are picked, not averaged, because a mean of packed line and column
        // values would be neither.
        if (n == 1 || pattern) return lv[a];
        uint32_t s = 0;
        for (int t = 0; t < n; ++t) s += lv[a + t];
        // Mean rounded to nearest, halves up: 10 and 11 give 11.
        return (s + n / 2) / n;
    };
    // The 1-bit branch only ORs bits in, so the line must start cleared.
    if (b1) std::memset(out, 0, p.bytesPerLine);
    for (int c = c0; c < c1; ++c) {
        const uint16_t* lv = s.level[c].data();
        const int ch = c - c0;
        const std::vector<uint8_t>* lut = p.gamma ? in_.gammaLut[c] : nullptr;
        if (b16) {
            for (uint32_t i = 0; i < p.pixels; ++i) {
                const uint32_t v = level(lv, i);
                const size_t idx = size_t(i) * nch + ch;
                // Low byte first. The gamma table is not applied to 16-bit output.
                out[2 * idx] = uint8_t(v);
                out[2 * idx + 1] = uint8_t(v >> 8);
            }
        } else if (!b1) {
            // The samples that fall within the line.
            const uint64_t fit = std::min<uint64_t>(p.pixels, (uint64_t(p.bytesPerLine) + nch - 1 - ch) / nch);
            // The bound is per channel, as a line may end inside a pixel: 10 bytes and 3 channels
            // hold 4, 3 and 3 samples.
            uint8_t* o = out + ch;
            if (lut) {
                // Indexed by the 16-bit level, so the table needs 65536 entries.
                const uint8_t* t = lut->data();
                for (uint32_t i = 0; i < fit; ++i) o[size_t(i) * nch] = t[level(lv, i)];
            } else {
                for (uint32_t i = 0; i < fit; ++i) o[size_t(i) * nch] = uint8_t(level(lv, i) >> 8);
            }
        } else {
            for (uint32_t i = 0; i < p.pixels; ++i) {
                const uint32_t v = level(lv, i);
                const uint8_t v8 = lut ? (*lut)[v] : uint8_t(v >> 8);
                const size_t idx = size_t(i) * nch + ch;
                // The leftmost pixel is the top bit and a set bit means bright: idx 10 sets 0x20
                // in byte 1.
                if (v8 >= 128 && idx / 8 < p.bytesPerLine) out[idx / 8] |= uint8_t(0x80 >> (idx % 8));
            }
        }
    }
}

// False means the scan stays on the reader's thread; Read then falls back to MakeLine, so running
// out of memory here costs speed only.
bool ScanEngine::StartAhead() {
    const ScanParams& p = in_.p;
    // Noise is drawn in line order, so a noisy scan stays on one thread.
    if (workers_ <= 0 || optics_->Noise() > 0 || in_.flicker > 0 || total_ < kAheadMinBytes || p.lines < 2)
        return false;
    try {
        scratch_.resize(size_t(workers_));
        for (auto& s : scratch_) {
            s.rowEven.assign(merged_, 0.f);
            s.rowOdd.assign(merged_, 0.f);
            for (auto& l : s.level) l.assign(merged_, 0);
            s.scene = std::make_unique<Scene>(*scene_);
        }
        // Taken after the resize, which could move the elements. scratch_ must keep its size while
        // the pool runs.
        Scratch* scratch = scratch_.data();
        ahead_ = std::make_unique<LinesAhead>(p.lines, p.bytesPerLine, workers_,
                                              [this, scratch](uint32_t k, uint8_t* out, int w) {
                                                  // Index 0 shares own_ and the caller's scene with
                                                  // MakeLine; index w from 1 up has scratch[w - 1] and
                                                  // its own scene copy.
                                                  Scratch& s = w == 0 ? own_ : scratch[w - 1];
                                                  Render(k, out, s, w == 0 ? *scene_ : *s.scene);
                                              });
    } catch (const std::bad_alloc&) {
        scratch_.clear();
        ahead_.reset();
        return false;
    }
    return true;
}

size_t ScanEngine::Read(uint8_t* dst, size_t n) {
    size_t done = 0;
    const uint32_t b = in_.p.bytesPerLine;
    if (!ahead_ && lineNo_ == 0 && delivered_ < total_) StartAhead();
    while (done < n && delivered_ < total_) {
        if (linePos_ >= b) {
            if (ahead_) {
                // On null, lineNo_ and linePos_ are unchanged, so the next Read asks for the same
                // line again.
                const uint8_t* line = ahead_->Take(lineNo_);
                if (!line) break;  // a worker is late: a short read
                current_ = line;
            } else {
                MakeLine(lineNo_, line_.data());
                current_ = line_.data();
            }
            ++lineNo_;
            linePos_ = 0;
        }
        size_t take = std::min<size_t>(n - done, b - linePos_);
        std::memcpy(dst + done, current_ + linePos_, take);
        linePos_ += take;
        done += take;
        delivered_ += take;
        // lineNo_ has already moved on, so the finished line is lineNo_ - 1. Its slot is given
        // back only now because current_ pointed into it during the copy.
        if (ahead_ && linePos_ >= b) ahead_->Release(lineNo_ - 1);
    }
    if (delivered_ >= total_) {
        active_ = false;
        StopAhead();
    }
    return done;
}

}  // namespace usbsim
