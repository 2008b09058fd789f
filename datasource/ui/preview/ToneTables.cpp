/*
 * Builds lookup tables by running CImageProcessor steps on them in a fixed order. BuildToneTables
 * chooses the depth and the tables, runs the front steps (gamma, brightness, auto range,
 * contrast), reduces 16-bit scratch tables where it used them, and finishes with the levels.
 * BuildCurveTables is a separate path that takes its tables from ready curves. Both return the
 * kind, which tells the caller which tables apply; for None the tables stay untouched.
 */
#include "ToneTables.h"

#include <memory>
#include <new>

// Mode 2 changes from grey to colour in the 8-bit host mode, and modes 3 and 4 then give None.
ToneKind ToneKindOf(int mode, bool hostMode8) {
    if (hostMode8) return mode == 1 ? ToneKind::Grey : mode == 2 ? ToneKind::Colour : ToneKind::None;
    if (mode == 1 || mode == 2) return ToneKind::Grey;
    if (mode == 3 || mode == 4) return ToneKind::Colour;
    return ToneKind::None;
}

namespace {

// Channel 0's value into red, green and blue, then channels 1, 2 and 3 into their own table.
template <typename Op>
void SixSteps(CLookupTable* const rgb[3], Op op) {
    // Channel 0 is finished on all three tables before a single channel follows. With gamma {1.2,
    // 0.9, 1, 1} the red table gets 1.2 and then 0.9, while green and blue get 1.2 and then 1.
    for (int t = 0; t < 3; ++t) op(0, rgb[t]);
    for (int t = 0; t < 3; ++t) op(t + 1, rgb[t]);
}

// 48-bit copy of an 8-bit colour reference for work on 16-bit tables; null when none is needed
// or none can be made.
std::unique_ptr<CScanImage> Widened(CImageProcessor& p, const CScanImage* reference, int tableBits) {
    if (!reference || tableBits != 16 || reference->GetBitsPerChannel() != 8) return nullptr;
    // A failed allocation or conversion gives null, and BuildToneTables then goes on with the
    // 8-bit reference instead of stopping.
    std::unique_ptr<CScanImage> copy(new (std::nothrow) CScanImage);
    if (!copy || !copy->Create(3, 8, reference->GetWidth(), reference->GetHeight(), reference->GetXResolution(),
                               reference->GetYResolution()))
        return nullptr;
    if (!p.Expand8To16(copy.get(), reference)) return nullptr;
    return copy;
}

// Accepts bits per pixel or per channel: 16 and 48 give 16-bit tables, while 8, 24 and other
// values give 8-bit ones.
int TableBits(int jobBits) { return jobBits == 16 || jobBits == 48 ? 16 : 8; }

}  // namespace

void ColourToneFront(CImageProcessor& p, const ToneValues& v, CLookupTable* const rgb[3],
                     const CScanImage* reference, bool autoAdjust) {
    SixSteps(rgb, [&](int c, CLookupTable* t) { p.LutGamma(v.gamma[c], t); });
    SixSteps(rgb, [&](int c, CLookupTable* t) { p.LutBrightness(v.brightness[c], t); });
    // Auto range and contrast both work from the reference image, so without one the tables keep
    // only gamma and brightness.
    if (!reference) return;
    if (autoAdjust)
        for (int t = 0; t < 3; ++t) p.AutoRange(reference, rgb[t], t);
    SixSteps(rgb, [&](int c, CLookupTable* t) { p.LutContrast(reference, v.contrast[c], t); });
}

void ColourToneLevels(CImageProcessor& p, const ToneValues& v, CLookupTable* const rgb[3]) {
    SixSteps(rgb, [&](int c, CLookupTable* t) { p.LutInputBlack(v.inputBlack[c], t); });
    SixSteps(rgb, [&](int c, CLookupTable* t) { p.LutInputWhite(v.inputWhite[c], t); });
    SixSteps(rgb, [&](int c, CLookupTable* t) { p.LutOutputBlack(v.outputBlack[c], t); });
    SixSteps(rgb, [&](int c, CLookupTable* t) { p.LutOutputWhite(v.outputWhite[c], t); });
}

