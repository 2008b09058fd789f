// Helpers shared by the image operations.
#pragma once
#include <cmath>
#include <cstdint>

#include "ScanImage.h"

namespace z58img {

// a / b with the zero-divisor cases the tone formulas rely on: +x/0 -> +inf, -x/0 -> -inf, 0/0 -> 0.
inline double Quotient(double a, double b) {
    if (b == 0.0) return a > 0 ? HUGE_VAL : a < 0 ? -HUGE_VAL : 0.0;
    return a / b;
}
// Limited to 0..M, then cut toward zero (NaN gives 0).
inline int ClampTrunc(double x, int M) {
    if (!(x > 0)) return 0;
    if (x >= M) return M;
    return static_cast<int>(x);
}
// ceil(x) limited to 0..M (NaN gives 0).
inline int ClampCeil(double x, int M) {
    if (!(x > 0)) return 0;
    const double c = std::ceil(x);
    return c >= M ? M : static_cast<int>(c);
}
inline uint64_t PixelCount(const CScanImage* img) {
    const int64_t w = img->GetWidth(), h = img->GetHeight();
    return (w > 0 && h > 0) ? static_cast<uint64_t>(w) * static_cast<uint64_t>(h) : 0;
}

}  // namespace z58img
