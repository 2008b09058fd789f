// The peers of the image engine benchmark: libvips and ImageMagick (MagickCore) on all cores, on the
// same test image, operation by operation. Prints one line per operation and resolution:
//   <dpi> <key> <vips MP/s> <magick MP/s>      (0 where a peer has no such operation)
// which imaging_bench reads with --peers FILE. Each figure is the median of three rounds.
// Usage: imaging_peers [dpi...] (default 300 1200 600).
#include <magick/MagickCore.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "TestImage.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median3(const std::function<bool()>& run) {
    std::vector<double> t;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        if (!run()) return 0;
        t.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    return t[1];
}

// Evaluates a vips pipeline into memory on all of vips's threads; false when it failed.
bool Sink(VipsImage* out) {
    if (!out) return false;
    size_t n = 0;
    // vips operations only build a pipeline; this write is what computes the pixels, so without it
    // a round would time little more than the setup.
    void* mem = vips_image_write_to_memory(out, &n);
    // The caller's reference is used up here whether or not the write succeeded, so an image
    // passed in must not be released again.
    g_object_unref(out);
    g_free(mem);
    return mem != nullptr;
}

// A vips image of doubles from a list (a convolution mask or a recombination matrix).
VipsImage* Matrix(int w, int h, std::initializer_list<double> v, double scale) {
    VipsImage* m = vips_image_new_matrix(w, h);
    int i = 0;
    // Values fill the matrix row by row: with w = 3, the sixth value (i = 5) lands at column 2,
    // row 1. The list must not hold more than w * h values.
    for (double d : v) *VIPS_MATRIX(m, i % w, i / w) = d, ++i;
    // vips_conv divides each weighted sum by the scale and then adds the offset, which lets the
    // masks keep whole-number weights.
    vips_image_set_double(m, "scale", scale);
    vips_image_set_double(m, "offset", 0);
    return m;
}

// One row of the comparison. An empty function means that the library has no such operation, and
// its figure is then printed as 0.
struct Peer {
    const char* key;
    std::function<bool(VipsImage*)> vips;    // builds and evaluates the pipeline
    std::function<bool(Image*)> magick;      // runs the operation on a clone or into a new image
};

// Takes over a newly made result image and destroys it, so rounds do not pile up memory. The
// destruction falls within the measured time; null means the operation failed.
bool MagickResult(Image* r) {
    if (!r) return false;
    DestroyImage(r);
    return true;
}

