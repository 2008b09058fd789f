/*
 * Turns a host's executable and product names into the flags of a HostProfile. ClassifyHost takes
 * a bounded copy of the file name, upper-cases it and compares it with two fixed lists; the
 * product name is compared as given, case included. Nothing is kept between calls.
 */
#include "HostProfile.h"

#include <cstring>

namespace z58 {

namespace {

// Entries must be in upper case, since the name is upper-cased before the comparison.
const char* const kEightBitHosts[] = {
    "PHOTOSTUDIO.EXE", "PHOTOIMPRESSION.EXE", "PHOTOMONTAGE.EXE", "QVR8.EXE",
    "KODARKING.EXE",   "KODAKIMG.EXE",        "ACDSEE.EXE",       "ACDSEE5.EXE",
    "ACDSEE7.EXE",     "LUMENATELIERX.EXE",   "SWIFTRAY.EXE",     "PAINT SHOP PRO.EXE",
    "CORELDRW.EXE",    "LEAFCOURIERPRO.EXE",  "BELKORAN.EXE",     "VISTRA~1.EXE",
    "GLIMMERVAULT.EXE", "ACROBAT.EXE",
};

const char* const kRewindHosts[] = {"KODAKIMG.EXE", "ACDSEE5.EXE", "GLIMMERVAULT.EXE", "ACDSEE7.EXE"};

// Code page 936 product names of two Chinese imaging programs.
const char kChineseImaging1[] = "\xCD\xBC\xCF\xF1";
const char kChineseImaging2[] = "\xD3\xB3\xCF\xF3";

template <std::size_t N>
bool InList(const char* name, const char* const (&list)[N]) {
    for (const char* entry : list)
        if (std::strcmp(name, entry) == 0) return true;
    return false;
}

}  // namespace

// The result points into path, so it lives only as long as path does. A path ending in a separator
// gives an empty name.
const char* FileNamePart(const char* path) {
    if (!path) return "";
    const char* part = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') part = p + 1;
    return part;
}

// Clearing the whole field first supplies the terminator: at most 33 of the 34 bytes are written
// afterwards. A null src leaves an empty name.
void CopyBoundedName(char (&dst)[kHostNameField], const char* src, std::size_t srcMax) {
    std::memset(dst, 0, sizeof dst);
    if (!src) return;
    std::size_t limit = srcMax < kHostNameField - 1 ? srcMax : kHostNameField - 1;
    for (std::size_t i = 0; i < limit && src[i]; ++i) dst[i] = src[i];
}

HostProfile ClassifyHost(const char* fileName, const char* productName) {
    char upper[kHostNameField];
    CopyBoundedName(upper, fileName, kHostNameField - 1);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const char* product = productName ? productName : "";
    HostProfile profile{};
    // Replaces the product before the comparisons below, so the identity's own name no longer
    // counts for this host.
    if (std::strcmp(upper, "GLIMMERVAULT.EXE") == 0) product = profile.productOverride = "GLIMMERVAULT";

    profile.eightBitHost = InList(upper, kEightBitHosts) || std::strcmp(product, "Imaging") == 0 ||
                           std::strcmp(product, kChineseImaging1) == 0 ||
                           std::strcmp(product, kChineseImaging2) == 0;
    profile.frameRewind = InList(upper, kRewindHosts);
    return profile;
}

}  // namespace z58
