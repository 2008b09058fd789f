#include "LinesAhead.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include "CpuClock.h"

namespace usbsim {

namespace {

constexpr int kMaxWorkers = 6;
constexpr uint32_t kClaimBytes = 262144;  // a worker's claim: lines of about this many bytes
constexpr int kSpins = 64;               // yields before a wait blocks

std::atomic<int64_t> g_workersNs{0};
std::atomic<uint64_t> g_syncOps{0};

// Server requests of a worker's own set-up and exit, outside its code (under Wine; the starting and
// the joining thread count theirs).
constexpr int64_t kThreadLifeCalls = 6;

// Adds the server requests the calling thread makes while the scope lives, read on its counter, to
// the pools' count.
class CountedCalls {
public:
    explicit CountedCalls(ServerCalls& calls) : calls_(calls), start_(calls.Now()) {}
    ~CountedCalls() { g_syncOps += calls_.Now() - start_; }
    CountedCalls(const CountedCalls&) = delete;
    CountedCalls& operator=(const CountedCalls&) = delete;

private:
    ServerCalls& calls_;
    const int64_t start_;
};

// Adds the calling worker's processor time since its last call (last < 0: starts the count).
void Account(int64_t& last) {
    const int64_t now = ThreadCpuNs();
    if (last >= 0) g_workersNs += now - last;
    last = now;
}

// Joins t if it has ended; false while it still runs.
bool TryJoin(pthread_t t) {
#ifdef _WIN32
    return _pthread_tryjoin(t, nullptr) == 0;
#else
    return pthread_tryjoin_np(t, nullptr) == 0;
#endif
}

}  // namespace

int64_t LinesAhead::WorkersNs() { return g_workersNs.load(); }
uint64_t LinesAhead::SyncOps() { return g_syncOps.load(); }

int RenderWorkers() {
    static const int n = std::clamp(int(std::thread::hardware_concurrency()) - 1, 0, kMaxWorkers);
    return n;
}

struct LinesAhead::Worker {
    LinesAhead* owner;
    int index;
    pthread_t thread;
};

LinesAhead::LinesAhead(uint32_t lines, uint32_t bytesPerLine, int workers, Render render)
    : lines_(lines),
      bytesPerLine_(bytesPerLine),
      workers_(std::clamp(workers, 0, kMaxWorkers)),
      batch_(std::clamp<uint32_t>(kClaimBytes / std::max<uint32_t>(bytesPerLine, 1), 1, 32)),
      slots_(batch_ * uint32_t(std::max(workers_, 1)) * 2),
      render_(std::move(render)),
      ring_(size_t(slots_) * bytesPerLine),
      ready_(new std::atomic<int64_t>[slots_]) {
    for (uint32_t i = 0; i < slots_; ++i) ready_[i].store(-1);
    Start();
}

LinesAhead::~LinesAhead() { Stop(); }

void LinesAhead::Start() {
    CountedCalls counted(readerCalls_);
    // The threads of an earlier start have left their loop: reap them first.
    for (auto& w : threads_)
        if (!TryJoin(w->thread)) pthread_detach(w->thread);
    threads_.clear();
    threads_.reserve(size_t(workers_));  // a start that finds no memory runs no workers
    for (int i = 1; i <= workers_; ++i) {
        std::unique_ptr<Worker> w(new (std::nothrow) Worker{this, i, {}});
        if (!w) break;
        ++alive_;
        if (pthread_create(&w->thread, nullptr, &LinesAhead::Entry, w.get()) != 0) {
            --alive_;  // no thread: the reader renders more itself
            break;
        }
        threads_.push_back(std::move(w));
        if (ServerCalls::Counted()) g_syncOps += kThreadLifeCalls;
    }
}

void* LinesAhead::Entry(void* worker) {
    auto* w = static_cast<Worker*>(worker);
    w->owner->Run(w->index);
    return nullptr;
}

template <class Ready>
bool LinesAhead::WaitFor(Ready ready, uint32_t ms) {
    for (int i = 0; i < kSpins; ++i) {
        if (ready()) return true;
        std::this_thread::yield();
    }
    std::unique_lock<std::mutex> lock(mu_);
    ++waiting_;  // before ready() is read again: a change after it is woken
    const bool ok = cv_.wait_for(lock, std::chrono::milliseconds(ms), ready);
    --waiting_;
    return ok;
}

void LinesAhead::Wake() {
    if (waiting_.load() == 0) return;
    { std::lock_guard<std::mutex> g(mu_); }  // a waiter between its test and its wait is in the wait now
    cv_.notify_all();
}

void LinesAhead::Run(int index) {
    int64_t cpu = -1;
    Account(cpu);
    ServerCalls calls;
    {
        // All of this thread's requests are the device's, counted before it leaves its loop (a
        // caller of Stop may read the count then).
        CountedCalls counted(calls);
        while (!stop_) {
            uint32_t k = next_.load();
            if (k >= lines_) break;
            const uint32_t room = taken_.load() + slots_;
            if (k < room) {
                const uint32_t n = std::min({batch_, room - k, lines_ - k});
                if (!next_.compare_exchange_weak(k, k + n)) continue;
                for (uint32_t i = k; i < k + n; ++i) {
                    render_(i, ring_.data() + size_t(i % slots_) * bytesPerLine_, index);
                    ready_[i % slots_].store(i);
                    Wake();
                    Account(cpu);  // by the line, so that a count read meanwhile is up to date
                }
                continue;
            }
            auto room_or_end = [&] { return stop_ || next_ >= lines_ || next_ < taken_ + slots_; };
            if (!WaitFor(room_or_end, kIdleMs)) break;  // nobody reads
        }
        Account(cpu);
    }
    {
        std::lock_guard<std::mutex> g(mu_);
        --alive_;
    }
    cv_.notify_all();  // its requests are counted with the thread's start and end
}

const uint8_t* LinesAhead::Take(uint32_t k) {
    const uint32_t slot = k % slots_;
    uint8_t* out = ring_.data() + size_t(slot) * bytesPerLine_;
    if (ready_[slot].load() == int64_t(k)) return out;
    uint32_t unclaimed = k;
    if (next_.compare_exchange_strong(unclaimed, k + 1)) {
        // Rendered here. Workers that went idle come back for a long rest of scan.
        if (alive_ == 0 && !stop_ && workers_ > 0 && lines_ - (k + 1) >= slots_) Start();
        render_(k, out, 0);
        ready_[slot].store(k);
        return out;
    }
    CountedCalls counted(readerCalls_);
    return WaitFor([&] { return ready_[slot].load() == int64_t(k); }, kTakeWaitMs) ? out : nullptr;
}

void LinesAhead::Release(uint32_t k) {
    taken_.store(k + 1);
    if (waiting_.load() == 0) return;
    CountedCalls counted(readerCalls_);
    Wake();
}

bool LinesAhead::Stop() {
    CountedCalls counted(readerCalls_);
    stop_ = true;
    {
        std::lock_guard<std::mutex> g(mu_);
    }
    cv_.notify_all();
    bool left;
    {
        std::unique_lock<std::mutex> lock(mu_);
        left = cv_.wait_for(lock, std::chrono::milliseconds(kStopWaitMs), [&] { return alive_ == 0; });
    }
    // A thread that has left its loop ends at once, unless the loader lock holds its exit.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitWaitMs);
    for (auto& w : threads_) {
        while (!TryJoin(w->thread)) {
            if (std::chrono::steady_clock::now() >= until) {
                pthread_detach(w->thread);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Workers that never answered may still read their records: those stay with the pool, which
    // the caller keeps.
    if (!left)
        for (auto& w : threads_) (void)w.release();
    threads_.clear();
    return left;
}

}  // namespace usbsim