// Measures every operation on one page size. All images, masks and tables live for the whole call,
// because the operation lambdas refer to them by reference.
void RunScan(int dpi) {
    const z58bench::PageSize s = z58bench::A4(dpi);
    const int bits = z58bench::BitsAt(dpi);
    const uint64_t w = s.width, h = s.height, px = w * h;
    // At 300 dpi the page is 2481 x 3507 pixels, so 8-bit samples need 26,102,601 bytes; 16-bit
    // samples take two bytes each.
    const size_t bytes = static_cast<size_t>(px * 3 * (bits / 8));
    std::vector<unsigned char> buf(bytes);
    z58bench::FillTestImage(buf.data(), w, h, bits);
    const VipsBandFormat fmt = bits == 8 ? VIPS_FORMAT_UCHAR : VIPS_FORMAT_USHORT;
    // vips reads straight from buf without copying it, so buf must stay allocated and unchanged
    // until the last pipeline on this image has finished.
    VipsImage* in = vips_image_new_from_memory(buf.data(), bytes, s.width, s.height, 3, fmt);
    // Raw memory carries no colour space; the tag tells the conversion to sRGB in "hsl" that these
    // are 16-bit RGB samples.
    if (bits == 16) in->Type = VIPS_INTERPRETATION_RGB16;
    ExceptionInfo* ex = AcquireExceptionInfo();
    // ImageMagick 6 asserts inside ConstituteImage when the image exceeds its resource policy (the
    // Debian policy caps the area at 128 MP, below A4 at 1200 dpi): such a page has no ImageMagick figures.
    const bool magickFits = px <= static_cast<uint64_t>(GetMagickResourceLimit(AreaResource)) &&
                            w <= static_cast<uint64_t>(GetMagickResourceLimit(WidthResource)) &&
                            h <= static_cast<uint64_t>(GetMagickResourceLimit(HeightResource));
    if (!magickFits) std::printf("# ImageMagick left out: %llu pixels exceed its resource policy\n", static_cast<unsigned long long>(px));
    // ConstituteImage makes its own copy of the pixels. A null image, whether left out or failed,
    // makes the loop below skip the ImageMagick side.
    Image* im = magickFits ? ConstituteImage(w, h, "RGB", bits == 8 ? CharPixel : ShortPixel, buf.data(), ex) : nullptr;
    const double maxv = bits == 8 ? 255 : 65535;
    const int lutLen = bits == 8 ? 256 : 65536;

    // Three tables of the image's depth for maplut: gamma, brightness, inverse.
    VipsImage* lut = nullptr;
    {
        std::vector<unsigned short> t16(3 * lutLen);
        std::vector<unsigned char> t8(3 * lutLen);
        for (int i = 0; i < lutLen; ++i) {
            // At 8 bits, i = 100 gives 166.6, 110.2 and 155, stored without their fractions. The
            // minimum stops the brightness table at full scale, so i = 250 gives 255 and does not
            // wrap round.
            const double v[3] = {std::pow(i / maxv, 1 / 2.2) * maxv, std::min(maxv, i + maxv / 25), maxv - i};
            for (int c = 0; c < 3; ++c) {
                t8[3 * i + c] = static_cast<unsigned char>(v[c]);
                t16[3 * i + c] = static_cast<unsigned short>(v[c]);
            }
        }
        // The copying variant is needed because both vectors go at the end of this block while the
        // table is used by every later round. It is one row of lutLen pixels with three bands, one
        // table per channel.
        lut = bits == 8 ? vips_image_new_from_memory_copy(t8.data(), t8.size(), lutLen, 1, 3, VIPS_FORMAT_UCHAR)
                        : vips_image_new_from_memory_copy(t16.data(), t16.size() * 2, lutLen, 1, 3, VIPS_FORMAT_USHORT);
    }
    // The weights add up to 17 - 8 = 9, equal to the scale, so flat areas keep their value.
    VipsImage* sharpen = Matrix(3, 3, {-1, -1, -1, -1, 17, -1, -1, -1, -1}, 9);
    VipsImage* smooth = Matrix(3, 3, {0, 1, 0, 1, 3, 1, 0, 1, 0}, 7);
    // One row of three weights turns three bands into one. They add up to 64 / 64, so the result
    // keeps the range of the input samples.
    VipsImage* luma = Matrix(3, 1, {19 / 64.0, 38 / 64.0, 7 / 64.0}, 1);
    KernelInfo* ksharpen = AcquireKernelInfo("3x3: -1,-1,-1 -1,17,-1 -1,-1,-1");
    // Dividing by 9 makes the kernel add up to 1, the counterpart of the scale in the vips mask;
    // NoValue asks for plain scaling without normalisation.
    ScaleKernelInfo(ksharpen, 1.0 / 9, NoValue);
    KernelInfo* ksmooth = AcquireKernelInfo("3x3: 0,1,0 1,3,1 0,1,0");
    ScaleKernelInfo(ksmooth, 1.0 / 7, NoValue);
    // Wraps operations that change the image they are given. Each round works on a fresh clone, so
    // the shared source stays the same for later rounds and operations; the cloning is part of the
    // measured time.
    auto inPlace = [&](const std::function<bool(Image*)>& op) {
        // op is captured by value because the parameter refers to a temporary that is gone by the
        // time the peer table calls this lambda.
        return [&, op](Image* src) {
            Image* c = CloneImage(src, 0, 0, MagickTrue, ex);
            const bool ok = c && op(c);
            if (c) DestroyImage(c);
            return ok;
        };
    };
    auto conv = [&](VipsImage* img, VipsImage* mask) {
        VipsImage* out = nullptr;
        // vips calls return 0 on success, hence the negation. A failed call leaves out unused, and
        // the && then keeps Sink from running.
        return !vips_conv(img, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr) && Sink(out);
    };
    auto resize = [&](VipsImage* img, double f) {
        VipsImage* out = nullptr;
        // The cubic kernel of vips is Catmull-Rom, the same filter as CatromFilter on the
        // ImageMagick side.
        return !vips_resize(img, &out, f, "kernel", VIPS_KERNEL_CUBIC, nullptr) && Sink(out);
    };
    const std::vector<Peer> peers = {
        {"lut3",
         [&](VipsImage* img) { VipsImage* o = nullptr; return !vips_maplut(img, &o, lut, nullptr) && Sink(o); },
         inPlace([&](Image* c) { return GammaImage(c, "2.2") == MagickTrue; })},
        {"mean",
         [&](VipsImage* img) { double d; return !vips_avg(img, &d, nullptr); },
         [&](Image* c) { double m, sd; return GetImageChannelMean(c, DefaultChannels, &m, &sd, ex) == MagickTrue; }},
        {"hsl",
         [&](VipsImage* img) {
             VipsImage *hsv = nullptr, *adj = nullptr, *out = nullptr;
             // vips_linear computes a * x + b for each band, so this adds 30 to hue, 20 to
             // saturation and 10 to value; the factors stay 1.
             const double a[3] = {1, 1, 1}, b[3] = {30, 20, 10};
             VipsImage* src = img;
             VipsImage* eight = nullptr;
             if (img->BandFmt != VIPS_FORMAT_UCHAR) {  // HSV is an 8-bit space in vips
                 if (vips_colourspace(img, &eight, VIPS_INTERPRETATION_sRGB, nullptr)) return false;
                 src = eight;
             }
             // The chain stops at the first failure and leaves the later pointers null, which the
             // cleanup below relies on.
             bool ok = !vips_sRGB2HSV(src, &hsv, nullptr) && !vips_linear(hsv, &adj, a, b, 3, "uchar", TRUE, nullptr) &&
                       !vips_HSV2sRGB(adj, &out, nullptr);
             // A 16-bit page goes back to 16 bits, so that its round includes both conversions and
             // delivers the depth it was given.
             if (ok && img->BandFmt != VIPS_FORMAT_UCHAR) {
                 VipsImage* back = nullptr;
                 ok = !vips_colourspace(out, &back, VIPS_INTERPRETATION_RGB16, nullptr);
                 // The new pipeline holds its own reference to its input, so ours can go before
                 // anything is computed. After a failure out becomes null and Sink is not reached.
                 g_object_unref(out);
                 out = back;
             }
             ok = ok && Sink(out);
             // The result itself is not in this list, since Sink has already released it. At 8
             // bits, eight is still null.
             for (VipsImage* i : {eight, hsv, adj})
                 if (i) g_object_unref(i);
             return ok;
         },
         inPlace([&](Image* c) { return ModulateImage(c, "110,120,105") == MagickTrue; })},
        {"green",
         [&](VipsImage* img) {
             VipsImage *g = nullptr, *o = nullptr;
             VipsImage* three[3];
             if (vips_extract_band(img, &g, 1, nullptr)) return false;
             // The same one-band image stands for all three channels; bandjoin takes its own
             // references, so g is released just once.
             three[0] = three[1] = three[2] = g;
             const bool ok = !vips_bandjoin(three, &o, 3, nullptr) && Sink(o);
             g_object_unref(g);
             return ok;
         },
         inPlace([&](Image* c) { return SeparateImageChannel(c, GreenChannel) == MagickTrue; })},
        {"threshold",
         [&](VipsImage* img) {
             VipsImage *y = nullptr, *t = nullptr, *o = nullptr;
             VipsImage* three[3];
             if (vips_recomb(img, &y, luma, nullptr)) return false;
             // At 8 bits the limit is 127.5: a luma of 128 becomes 255 and one of 127 becomes 0.
             // Comparisons in vips give 8-bit results, even for a 16-bit page.
             bool ok = !vips_more_const1(y, &t, maxv / 2, nullptr);
             // These may be null after a failed comparison, but ok is then false and the join is
             // not attempted.
             three[0] = three[1] = three[2] = t;
             ok = ok && !vips_bandjoin(three, &o, 3, nullptr) && Sink(o);
             g_object_unref(y);
             if (t) g_object_unref(t);
             return ok;
         },
         inPlace([&](Image* c) { return BilevelImage(c, QuantumRange / 2) == MagickTrue; })},
        {"extract",
         [&](VipsImage* img) { VipsImage* o = nullptr; return !vips_extract_band(img, &o, 1, nullptr) && Sink(o); },
         inPlace([&](Image* c) { return SeparateImageChannel(c, GreenChannel) == MagickTrue; })},
        {"expand",
         [&](VipsImage* img) {
             VipsImage *s = nullptr, *o = nullptr;
             const bool ok = !vips_lshift_const1(img, &s, 8, nullptr) && !vips_cast_ushort(s, &o, nullptr) && Sink(o);
             if (s) g_object_unref(s);
             return ok;
         },
         nullptr},
        {"sharpen", [&](VipsImage* img) { return conv(img, sharpen); },
         [&](Image* c) { return MagickResult(ConvolveImage(c, ksharpen->width, ksharpen->values, ex)); }},
        {"smooth", [&](VipsImage* img) { return conv(img, smooth); },
         [&](Image* c) { return MagickResult(ConvolveImage(c, ksmooth->width, ksmooth->values, ex)); }},
        {"mirror",
         [&](VipsImage* img) { VipsImage* o = nullptr; return !vips_flip(img, &o, VIPS_DIRECTION_HORIZONTAL, nullptr) && Sink(o); },
         [&](Image* c) { return MagickResult(FlopImage(c, ex)); }},
        {"flipv",
         [&](VipsImage* img) { VipsImage* o = nullptr; return !vips_flip(img, &o, VIPS_DIRECTION_VERTICAL, nullptr) && Sink(o); },
         [&](Image* c) { return MagickResult(FlipImage(c, ex)); }},
        {"rot90",
         [&](VipsImage* img) { VipsImage* o = nullptr; return !vips_rot(img, &o, VIPS_ANGLE_D90, nullptr) && Sink(o); },
         [&](Image* c) { return MagickResult(RotateImage(c, 90, ex)); }},
        {"rot180",
         [&](VipsImage* img) { VipsImage* o = nullptr; return !vips_rot(img, &o, VIPS_ANGLE_D180, nullptr) && Sink(o); },
         [&](Image* c) { return MagickResult(RotateImage(c, 180, ex)); }},
        {"crop",
         [&](VipsImage* img) {
             VipsImage* o = nullptr;
             // The middle half of the page in each direction. The size is the difference of the
             // rounded-down edges: 2481 pixels give 620 to 1860, so 1240 wide.
             return !vips_crop(img, &o, s.width / 4, s.height / 4, s.width * 3 / 4 - s.width / 4,
                               s.height * 3 / 4 - s.height / 4, nullptr) && Sink(o);
         },
         [&](Image* c) {
             // The same rectangle as for vips, but this structure takes width and height first and
             // the offsets after them.
             RectangleInfo r{static_cast<size_t>(s.width * 3 / 4 - s.width / 4),
                             static_cast<size_t>(s.height * 3 / 4 - s.height / 4), s.width / 4, s.height / 4};
             return MagickResult(CropImage(c, &r, ex));
         }},
        {"scale37", [&](VipsImage* img) { return bits == 8 && resize(img, 0.37); },
         [&](Image* c) { return bits == 8 && MagickResult(ResizeImage(c, w * 37 / 100, h * 37 / 100, CatromFilter, 1.0, ex)); }},
        {"scale150", [&](VipsImage* img) { return bits == 8 && dpi <= 300 && resize(img, 1.5); },
         [&](Image* c) { return bits == 8 && dpi <= 300 && MagickResult(ResizeImage(c, w * 3 / 2, h * 3 / 2, CatromFilter, 1.0, ex)); }},
        {"hist",
         [&](VipsImage* img) { VipsImage* o = nullptr; return !vips_hist_find(img, &o, nullptr) && Sink(o); },
         nullptr},
        {"tiffsave",
         [&](VipsImage* img) {
             void* mem = nullptr;
             size_t n = 0;
             const bool ok = !vips_tiffsave_buffer(img, &mem, &n, nullptr);
             g_free(mem);
             return ok;
         },
         [&](Image* c) {
             ImageInfo* info = AcquireImageInfo();
             Image* t = CloneImage(c, 0, 0, MagickTrue, ex);
             // The encoder is chosen by the format name on the image, so it is set on a clone and
             // the shared source keeps its own.
             std::snprintf(t->magick, sizeof t->magick, "TIFF");
             size_t n = 0;
             void* blob = ImageToBlob(info, t, &n, ex);
             DestroyImage(t);
             DestroyImageInfo(info);
             if (blob) RelinquishMagickMemory(blob);
             return blob != nullptr;
         }},
    };

    std::printf("# A4 %d dpi, %d-bit colour, %d x %d\n", dpi, 3 * bits, s.width, s.height);
    for (const Peer& p : peers) {
        double v = 0, m = 0;
        if (p.vips) v = Median3([&] { return p.vips(in); });
        if (p.magick && im) m = Median3([&] { return p.magick(im); });
        // Every figure counts the pixels of the whole input page, also for crop and scaling, whose
        // results have a different size.
        const double mp = px / 1e6;
        // A page of 8.70 MP in 0.05 s prints as 174.0. The test for 0 avoids a division by zero
        // for skipped or failed operations.
        std::printf("%d %s %.1f %.1f\n", dpi, p.key, v ? mp / v : 0.0, m ? mp / m : 0.0);
        // Finished lines are written out at once, so they remain in a redirected file if a later
        // operation aborts the process.
        std::fflush(stdout);
    }
    // TIFF reading: decode the file vips writes.
    {
        void* mem = nullptr;
        size_t n = 0;
        double v = 0, m = 0;
        // Both libraries decode this one buffer, which is made outside the measured time. If
        // saving fails, both figures stay 0.
        if (!vips_tiffsave_buffer(in, &mem, &n, nullptr)) {
            v = Median3([&] {
                // The image reads from mem while Sink computes it, so the buffer is freed only
                // after all rounds of both libraries.
                VipsImage* t = vips_image_new_from_buffer(mem, n, "", nullptr);
                return t && Sink(t);
            });
            ImageInfo* info = AcquireImageInfo();
            // A memory block has no file name to tell its format, so the format is named here.
            std::snprintf(info->magick, sizeof info->magick, "TIFF");
            if (magickFits) m = Median3([&] { return MagickResult(BlobToImage(info, mem, n, ex)); });
            DestroyImageInfo(info);
            g_free(mem);
        }
        std::printf("%d tiffload %.1f %.1f\n", dpi, v ? px / 1e6 / v : 0.0, m ? px / 1e6 / m : 0.0);
    }
    DestroyKernelInfo(ksharpen);
    DestroyKernelInfo(ksmooth);
    // The source image goes before buf, which is freed when the function returns.
    for (VipsImage* i : {lut, sharpen, smooth, luma, in}) g_object_unref(i);
    if (im) DestroyImage(im);
    DestroyExceptionInfo(ex);
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) return 1;
    // MagickFalse keeps ImageMagick from installing its own signal handlers.
    MagickCoreGenesis(argv[0], MagickFalse);
    vips_cache_set_max(0);  // every round computes
    std::printf("# peers: libvips %s (%d threads), %s (%d threads)\n", vips_version_string(), vips_concurrency_get(),
                GetMagickVersion(nullptr), static_cast<int>(GetMagickResourceLimit(ThreadResource)));
    std::vector<int> dpis;
    for (int i = 1; i < argc; ++i) dpis.push_back(std::atoi(argv[i]));
    // 600 dpi is the one resolution with 16-bit samples, so the default run covers both depths.
    if (dpis.empty()) dpis = {300, 1200, 600};
    for (int d : dpis) RunScan(d);
    // Both libraries are shut down only after RunScan has released every image it made with them.
    MagickCoreTerminus();
    vips_shutdown();
    return 0;
}
