// Image engine benchmark: megapixels per second of every image operation on A4 scans (24-bit at
// 300 and 1200 dpi, 48-bit at 600 dpi), each the median of three rounds, beside a plain memory copy
// of the same buffer and the figures of libvips and ImageMagick on the same image (imaging_peers).
// Each line ends with "vs vips <ratio>" (this engine's MP/s over libvips's on all cores; above 1 is
// faster, "-" where vips has no such operation); the table operations' lines with "vs memcpy
// <ratio>" as well (MP/s over memcpy's on the same buffer; 0.5 or more is within 2x of memcpy).
// All rounds run inside one worker scope, as each call into the data source (a transfer with its
// processing, a window event with its adjustments) runs inside the one the source opens for the
// call: the splits' parts go to the scope's team of waiting threads. --no-scope leaves it out
// (every split starts and ends its own threads, as outside a scope).
// Usage: imaging_bench [--peers FILE] [--no-scope] [300] [1200] [600] (default: all three).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "ImageFile.h"
#include "ImageProcessor.h"
#include "ImageWorkers.h"
#include "TestImage.h"

namespace {

using Clock = std::chrono::steady_clock;

// One page to measure: RunScan builds a three-channel A4 image from it, so 300 dpi with 8 bits is
// a 24-bit scan.
struct Scan {
    int dpi;
    // Bits per channel, not per pixel: 8 or 16 in the default list, and RunScan multiplies by 3
    // where it needs the pixel's depth.
    WORD bits;
};

// The peers' figures from imaging_peers: (dpi, key) -> vips and ImageMagick MP/s.
struct PeerFigures {
    // Zero stands for "no figure": Run prints a peer's column only when its value is above zero.
    double vips = 0, magick = 0;
};
// Filled by ReadPeers while main parses the arguments, before the first scan runs. Without --peers
// it stays empty and the lines show "vs vips -".
std::map<std::pair<int, std::string>, PeerFigures> g_peers;

// Takes data lines of four fields: dpi, key, vips MP/s, ImageMagick MP/s. Lines starting with #
// are echoed to the output, lines with fewer fields are ignored, and a repeated dpi and key
// replaces the earlier figures. An unreadable file is only reported, and the benchmark goes on
// without peers.
void ReadPeers(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) {
        std::printf("peers: cannot read %s\n", path);
        return;
    }
    // The key's 64 bytes match the %63s below, which leaves one for the terminator.
    char line[256], key[64];
    int dpi;
    double v, m;
    while (std::fgets(line, sizeof line, f))
        if (line[0] != '#' && std::sscanf(line, "%d %63s %lf %lf", &dpi, key, &v, &m) == 4) g_peers[{dpi, key}] = {v, m};
        else if (line[0] == '#') std::printf("%s", line);
    std::fclose(f);
}

// Runs operations on one scan. It holds references only, so both images must outlive it.
// Operations get the work image and may change its contents, size or depth; the pristine image is
// what each round is restored from. One object serves one resolution, because the memcpy reference
// it remembers belongs to that buffer.
class Bench {
public:
    Bench(CScanImage& pristine, CScanImage& work, int dpi) : m_pristine(pristine), m_work(work), m_dpi(dpi) {}

