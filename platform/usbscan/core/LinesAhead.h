// Lines of one scan rendered ahead of the reader by worker threads, into a ring of line slots.
// The reader takes the lines in order; a line no worker has claimed yet it renders itself, so the
// workers only ever add speed. Workers start with a scan's first read and end when every line is
// claimed, when nobody reads for a while, or when the scan is stopped; no wait is unbounded, and
// Stop never waits for a thread's exit beyond a bound (it may run under the loader lock of a module
// being unloaded, where a thread cannot finish exiting): a worker that has left its loop but not
// yet ended by then is let go.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CpuClock.h"

namespace usbsim {

class LinesAhead {
public:
    // Renders line k into out (bytesPerLine bytes) with the given worker's own state (worker
    // 0 is the reader's, 1..workers the threads').
    using Render = std::function<void(uint32_t k, uint8_t* out, int worker)>;

    LinesAhead(uint32_t lines, uint32_t bytesPerLine, int workers, Render render);
    ~LinesAhead();
    LinesAhead(const LinesAhead&) = delete;
    LinesAhead& operator=(const LinesAhead&) = delete;

    // Line k (the next in order) once rendered; valid until Release. Null when a worker took
    // longer than the bound to finish it (the caller may ask again).
    const uint8_t* Take(uint32_t k);
    // Line k has been copied out: its slot takes a later line.
    void Release(uint32_t k);
    // Ends the workers (bounded); true when every one left its loop in time. A pool whose worker
    // did not answer must not be destroyed (its slots may still be written): the caller keeps it.
    bool Stop();
    int Alive() const { return alive_; }

    // For the benchmarks, over all pools so far: the workers' processor time (the readers' own, in
    // their requests, the driver counts), and the server requests of the workers and of the
    // readers' waits, wakes, thread starts and stops (under Wine).
    static int64_t WorkersNs();
    static uint64_t SyncOps();

    static constexpr uint32_t kIdleMs = 500;  // a worker with no free slot this long ends
    static constexpr uint32_t kTakeWaitMs = 5000;
    static constexpr uint32_t kStopWaitMs = 2000;
    static constexpr uint32_t kExitWaitMs = 200;

private:
    struct Worker;
    void Start();
    void Run(int index);
    static void* Entry(void* worker);
    // Waits (bounded) until ready() holds; false on the bound. The state ready() reads is changed
    // by others before they call Wake.
    template <class Ready>
    bool WaitFor(Ready ready, uint32_t ms);
    void Wake();

    const uint32_t lines_, bytesPerLine_;
    const int workers_;
    const uint32_t batch_;  // lines a worker claims at once
    const uint32_t slots_;
    Render render_;
    std::vector<uint8_t> ring_;
    std::unique_ptr<std::atomic<int64_t>[]> ready_;  // per slot: the line it holds
    std::atomic<uint32_t> next_{0};   // the next line to claim
    std::atomic<uint32_t> taken_{0};  // lines released by the reader
    std::atomic<bool> stop_{false};
    std::atomic<int> alive_{0};       // workers inside their loop
    std::atomic<int> waiting_{0};     // threads in a wait
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Worker>> threads_;
    ServerCalls readerCalls_;  // the reader's side: Take, Release, Start, Stop
};

// Worker threads the simulator's renderer may use (0 = render on the reader's thread only).
int RenderWorkers();

}  // namespace usbsim
