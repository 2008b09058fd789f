/*
 * Stores and loads a job record through one shared field list, so that the written and the read
 * order cannot drift apart. Adding, removing or moving a field here changes the stored layout in
 * both directions.
 */
#include "JobBlock.h"

namespace {
// One body for both directions: ar << or ar >> on the same fields in the same order.
template <typename Rec, typename Io>
void JobBlockFields(Rec& r, JobBlockForm form, Io io) {
    const bool longForm = form == JobBlockForm::Long;
    io(r.source);
    io(r.colourModeIndex);
    io(r.bitsPerPixel);
    io(r.resolutionIndex[0]);
    io(r.resolutionIndex[1]);
    if (longForm) io(r.scanSizeIndex);
    io(r.customResolution);
    io(r.descreen);
    io(r.autoCrop);
    io(r.curvesModified);
    io(r.anyModified);
    // The curves are interleaved: entry 0 of all four channels, then entry 1, up to entry 255.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c) io(r.curves[c][i]);
    for (int c = 0; c < 4; ++c) {
        io(r.curvePoint1[c].x);
        io(r.curvePoint1[c].y);
        io(r.curvePoint2[c].x);
        io(r.curvePoint2[c].y);
        io(r.levelOutBlack[c]);
        io(r.levelOutWhite[c]);
        io(r.levelInBlack[c]);
        io(r.levelInWhite[c]);
        io(r.hsbBrightness[c]);
        io(r.hue[c]);
        io(r.saturation[c]);
        io(r.brightness[c]);
        io(r.contrast[c]);
        io(r.gamma[c]);
        io(r.levelGamma[c]);
    }
    io(r.threshold);
    if (longForm)
        for (int i = 0; i < 4; ++i) io(r.reserved1100[i]);
    io(r.sharpness);
}
}  // namespace

// The record is const here, so Rec is deduced as a const type and the same body serves for
// writing.
void WriteJobBlock(CArchive& ar, const JobRecord& record, JobBlockForm form) {
    JobBlockFields(record, form, [&ar](const auto& v) { ar << v; });
}

void ReadJobBlock(CArchive& ar, JobRecord& record, JobBlockForm form) {
    JobBlockFields(record, form, [&ar](auto& v) { ar >> v; });
}
