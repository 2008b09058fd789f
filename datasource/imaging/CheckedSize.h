// Size products of images, buffers, transfers and file fields, checked against a cap before they
// are formed: no product of widths, heights, channels and depths can wrap. Window-free; used by the
// image engine, its readers and writers, the transfers and the window's stored images.
#pragma once
#include <stdint.h>

#include <initializer_list>

namespace z58size {

// The largest block a 32-bit process can allocate in one piece.
constexpr uint64_t kMaxBlockBytes = 0x7FFF0000ull;
// The largest value a 32-bit size field of a file or a host structure holds.
constexpr uint64_t kMaxField32 = 0xFFFFFFFFull;

// The product of the factors into *out when it does not exceed cap. Otherwise *out is 0, `who`
// (the refusing routine's name, a string literal) is kept as the last refusal, and the result is
// false. A zero factor gives the product 0, which is within any cap.
bool CheckedProduct(const char* who, uint64_t cap, std::initializer_list<uint64_t> factors, uint64_t* out);
// The same against kMaxBlockBytes.
inline bool CheckedBytes(const char* who, std::initializer_list<uint64_t> factors, uint64_t* out) {
    return CheckedProduct(who, kMaxBlockBytes, factors, out);
}

// The routine that refused a size last, or null when none has since ClearRefusal.
const char* LastRefusal();
void ClearRefusal();

}  // namespace z58size