    // Times op on a fresh copy of the image, median of three rounds; pixels = the pixels the figure
    // is per. key names the peers' operation; table: the line is compared with memcpy as well.
    void Run(const char* name, const char* key, bool table, const std::function<int(CScanImage&)>& op,
             double pixels = 0) {
        // Zero pixels means the whole source image, also for operations whose result is smaller or
        // larger.
        if (!pixels) pixels = static_cast<double>(m_pristine.GetWidth()) * m_pristine.GetHeight();
        double t[3];
        int result = 0;
        // The reference writes each round's time straight into t. Restoring happens before the
        // clock starts, so its copy is not part of the figure.
        for (double& secs : t) {
            if (!Restore()) {
                std::printf("  %-34s skipped (no memory)\n", name);
                return;
            }
            // An exception from an operation, such as a failed allocation, ends this line only;
            // the next Run call starts again from a restored image.
            try {
                const auto t0 = Clock::now();
                result = op(m_work);
                secs = std::chrono::duration<double>(Clock::now() - t0).count();
            } catch (...) {
                std::printf("  %-34s failed (exception)\n", name);
                return;
            }
        }
        // After sorting, t[1] is the median: rounds of 0.012, 0.010 and 0.030 s give 0.012 s, and
        // 8.4 million pixels then make 700 MP/s.
        std::sort(t, t + 3);
        const double mps = pixels / t[1] / 1e6;
        // Only the reference passes a null key. It has to run before any line with table set,
        // since the "vs memcpy" ratio divides by this value.
        if (!key) m_memcpy = mps;  // the reference comes first
        std::string line;
        char part[96];
        std::snprintf(part, sizeof part, "  %-34s %9.1f MP/s %8.3f s", name, mps, t[1]);
        line = part;
        // The key is tested first because a std::string for the lookup must not be built from a
        // null pointer.
        const auto peer = key ? g_peers.find({m_dpi, key}) : g_peers.end();
        if (peer != g_peers.end() && peer->second.magick > 0) {
            std::snprintf(part, sizeof part, "  magick %7.1f", peer->second.magick);
            line += part;
        }
        if (key) {
            // A ratio of this engine to the peer: 600 MP/s here against 400 for vips prints 1.50.
            if (peer != g_peers.end() && peer->second.vips > 0) {
                std::snprintf(part, sizeof part, "  vips %7.1f  vs vips %5.2f", peer->second.vips, mps / peer->second.vips);
                line += part;
            } else {
                line += "  vs vips -";
            }
        }
        if (table && m_memcpy > 0) {
            std::snprintf(part, sizeof part, "  vs memcpy %4.2f", mps / m_memcpy);
            line += part;
        }
        // An operation that returned 0 in the last round still gets its timing printed, marked as
        // refused.
        std::printf("%s%s\n", line.c_str(), result ? "" : "  (refused)");
        // Flushed per line so that progress shows during long runs, even when the output goes to a
        // file or a pipe.
        std::fflush(stdout);
    }

private:
    // Makes the work image equal to the pristine one again; false means that its memory could not
    // be allocated.
    bool Restore() {
        // The block is allocated anew only when the last operation left another size or depth, or
        // when there is none yet. Otherwise the same memory is reused, and the copy below needs
        // the two blocks to have the same layout.
        if (m_work.GetDepth() != m_pristine.GetDepth() || m_work.GetWidth() != m_pristine.GetWidth() ||
            m_work.GetHeight() != m_pristine.GetHeight() || !m_work.GetBits()) {
            if (!m_work.Create(m_pristine.GetChannels(), m_pristine.GetBitsPerChannel(), m_pristine.GetWidth(),
                               m_pristine.GetHeight(), m_pristine.GetXResolution(), m_pristine.GetYResolution()))
                return false;
        }
        std::memcpy(m_work.GetBits(), m_pristine.GetBits(), static_cast<size_t>(m_pristine.GetBlockSize()));
        return true;
    }
    CScanImage& m_pristine;
    CScanImage& m_work;
    int m_dpi;
    // 0 until the reference has run, which also suppresses the "vs memcpy" column.
    double m_memcpy = 0;
};