void GreyToneFront(CImageProcessor& p, const ToneValues& v, CLookupTable* table, const CScanImage* reference,
                   bool autoAdjust) {
    p.LutGamma(v.gamma[0], table);
    p.LutBrightness(v.brightness[0], table);
    if (!reference) return;
    // Channel number 3 selects the luma; the colour form passes 0 to 2 for its own channels. It
    // runs before contrast, as there.
    if (autoAdjust) p.AutoRange(reference, table, 3);
    p.LutContrast(reference, v.contrast[0], table);
}

void GreyToneLevels(CImageProcessor& p, const ToneValues& v, CLookupTable* table) {
    p.LutInputBlack(v.inputBlack[0], table);
    p.LutInputWhite(v.inputWhite[0], table);
    p.LutOutputBlack(v.outputBlack[0], table);
    p.LutOutputWhite(v.outputWhite[0], table);
}

ToneKind BuildToneTables(const ToneContext& context, const ToneJob& job, CLookupTable tables[4]) {
    const ToneKind kind = ToneKindOf(job.mode, context.hostMode8);
    if (kind == ToneKind::None) return kind;
    CImageProcessor p;
    // A negative film is always worked at 16 bits; an 8-bit job of a positive film is worked in
    // 16-bit scratch tables (against the 48-bit film image) and reduced after the contrast step.
    const int jobBits = context.negative ? 16 : TableBits(job.bits);
    // A 24-bit job of a positive film has jobBits 8 and workBits 16 and uses scratch tables; the
    // same job of a negative film has 16 for both and needs none.
    const bool scratch = context.film && !context.negative && jobBits == 8;
    const int workBits = scratch ? 16 : jobBits;
    // All four tables are replaced, so those the kind does not use hold no values from an earlier
    // job.
    for (int t = 0; t < 4; ++t) tables[t] = CLookupTable(jobBits);
    CLookupTable work[3] = {CLookupTable(16), CLookupTable(16), CLookupTable(16)};
    // widened owns the copy that reference may point to, so it has to live until the front steps
    // are done.
    const std::unique_ptr<CScanImage> widened = Widened(p, context.reference, workBits);
    const CScanImage* reference = widened ? widened.get() : context.reference;
    if (kind == ToneKind::Grey) {
        CLookupTable* front = scratch ? &work[0] : &tables[kToneMaster];
        GreyToneFront(p, job.values, front, reference, job.autoAdjust);
        // The levels follow the reduction, so they run on the final table at the job's depth, with
        // or without scratch tables.
        if (scratch) p.Lut16To8(&tables[kToneMaster], front);
        GreyToneLevels(p, job.values, &tables[kToneMaster]);
    } else {
        CLookupTable* const own[3] = {&tables[kToneRed], &tables[kToneGreen], &tables[kToneBlue]};
        CLookupTable* const scratchTables[3] = {&work[0], &work[1], &work[2]};
        CLookupTable* const* front = scratch ? scratchTables : own;
        ColourToneFront(p, job.values, front, reference, job.autoAdjust);
        if (scratch)
            for (int t = 0; t < 3; ++t) p.Lut16To8(own[t], front[t]);
        ColourToneLevels(p, job.values, own);
    }
    return kind;
}

ToneKind BuildCurveTables(int mode, int bits, bool hostMode8, const int32_t curves[4][256], CLookupTable tables[4]) {
    const ToneKind kind = ToneKindOf(mode, hostMode8);
    // Without curves the kind is still returned, but no table is written.
    if (kind == ToneKind::None || !curves) return kind;
    CImageProcessor p;
    const bool wide = TableBits(bits) == 16;
    // Curve c (0 RGB, 1 red, 2 green, 3 blue) into the table that carries it.
    auto build = [&](int c, CLookupTable& out) {
        CLookupTable narrow(8);
        p.LutFromQuads(&narrow, reinterpret_cast<const uint32_t*>(curves[c]));
        if (wide) {
            // The caller's table may have another depth, so it is set before widening; in the
            // 8-bit case the assignment replaces the whole table.
            out.SetBits(16);
            p.Lut8To16(&narrow, &out);
        } else {
            out = narrow;
        }
    };
    // The master is built for colour jobs too, unlike in BuildToneTables.
    build(0, tables[kToneMaster]);
    if (kind == ToneKind::Colour) {
        build(1, tables[kToneRed]);
        build(2, tables[kToneGreen]);
        build(3, tables[kToneBlue]);
    }
    return kind;
}
