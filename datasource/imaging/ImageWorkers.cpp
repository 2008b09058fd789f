#include "ImageWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace z58img {
namespace {

// Starting and joining a thread: about 50 us natively, about 500 us under Wine (its server starts
// threads one at a time).
#ifdef _WIN32
constexpr double kDefaultThreadStartNs = 5e5;
#else
constexpr double kDefaultThreadStartNs = 5e4;
#endif
constexpr uint64_t kMaxParts = 32;

// The split's thread start cost: measured at each split (the machine's load and Wine's server
// change it several times over), or fixed by a test.
std::atomic<double> g_threadStartNs{kDefaultThreadStartNs};
std::atomic<bool> g_startFixed{false};
constexpr double kMinThreadStartNs = 1e4, kMaxThreadStartNs = 2e7;

// Folds the measured cost of one thread start into the estimate (a quarter of its weight).
void NoteThreadStart(double ns) {
    if (g_startFixed.load()) return;
    const double v = std::clamp(ns, kMinThreadStartNs, kMaxThreadStartNs);
    g_threadStartNs.store(0.75 * g_threadStartNs.load() + 0.25 * v);
}

uint64_t Processors() {
    static const uint64_t n = std::clamp<uint64_t>(std::thread::hardware_concurrency(), 1, kMaxParts);
    return n;
}

}  // namespace

double SetThreadStartNs(double ns) {
    const bool wasFixed = g_startFixed.exchange(ns > 0);
    const double old = g_threadStartNs.exchange(ns > 0 ? ns : kDefaultThreadStartNs);
    return wasFixed ? old : 0;
}

uint64_t PartCount(uint64_t count, double nsPerItem) {
    if (count < 2) return 1;
    // Worker k starts after k thread starts and ends a part of W / P later: the last of P parts ends
    // after about (P - 1) c + W / P, least at P = sqrt(W / c).
    const double work = static_cast<double>(count) * nsPerItem;
    const double parts = std::sqrt(work / g_threadStartNs.load());
    const uint64_t n = parts >= static_cast<double>(kMaxParts) ? kMaxParts : static_cast<uint64_t>(parts);
    return std::clamp<uint64_t>(n, 1, std::min(Processors(), count));
}

void RunParts(uint64_t count, double nsPerItem, void* context, void (*body)(void*, uint64_t, uint64_t, uint64_t)) {
    RunSplit(count, PartCount(count, nsPerItem), context, body);
}

void RunSplit(uint64_t count, uint64_t parts, void* context, void (*body)(void*, uint64_t, uint64_t, uint64_t)) {
    if (!count) return;
    parts = std::clamp<uint64_t>(parts, 1, std::min(count, kMaxParts));
    auto begin = [&](uint64_t k) { return PartBegin(count, parts, k); };
    if (parts == 1) {
        body(context, 0, 0, count);
        return;
    }
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    auto run = [&](uint64_t k) {
        try {
            body(context, k, begin(k), begin(k + 1));
        } catch (...) {
            if (!failed.exchange(true)) failure = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    std::vector<uint64_t> leftover;
    try {
        workers.reserve(parts - 1);
        leftover.reserve(parts - 1);
    } catch (...) {
        body(context, 0, 0, count);  // no memory for the bookkeeping: all of it here
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    for (uint64_t k = 1; k < parts; ++k) {
        try {
            workers.emplace_back(run, k);
        } catch (...) {  // no thread (or no memory for it): the part runs here
            leftover.push_back(k);
        }
    }
    if (!workers.empty())
        NoteThreadStart(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count() /
                        static_cast<double>(workers.size()));
    run(0);
    for (uint64_t k : leftover) run(k);
    for (auto& t : workers) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace z58img