// Measures every operation on one page. The order matters in two places: the memcpy reference
// comes first, and each format is written before it is read back. A page that cannot be allocated
// is reported and skipped, so the remaining scans still run.
void RunScan(const Scan& s) {
    const z58bench::PageSize page = z58bench::A4(s.dpi);
    const LONG w = page.width, h = page.height;
    const double mp = static_cast<double>(w) * h / 1e6;
    std::printf("\nA4 %d dpi, %d-bit colour: %d x %d pixels (%.1f MP, %.0f MB)\n", s.dpi, 3 * s.bits, static_cast<int>(w), static_cast<int>(h), mp,
                static_cast<double>(CScanImage::BlockSize(3 * s.bits, w, h)) / 1048576.0);
    // The work image starts empty; the first Restore inside Run creates it.
    CScanImage pristine, work;
    if (!pristine.Create(3, s.bits, w, h, s.dpi, s.dpi)) {
        std::printf("  skipped: the image cannot be allocated in this process\n");
        return;
    }
    z58bench::FillTestImage(pristine.GetBits(), w, h, s.bits);
    const size_t bytes = static_cast<size_t>(pristine.GetBlockSize());
    CImageProcessor p;
    Bench b(pristine, work, s.dpi);
    const bool eight = s.bits == 8;
    // The tables are built once, outside the timing, with entries for this scan's depth. Each
    // channel gets a different one.
    CLookupTable t(s.bits), t2(s.bits), t3(s.bits);
    p.LutGamma(2.2f, &t);
    p.LutBrightness(10, &t2);
    p.InvertLut(&t3);

    {
        // The reference: one copy of the image's block into a buffer that is already in memory.
        std::unique_ptr<BYTE[]> dst(new (std::nothrow) BYTE[bytes]);
        // Touching every page now keeps the first-access page faults out of the timed copy.
        if (dst) std::memset(dst.get(), 1, bytes);
        b.Run("memcpy (reference)", nullptr, false, [&](CScanImage& img) {
            if (!dst) return 0;
            std::memcpy(dst.get(), img.GetBits(), bytes);
            // Reading a byte back makes the copy's result used, and the | 1 keeps the return
            // non-zero even if that byte is 0, so the line is not marked as refused.
            return static_cast<int>(dst[bytes / 2] | 1);
        });
    }
    {
        // Each call's time as well: the first of the row finds the team waiting (its wake), the
        // others find it watching.
        std::vector<double> calls[3];
        b.Run("ApplyLutToChannel x3", "lut3", true, [&](CScanImage& img) {
            const CLookupTable* tables[3] = {&t, &t2, &t3};
            int result = 1;
            for (int c = 0; c < 3; ++c) {
                const auto t0 = Clock::now();
                // Starts from 1 and is combined bitwise, so a single call returning 0 marks the
                // whole row as refused.
                result &= p.ApplyLutToChannel(&img, c, tables[c]);
                // The clock is read before push_back stores the value, so the vector's growth
                // counts in the row's time but not in the call's.
                calls[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            return result;
        });
        // Each call is sorted on its own, so the three medians can come from different rounds and
        // need not add up to the row's time.
        for (auto& c : calls) std::sort(c.begin(), c.end());
        // If Run gave up early there can be fewer than three times, and index 1 would not be a
        // median or might not exist.
        if (calls[0].size() == 3)
            std::printf("    its calls (medians): first %.2f ms, second %.2f ms, third %.2f ms\n", calls[0][1],
                        calls[1][1], calls[2][1]);
    }
    b.Run("ApplyLutRgb (three tables at once)", "lut3", true, [&](CScanImage& img) { return p.ApplyLutRgb(&img, &t, &t2, &t3); });
    b.Run("LutContrast (mean of the image)", "mean", false, [&](CScanImage& img) {
        CLookupTable c(s.bits);
        return p.LutContrast(&img, 40, &c);
    });
    b.Run("AdjustHsl", "hsl", false, [&](CScanImage& img) { return p.AdjustHsl(&img, 30, 20, 10, 0); });
    b.Run("AdjustHsl (lightness only)", "hsl", false, [&](CScanImage& img) { return p.AdjustHsl(&img, 360, 0, 10, 0); });
    // Measures the cost of one call per pixel, on this thread's own loop, against the whole-image
    // calls above.
    b.Run("AdjustHslColor per pixel", "hsl", false, [&](CScanImage& img) {
        BYTE* q = img.GetBits();
        const size_t step = eight ? 3 : 6;
        // Widened before multiplying, so the pixel count cannot overflow 32 bits.
        const uint64_t n = static_cast<uint64_t>(img.GetWidth()) * img.GetHeight();
        for (uint64_t i = 0; i < n; ++i, q += step) p.AdjustHslColor(q, 30, 20, 138, eight ? 24 : 48);
        return 1;
    });
    b.Run("GreenToGray", "green", false, [&](CScanImage& img) { return p.GreenToGray(&img); });
    // The threshold is the middle of the channel's range: 128 of 256 values, or 32768 of 65536.
    b.Run("ThresholdRgb", "threshold", true, [&](CScanImage& img) { return p.ThresholdRgb(&img, eight ? 128 : 32768); });
    b.Run("ApplyContrast (line art)", "threshold", true, [&](CScanImage& img) { return p.ApplyContrast(&img, 128); });
    b.Run("ExtractChannelImage", "extract", false, [&](CScanImage& img) {
        CScanImage grey;
        // At 8 bits the target is created here, inside the timed part; at 16 bits it is passed in
        // without being created.
        if (eight && !grey.Create(1, 8, img.GetWidth(), img.GetHeight(), 0, 0)) return 0;
        return p.ExtractChannelImage(&img, &grey);
    });
    if (eight)
        b.Run("Expand8To16", "expand", false, [&](CScanImage& img) {
            CScanImage target;
            if (!target.Create(3, 8, img.GetWidth(), img.GetHeight(), 0, 0)) return 0;
            return p.Expand8To16(&target, &img);
        });
    float k[9], f;
    // The kernel and its factor are computed once, so the convolution line times the filtering
    // alone.
    p.GetSharpenKernel(1, k, &f);
    b.Run("ConvolveImage (sharpen)", "sharpen", false, [&](CScanImage& img) { return p.ConvolveImage(&img, k, f); });
    for (int smooth = 0; smooth < 2; ++smooth)
        b.Run(smooth ? "SmoothRow (line ring)" : "SharpenRow (line ring)", smooth ? "smooth" : "sharpen", false, [&](CScanImage& img) {
            const int bpp = eight ? 3 : 6, W = img.GetWidth();
            // One extra pixel on each side of the row. The row is copied in at offset bpp, so the
            // margins keep the zeros the vectors were created with.
            const size_t lineBytes = static_cast<size_t>(W + 2) * bpp;
            std::vector<BYTE> ring[3] = {std::vector<BYTE>(lineBytes), std::vector<BYTE>(lineBytes),
                                         std::vector<BYTE>(lineBytes)};
            BYTE* lines[3] = {ring[0].data(), ring[1].data(), ring[2].data()};
            std::vector<BYTE> out(static_cast<size_t>(W) * bpp);
            const size_t row = static_cast<size_t>(W) * bpp;
            for (LONG y = 0; y < img.GetHeight(); ++y) {
                // Row y replaces the oldest of the three lines, and (y + 1) % 3 then names the
                // oldest one left. At y = 5 the row goes to slot 2, slots 0 and 1 hold rows 3 and
                // 4, and the index passed is 0, row 3. For the first two rows the ring still
                // contains zeroed lines.
                std::memcpy(lines[y % 3] + bpp, img.GetBits() + y * row, row);
                if (smooth) p.SmoothRow(out.data(), lines, W, (y + 1) % 3, bpp, 1);
                else p.SharpenRow(out.data(), lines, W, (y + 1) % 3, bpp, 1);
            }
            return 1;
        });
    b.Run("Flip mirror", "mirror", true, [&](CScanImage& img) { return p.Flip(&img, 1); });
    b.Run("Flip upside down", "flipv", false, [&](CScanImage& img) { return p.Flip(&img, 0); });
    b.Run("Rotate 90", "rot90", false, [&](CScanImage& img) { return p.Rotate(&img, 90.0f); });
    b.Run("Rotate 180", "rot180", false, [&](CScanImage& img) { return p.Rotate(&img, 180.0f); });
    // Keeps the span from one quarter to three quarters each way, 620 to 1860 for a width of 2480.
    // That is about a quarter of the area, but the figure stays per pixel of the whole image.
    b.Run("Crop (central half)", "crop", false, [&](CScanImage& img) {
        return p.Crop(&img, img.GetWidth() / 4, img.GetHeight() / 4, img.GetWidth() * 3 / 4, img.GetHeight() * 3 / 4);
    });
    if (eight) {
        // Multiplying before dividing keeps the integer arithmetic close: a width of 2480 becomes
        // 917, while 37 / 100 on its own would be 0.
        b.Run("ScaleImage to 37 % (per source MP)", "scale37", false, [&](CScanImage& img) {
            CScanImage out;
            return p.ScaleImage(&out, &img, img.GetWidth() * 37 / 100, img.GetHeight() * 37 / 100);
        });
        // The enlarged image has 2.25 times the source's pixels, so this runs only at 300 dpi or
        // below.
        if (s.dpi <= 300)
            b.Run("ScaleImage to 150 % (per source MP)", "scale150", false, [&](CScanImage& img) {
                CScanImage out;
                return p.ScaleImage(&out, &img, img.GetWidth() * 3 / 2, img.GetHeight() * 3 / 2);
            });
    }
    // If the record cannot be allocated, both lines that fill it are left out and the rest
    // continues.
    auto rec = std::unique_ptr<HistogramRecord>(new (std::nothrow) HistogramRecord);
    if (rec) {
        b.Run("BuildHistogram", "hist", false, [&](CScanImage& img) { p.BuildHistogram(&img, rec.get()); return 1; });
        b.Run("ComputeHistogram (clip points)", "hist", false, [&](CScanImage& img) {
            int lo[4], hi[4];
            p.ComputeHistogram(&img, rec.get(), 0.05f, 99.95f, lo, hi);
            return 1;
        });
    }
    b.Run("AutoRange", "hist", false, [&](CScanImage& img) {
        CLookupTable a(s.bits);
        return p.AutoRange(&img, &a, 0);
    });
    if (!eight)
        b.Run("AGFunc film correction, applied", "agfunc", false, [&](CScanImage& img) {
            CLookupTable r, g, bl;
            float gains[3];
            // Covers the whole image. The structure only points at the local gains and tables,
            // which must stay alive until AGFunc returns.
            AGFuncParams prm{1, &img, RECT{0, 0, img.GetWidth(), img.GetHeight()}, gains, &r, &g, &bl, 1};
            return p.AGFunc(prm);
        });
    for (int tiff = 0; tiff < 2; ++tiff) {
        // One stream per format, shared by the two lines below: the read line decodes what the
        // write line's last round left in it.
        std::unique_ptr<CMemoryImageStream> file(new CMemoryImageStream);
        b.Run(tiff ? "WriteTiff (to memory)" : "WriteBmp (to memory)", tiff ? "tiffsave" : "bmpsave", false, [&](CScanImage& img) {
            try {
                // Room for the pixel block plus headers, requested inside the timed part; if
                // memory runs out the line counts as refused.
                file->Data().reserve(bytes + 2048);
            } catch (...) {
                return 0;
            }
            file->Rewind();
            CImageFile codec;
            // The codec returns 0 for success while Run takes 0 as refused, so the result is
            // turned round here and in the reads.
            return (tiff ? codec.WriteTiff(&img, file.get()) : codec.WriteBmp(&img, file.get())) == 0 ? 1 : 0;
        });
        b.Run(tiff ? "ReadTiff (from memory)" : "ReadBmp (from memory)", tiff ? "tiffload" : "bmpload", false, [&](CScanImage& img) {
            CImageFile codec;
            if (tiff) {
                CScanImage back;
                return codec.ReadTiff(file.get(), &back) == 0 ? 1 : 0;
            }
            CScanImage* back = nullptr;
            const int r = codec.ReadBmp(file.get(), &back) == 0 ? 1 : 0;
            // ReadBmp hands back an image that this code has to delete, unlike ReadTiff, which
            // fills the caller's object. Deleting is harmless if the pointer stayed null.
            delete back;
            return r;
        });
    }
}

// Times the operations that work on tables alone, so it needs no image and runs once for all
// scans.
void TableOps() {
    CImageProcessor p;
    CLookupTable t(16), u(16), o(16);
    const int n = 200;
    // The entries run in this order on shared tables captured by reference, so each finds t as the
    // earlier ones left it. The Lut8To16 entry also includes building its 8-bit source table.
    struct Op { const char* name; std::function<void()> f; } ops[] = {
        {"LutGamma (16-bit)", [&] { p.LutGamma(1.8f, &t); }},
        {"LutBrightness (16-bit)", [&] { p.LutBrightness(3, &t); }},
        {"LutInputBlack (16-bit)", [&] { p.LutInputBlack(10, &t); }},
        {"StretchLut (16-bit)", [&] { p.StretchLut(10, 240, &t); }},
        {"BuildContrastLut (16-bit)", [&] { p.BuildContrastLut(128, &t); }},
        {"ComposeLut16", [&] { p.ComposeLut16(&t, &u, &o); }},
        {"Lut8To16", [&] { CLookupTable e(8); p.Lut8To16(&e, &o); }},
        {"CImageProcessor construction", [&] { CImageProcessor q; (void)q; }},
    };
    std::printf("\nTable operations (65536 entries)\n");
    for (auto& op : ops) {
        const auto t0 = Clock::now();
        for (int i = 0; i < n; ++i) op.f();
        // A mean over the n calls rather than a median: 0.02 s for 200 calls is 100 us each. The
        // cost of calling through std::function is included.
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / n;
        std::printf("  %-50s %9.1f us per call\n", op.name, us);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Scan> scans;
    bool scope = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--no-scope")) {
            scope = false;
            continue;
        }
        if (!std::strcmp(argv[i], "--peers") && i + 1 < argc) {
            // Advancing i consumes the file name, which would otherwise be parsed as a resolution.
            ReadPeers(argv[++i]);
            continue;
        }
        const int dpi = std::atoi(argv[i]);
        // The depth follows from the resolution through BitsAt and cannot be chosen on the command
        // line.
        scans.push_back({dpi, static_cast<WORD>(z58bench::BitsAt(dpi))});
    }
    if (scans.empty()) scans = {{300, 8}, {1200, 8}, {600, 16}};
#ifdef _WIN32
    std::printf("image engine benchmark (Windows build)\n");
#else
    std::printf("image engine benchmark (native build)\n");
#endif
    std::printf("splits: %s\n", scope ? "inside a worker scope (its team of waiting threads)"
                                         : "no worker scope (threads started per call)");
    // Optional so that --no-scope can leave it empty. Once created it lives until main returns,
    // and so covers the table operations and every scan.
    std::optional<z58img::WorkerScope> workers;
    if (scope) workers.emplace();
    TableOps();
    for (const auto& s : scans) RunScan(s);
    // Skipped, failed and refused operations are visible only in the printed lines; the exit code
    // stays 0.
    return 0;
}
