#include "CheckedSize.h"

#include <atomic>

namespace z58size {
namespace {
std::atomic<const char*> g_lastRefusal{nullptr};
}

bool CheckedProduct(const char* who, uint64_t cap, std::initializer_list<uint64_t> factors, uint64_t* out) {
    uint64_t product = 1;
    bool zero = false;
    for (uint64_t f : factors) zero = zero || f == 0;
    if (!zero) {
        for (uint64_t f : factors) {
            // product <= cap here, so product * f <= cap cannot wrap when f <= cap / product.
            if (f > cap / product) {
                g_lastRefusal.store(who);
                if (out) *out = 0;
                return false;
            }
            product *= f;
        }
    } else {
        product = 0;
    }
    if (product > cap) {  // a single factor above the cap, or an empty list against a cap of 0
        g_lastRefusal.store(who);
        if (out) *out = 0;
        return false;
    }
    if (out) *out = product;
    return true;
}

const char* LastRefusal() { return g_lastRefusal.load(); }
void ClearRefusal() { g_lastRefusal.store(nullptr); }

}  // namespace z58size
