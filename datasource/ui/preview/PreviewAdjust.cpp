/*
 * Turns a set of adjustment values into changed pixels by filling lookup tables and running them
 * over the image in place. RenderPagePreview is the outer path: it picks the grey or the colour
 * chain by mode, then applies hue and saturation, then sharpening. Both chains apply the tone
 * tables first and the curves second. Since the image itself is changed, the caller has to refill
 * it from the original before rendering again, or the adjustments pile up.
 */
#include "PreviewAdjust.h"

#include <cstring>
#include <exception>

PreviewAdjustment::PreviewAdjustment() {
    for (auto& curve : curves)
        for (int i = 0; i < 256; ++i) curve[i] = i;
}

namespace {

// The original only when it can feed the tables of this image's depth.
const CScanImage* UsableOriginal(const CScanImage* image, const CScanImage* original) {
    // An 8-bit original beside a 16-bit image gives null here. The image itself must not be null,
    // which Applicable has established before either chain calls this.
    if (!original || !original->GetBits() || original->GetBitsPerChannel() != image->GetBitsPerChannel()) return nullptr;
    return original;
}

bool Applicable(const CScanImage* image) {
    return image && image->GetBits() && image->GetChannels() == 3 &&
           (image->GetBitsPerChannel() == 8 || image->GetBitsPerChannel() == 16);
}

const uint32_t* Curve(const PreviewAdjustment& a, int c) { return reinterpret_cast<const uint32_t*>(a.curves[c]); }

}  // namespace

int AdjustColorPreview(CScanImage* image, const PreviewAdjustment& a, const CScanImage* original,
                       const PreviewMatch& match) {
    // An image that is skipped also returns 1, so the result does not tell whether anything was
    // changed.
    if (!Applicable(image)) return 1;
    if (match) match(image);
    CImageProcessor p;
    const int bits = image->GetBitsPerChannel();
    CLookupTable composite(bits), red(bits), green(bits), blue(bits);
    CLookupTable* const rgb[3] = {&red, &green, &blue};
    ColourToneFront(p, a.tone, rgb, UsableOriginal(image, original), a.autoAdjust);
    ColourToneLevels(p, a.tone, rgb);
    for (int s = 0; s < 3; ++s) p.ApplyLutToChannel(image, s, rgb[s]);
    // The tone tables have been applied by now, so the red, green and blue tables can be refilled
    // with curves 1 to 3. Refilling them earlier would lose the tone step.
    p.LutFromQuads(&composite, Curve(a, 0));
    for (int s = 0; s < 3; ++s) p.LutFromQuads(rgb[s], Curve(a, s + 1));
    for (int s = 0; s < 3; ++s) p.ApplyLutToChannel(image, s, &composite);
    for (int s = 0; s < 3; ++s) p.ApplyLutToChannel(image, s, rgb[s]);
    return 1;
}

int AdjustGrayPreview(CScanImage* image, const PreviewAdjustment& a, const CScanImage* original,
                      const PreviewMatch& match) {
    if (!Applicable(image)) return 1;
    if (match) match(image);
    CImageProcessor p;
    CLookupTable table(image->GetBitsPerChannel());
    GreyToneFront(p, a.tone, &table, UsableOriginal(image, original), a.autoAdjust);
    GreyToneLevels(p, a.tone, &table);
    for (int s = 0; s < 3; ++s) p.ApplyLutToChannel(image, s, &table);
    p.LutFromQuads(&table, Curve(a, 0));
    for (int s = 0; s < 3; ++s) p.ApplyLutToChannel(image, s, &table);
    return 1;
}

bool CopyImageSamples(CScanImage* to, const CScanImage* from) {
    if (!to || !from || !to->GetBits() || !from->GetBits()) return false;
    const uint64_t bytes = from->GetBlockSize(), room = to->GetBlockSize();
    // Just the byte counts are compared, so both images need the same width and depth for the
    // picture to come out right. With 300 bytes in the source and room for 200, 200 are copied.
    std::memcpy(to->GetBits(), from->GetBits(), static_cast<size_t>(bytes < room ? bytes : room));
    return true;
}

bool SharpenPreview(CScanImage* image, int choice) {
    if (choice <= 0 || !image) return true;
    CImageProcessor p;
    float weights[9];
    float factor = 1.0f;
    try {
        p.GetSharpenKernel(choice == 1 ? 1 : 2, weights, &factor);
        return p.ConvolveImage(image, weights, factor) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool RenderPagePreview(CScanImage* work, const PreviewAdjustment& a, const CScanImage* original, int mode,
                       bool hostMode8, bool primary, const PreviewMatch& match) {
    const ToneKind kind = mode == 0 ? ToneKind::None : ToneKindOf(mode, hostMode8);
    CImageProcessor p;
    if (!primary) {
        if (mode == 0) {
            AdjustGrayPreview(work, a, original, match);
            // The threshold acts on the toned image, so tone and curve settings shift which pixels
            // fall on either side of it.
            p.ThresholdRgb(work, static_cast<WORD>(a.threshold));
        } else if (kind == ToneKind::Grey) {
            AdjustGrayPreview(work, a, original, match);
            p.GreenToGray(work);
        } else if (kind == ToneKind::Colour) {
            AdjustColorPreview(work, a, original, match);
        }
    }
    // The stored brightness is centred on 128 and becomes a signed offset: 128 gives 0, 100 gives
    // -28.
    p.AdjustHsl(work, a.hue, a.saturation, a.hsbBrightness - 128, kind == ToneKind::Grey ? 1 : 0);
    // Black-and-white ends here, so the sharpness setting has no effect in mode 0.
    if (mode == 0) return true;
    return SharpenPreview(work, a.sharpness);
}
