// Recognition of host programs at open: the flags that other code consults for hosts with
// their own expectations. Window-free.
#pragma once
#include <cstddef>

namespace z58 {

// Field length of the stored host names (bytes, including the terminator).
constexpr std::size_t kHostNameField = 34;

struct HostProfile {
    bool eightBitHost;  // offer three colour modes instead of five
    bool frameRewind;   // the host re-reads frames (never cleared once set)
    const char* productOverride;  // product name to keep instead of the identity's, or nullptr
};

// fileName: the host executable's file name (no folder) as the system spells it;
// productName: the application identity's product name, already bounded and terminated.
// Comparisons are exact on the upper-cased file name.
HostProfile ClassifyHost(const char* fileName, const char* productName);

// The file name part after the last backslash (or slash) of a full path.
const char* FileNamePart(const char* path);

// Copies at most kHostNameField-1 bytes of src into dst[kHostNameField] and terminates it.
void CopyBoundedName(char (&dst)[kHostNameField], const char* src, std::size_t srcMax);

}  // namespace z58
