#include "ImageWorkers.h"

#include <algorithm>
#include <cstddef>
#include <atomic>
#include <chrono>
#include <cmath>
#include <emmintrin.h>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#endif

namespace z58img {
namespace {

// Starting and joining a thread: about 50 us natively, about 500 us under Wine (its server starts
// threads one at a time).
#ifdef _WIN32
constexpr double kDefaultThreadStartNs = 5e5;
#else
constexpr double kDefaultThreadStartNs = 5e4;
#endif
constexpr uint64_t kMaxProcessors = 32;  // threads of one split at most
// Inside a scope a split without state per part is cut into up to this many parts per thread: a
// team thread that comes late, or is held up by the machine's other work, leaves its parts to the
// others.
constexpr uint64_t kItemPartsPerThread = 4;
constexpr uint64_t kMaxParts = kItemPartsPerThread * kMaxProcessors;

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
    static const uint64_t n = std::clamp<uint64_t>(std::thread::hardware_concurrency(), 1, kMaxProcessors);
    return n;
}

// ---- The team of a worker scope ----

// A wake of the waiting team (one semaphore release, and each thread's return from its wait: a few
// tens of microseconds under Wine, against 1 to 4 ms for a thread start); a team part is worth a
// few of them.
#ifdef _WIN32
constexpr double kWakeNs = 5e4;
#else
constexpr double kWakeNs = 1e4;
#endif
constexpr double kPartWakes = 4;
constexpr size_t kFanOut = 2;  // team threads that the caller, and each woken thread, wakes in turn
constexpr unsigned kEndWaitMs = 5000;  // the last close waits this long for the team's threads
constexpr unsigned kJobWaitMs = 100;   // one wait of a split for its team threads' parts

std::atomic<unsigned> g_scopes{0};  // open worker scopes
std::atomic<bool> g_eventWaits{false};  // set by a test: events even where address waits exist
constexpr size_t kMaxWakes = 2 * kMaxProcessors + 2;  // waiters of one condition at most

#ifdef _WIN32
// Critical sections and events: the primitives every supported Windows has.
class Lock {
public:
    // A contended lock spins a little before it waits (it is held only briefly).
    Lock() { InitializeCriticalSectionAndSpinCount(&m_lock, 4000); }
    ~Lock() {
        if (!m_kept) DeleteCriticalSection(&m_lock);
    }
    void lock() { EnterCriticalSection(&m_lock); }
    void unlock() { LeaveCriticalSection(&m_lock); }
    void Keep() { m_kept = true; }  // threads left waiting may still take it: never deleted

private:
    CRITICAL_SECTION m_lock;
    bool m_kept = false;
};

// Address waits (Windows 8 and later), looked up at run time: Wine keeps them inside the process,
// where each event operation is a request to its server. Systems without them wait on events.
using WaitOnAddressFn = BOOL(WINAPI*)(volatile void*, void*, SIZE_T, DWORD);
using WakeByAddressFn = void(WINAPI*)(void*);
struct AddressWaitCalls {
    WaitOnAddressFn wait = nullptr;
    WakeByAddressFn wake = nullptr;
};
AddressWaitCalls FindAddressWaits() {
    // Modules every process of such a system has loaded already (no reference taken, none to let go).
    for (const wchar_t* name : {L"kernelbase.dll", L"api-ms-win-core-synch-l1-2-0.dll"}) {
        const HMODULE m = GetModuleHandleW(name);
        if (!m) continue;
        AddressWaitCalls c;
        c.wait = reinterpret_cast<WaitOnAddressFn>(reinterpret_cast<void*>(GetProcAddress(m, "WaitOnAddress")));
        c.wake = reinterpret_cast<WakeByAddressFn>(reinterpret_cast<void*>(GetProcAddress(m, "WakeByAddressSingle")));
        if (c.wait && c.wake) return c;
    }
    return {};
}
const AddressWaitCalls& AddressWaits() {
    static const AddressWaitCalls calls = FindAddressWaits();
    return calls;
}
bool WaitByAddress() { return !g_eventWaits.load() && AddressWaits().wait; }

// One waiting thread's wake: an auto-reset event, or a word that the wake sets to 1 and the wait
// takes back to 0 (the same as the event's state). Lives until no wake can be set on it any more.
struct Waiter {
    HANDLE event = nullptr;
    volatile LONG word = 0;

    // True when woken before ms passed (a wake set before the wait counts).
    bool WaitWord(unsigned ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (InterlockedExchange(&word, 0)) return true;
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            LONG unset = 0;  // returns at a wake, at the timeout, or at once when the word is set
            AddressWaits().wait(&word, &unset, sizeof unset, static_cast<DWORD>(left));
        }
    }
    void SetWord() {
        InterlockedExchange(&word, 1);
        AddressWaits().wake(const_cast<LONG*>(&word));
    }
};

// A condition: each waiter (holding the lock) waits on a wake of its own, listed here with the way
// it waits; a wake takes listed waiters off the list (under the lock) and sets their wakes. (One
// semaphore for all would let a thread that waits again take the count released for another,
// which then sleeps through the wake.) A waiter that timed out as it was woken finds its wake set
// once more, which only makes its next wait return early (waits re-check).
class Cond {
public:
    Cond() { m_waiters.reserve(kMaxWaiters); }
    using Event = Waiter*;
    // False when the wait timed out.
    bool Wait(Lock& lock, unsigned ms, Event own) {
        const bool byAddress = WaitByAddress();
        if (!own || (!byAddress && !own->event) || m_waiters.size() >= kMaxWaiters) return false;
        m_waiters.push_back({own, byAddress});  // within the reserve: no allocation
        lock.unlock();
        const bool woken = byAddress ? own->WaitWord(ms) : WaitForSingleObject(own->event, ms) == WAIT_OBJECT_0;
        lock.lock();
        for (auto it = m_waiters.begin(); it != m_waiters.end(); ++it)
            if (it->waiter == own) {
                m_waiters.erase(it);
                break;
            }
        return woken;
    }
    void WakeAll() { Wakes(*this, m_waiters.size()).Set(); }
    // Up to n waiters taken off the list (under the lock), the latest first (the likeliest to be
    // still on a processor); Set() wakes them, best after the lock is let go (an event's wake is a
    // request to Wine's server, which other threads should not wait for).
    class Wakes {
    public:
        Wakes(Cond& c, size_t n) {
            for (; m_n < n && m_n < kMaxWakes && !c.m_waiters.empty(); ++m_n) {
                m_entries[m_n] = c.m_waiters.back();
                c.m_waiters.pop_back();
            }
        }
        void Set() {
            for (size_t i = 0; i < m_n; ++i)
                if (m_entries[i].byAddress) m_entries[i].waiter->SetWord();
                else SetEvent(m_entries[i].waiter->event);
            m_n = 0;
        }
    private:
        struct Entry {
            Waiter* waiter;
            bool byAddress;
        };
        Entry m_entries[kMaxWakes];
        size_t m_n = 0;
        friend class Cond;
    };
    void Keep() {}

private:
    static constexpr size_t kMaxWaiters = kMaxWakes;
    std::vector<Wakes::Entry> m_waiters;
};
// A team thread's waiter, with its event for waits on events; nullptr when none could be made.
Waiter* NewWaiter() {
    Waiter* w = new (std::nothrow) Waiter;
    if (w && !(w->event = CreateEventW(nullptr, FALSE, FALSE, nullptr))) {
        delete w;
        w = nullptr;
    }
    return w;
}
void DeleteWaiter(Waiter* w) {
    CloseHandle(w->event);
    delete w;
}
struct TeamThread {
    DWORD id;
    HANDLE handle;
    Waiter* waiter;  // its waits'
};
#else
class Lock {
public:
    void lock() { m_lock.lock(); }
    void unlock() { m_lock.unlock(); }
    std::mutex& get() { return m_lock; }
    void Keep() {}

private:
    std::mutex m_lock;
};
class Cond {
public:
    using Event = std::nullptr_t;
    bool Wait(Lock& lock, unsigned ms, Event) {
        std::unique_lock<std::mutex> held(lock.get(), std::adopt_lock);
        const bool woken = m_cond.wait_for(held, std::chrono::milliseconds(ms)) == std::cv_status::no_timeout;
        held.release();
        return woken;
    }
    void WakeAll() { m_cond.notify_all(); }
    class Wakes {
    public:
        Wakes(Cond& c, size_t n) : m_cond(c), m_n(n) {}
        void Set() {
            if (m_n >= kMaxWakes) m_cond.m_cond.notify_all();
            else
                for (; m_n; --m_n) m_cond.m_cond.notify_one();
            m_n = 0;
        }
    private:
        Cond& m_cond;
        size_t m_n;
    };
    void Keep() {}

private:
    std::condition_variable m_cond;
};
struct TeamThread {
    std::thread::id id;
    std::thread thread;
};
#endif

// One split handed to the team: its parts are taken in turn by the caller and the team threads.
// A split of [0, count) into parts: runs part k on the calling thread, keeping the first
// exception of any part to be rethrown once every part has ended.
struct Split {
    Split(uint64_t n, uint64_t p, void* c, void (*b)(void*, uint64_t, uint64_t, uint64_t))
        : count(n), parts(p), context(c), body(b) {}
    uint64_t count, parts;
    void* context;
    void (*body)(void*, uint64_t, uint64_t, uint64_t);
    std::atomic<bool> failed{false};
    std::exception_ptr failure;

    void Run(uint64_t k) {
        try {
            body(context, k, PartBegin(count, parts, k), PartBegin(count, parts, k + 1));
        } catch (...) {
            if (!failed.exchange(true)) failure = std::current_exception();
        }
    }
    void RethrowFailure() const {
        if (failure) std::rethrow_exception(failure);
    }
};

// A split handed to the team. It ends when its last part has ended: a thread that comes late, or
// is held up between its parts, never keeps the caller waiting (the parts are claimed in the team,
// not in the job, so such a thread does not touch the job once the caller has gone on).
struct Job : Split {
    using Split::Split;
    std::atomic<uint32_t> ended{0};  // parts (at most kMaxParts)
};

struct Team {
    Lock scopeLock;  // one open or close at a time
    Lock lock;       // what follows
    Cond wake;       // team threads wait here for a job or the end
    Cond change;     // a job's last part ended, a team thread ended
    std::atomic<bool> ending{false};  // the last scope closes (set under the lock)
    bool growing = false;  // a team thread starts the others
    unsigned live = 0;     // team threads started and not yet ended
    std::vector<TeamThread> threads;  // until the closer lets go of them
    Job* job = nullptr;
    std::atomic<uint64_t> serial{0};  // of the latest job (set under the lock, watched without it)
    // The latest job's claims: its serial (low 32 bits) above the number of parts claimed.
    std::atomic<uint64_t> claims{0};
    std::atomic<unsigned> spinning{0};  // team threads watching the serial instead of waiting
    std::atomic<unsigned> setting{0};   // wakes taken off a list and not yet set
    bool busy = false;    // a split owns the team
#ifdef _WIN32
    Waiter* callerWaiter = NewWaiter();  // the waits of the split that owns the team
    DWORD growerId = 0;               // the team thread that starts the others
#else
    std::nullptr_t callerWaiter = nullptr;
#endif

    // At the module's unload or the process's end. Threads still counted here belonged to a scope
    // that a process's end cut short (they are gone already, or stop with the process): nothing is
    // waited for, and the lock and waiters stay as they are.
    ~Team() {
        const bool waiting = live != 0;
#ifdef _WIN32
        for (auto& e : threads) {
            CloseHandle(e.handle);
            if (!waiting) DeleteWaiter(e.waiter);
        }
        threads.clear();
        if (callerWaiter && !waiting) DeleteWaiter(callerWaiter);
#else
        for (auto& e : threads)
            if (e.thread.joinable()) e.thread.detach();
#endif
        if (waiting) {
            lock.Keep();
            wake.Keep();
            change.Keep();
        }
    }
};
Team g_team;

// A waiting team thread looks again at least this often (a test may make it shorter).
constexpr unsigned kIdleWaitMs = 1000;
std::atomic<unsigned> g_idleWaitMs{kIdleWaitMs};

unsigned TeamSize() { return static_cast<unsigned>(Processors() - 1); }

void Grow(Team& t);

// Calls come in bursts (a colour change is three table passes, a window event several
// operations): a thread done with a job, and the caller done with its parts, watch for a while on
// a cheap clock before they wait, so that the next job or the last part finds them without a wake
// through Wine's server. Bounded, so idle threads do not hold processors between a window's events.
#ifdef _WIN32
constexpr auto kSpin = std::chrono::microseconds(300);
#else
constexpr auto kSpin = std::chrono::microseconds(100);
#endif

// Spins until done() or kSpin has passed; true when done() came.
template <class F>
bool SpinFor(F done) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
            _mm_pause();
        }
        if (std::chrono::steady_clock::now() >= until) return done();
    }
}

// Takes wakes for up to n of the team's waiting threads (under the lock); their Set() follows
// after the lock is let go.
struct TeamWakes {
    TeamWakes(Team& team, size_t n) : t(team), wakes(team.wake, n) { t.setting.fetch_add(1); }
    ~TeamWakes() { Set(); }
    TeamWakes(const TeamWakes&) = delete;
    TeamWakes& operator=(const TeamWakes&) = delete;
    void Set() {
        if (done) return;
        wakes.Set();
        done = true;
        t.setting.fetch_sub(1);
    }
    Team& t;
    Cond::Wakes wakes;
    bool done = false;
};

constexpr uint64_t Claims(uint64_t serial) { return (serial & 0xFFFFFFFFu) << 32; }

// The next part of the job of this serial, false when none is left (or a later job came).
bool Claim(Team& t, uint64_t serial, uint64_t parts, uint64_t& k) {
    uint64_t c = t.claims.load();
    for (;;) {
        if ((c & ~uint64_t{0xFFFFFFFFu}) != Claims(serial) || (c & 0xFFFFFFFFu) >= parts) return false;
        if (t.claims.compare_exchange_weak(c, c + 1)) {
            k = c & 0xFFFFFFFFu;
            return true;
        }
    }
}

// Runs the parts of the job of this serial while any are left; true when this thread ended its
// last part. The job is touched only while a part claimed here runs: it may be gone before the
// first claim (its parts count is read where it lives, under the lock) and after the last part.
bool TakeParts(Team& t, Job& job, uint64_t serial, uint64_t parts) {
    bool last = false;
    for (uint64_t k; Claim(t, serial, parts, k);) {
        job.Run(k);
        last = job.ended.fetch_add(1) + 1u == parts;
    }
    return last;
}

// The waiting threads the job of this serial still needs besides those in it or watching.
size_t WakesNeeded(const Team& t, uint64_t serial, uint64_t parts) {
    const uint64_t c = t.claims.load(), spinning = t.spinning.load();
    if ((c & ~uint64_t{0xFFFFFFFFu}) != Claims(serial)) return 0;
    const uint64_t claimed = c & 0xFFFFFFFFu;
    if (claimed + 1 + spinning >= parts) return 0;
    return static_cast<size_t>(std::min<uint64_t>(kFanOut, parts - claimed - 1 - spinning));
}

void TeamLoop(Team& t, bool grow, Cond::Event own) {
    if (grow) Grow(t);
    t.lock.lock();
    uint64_t seen = 0;
    for (;;) {
        if (t.job && t.serial.load() != seen) {
            Job* job = t.job;  // alive while it is the team's job (under the lock) or has parts left
            seen = t.serial.load();
            const uint64_t parts = job->parts;
            TeamWakes more(t, WakesNeeded(t, seen, parts));  // the wake spreads
            t.lock.unlock();
            more.Set();
            if (TakeParts(t, *job, seen, parts)) {
                t.lock.lock();
                Cond::Wakes caller(t.change, kMaxWakes);
                t.lock.unlock();
                caller.Set();  // the caller's waiter lives as long as the team
            }
            t.spinning.fetch_add(1);
            SpinFor([&] { return t.serial.load() != seen || t.ending.load(); });
            t.spinning.fetch_sub(1);
            t.lock.lock();
            continue;
        }
        if (t.ending) break;
        t.wake.Wait(t.lock, g_idleWaitMs.load(), own);  // a job or the scope's end wakes it
    }
    --t.live;
    t.change.WakeAll();
    t.lock.unlock();
}

#ifdef _WIN32
DWORD WINAPI TeamThreadMain(void* waiter) {
    Team& t = g_team;
    t.lock.lock();
    const bool grow = t.growerId == GetCurrentThreadId();
    t.lock.unlock();
    TeamLoop(t, grow, static_cast<Waiter*>(waiter));
    return 0;
}
#endif

// Starts one team thread (the grower starts the others); false when none could be started.
bool StartTeamThread(Team& t, bool grow) {
#ifdef _WIN32
    try {
        std::lock_guard<Lock> held(t.lock);
        t.threads.reserve(2 * kMaxProcessors);
    } catch (...) {
        return false;
    }
    Waiter* waiter = NewWaiter();
    if (!waiter) return false;
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, TeamThreadMain, waiter, CREATE_SUSPENDED, &id);
    if (!h) {
        DeleteWaiter(waiter);
        return false;
    }
    t.lock.lock();
    try {
        t.threads.push_back({id, h, waiter});
    } catch (...) {
        t.lock.unlock();
        TerminateThread(h, 0);  // never ran: suspended since its start
        CloseHandle(h);
        DeleteWaiter(waiter);
        return false;
    }
    if (grow) t.growerId = id;
    ++t.live;
    t.lock.unlock();
    ResumeThread(h);
    return true;
#else
    // Started under the lock: the thread finds its entry before it can end.
    std::lock_guard<Lock> held(t.lock);
    try {
        t.threads.emplace_back();
        t.threads.back().thread = std::thread(TeamLoop, std::ref(t), grow, nullptr);
        t.threads.back().id = t.threads.back().thread.get_id();
    } catch (...) {
        if (!t.threads.empty() && !t.threads.back().thread.joinable()) t.threads.pop_back();
        return false;
    }
    ++t.live;
    return true;
#endif
}

void Grow(Team& t) {
    for (;;) {
        t.lock.lock();
        const bool enough = t.ending || t.live >= TeamSize();
        if (enough) t.growing = false;
        t.lock.unlock();
        if (enough || !StartTeamThread(t, false)) break;
    }
    std::lock_guard<Lock> held(t.lock);
    t.growing = false;
}

// Starts the grower unless the team is full or growing already (one thread start on the caller).
void StartGrower(Team& t) {
    {
        std::lock_guard<Lock> held(t.lock);
        if (t.growing || t.ending || t.live >= TeamSize()) return;
        t.growing = true;
    }
    if (!StartTeamThread(t, true)) {
        std::lock_guard<Lock> held(t.lock);
        t.growing = false;
    }
}

// The last close: every team thread ends, waited for in bounded time.
void EndTeam(Team& t) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitMs);
    auto left = [&] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<unsigned>(std::max<long long>(0, ms.count()));
    };
    t.lock.lock();
    t.ending = true;
    t.wake.WakeAll();
#ifdef _WIN32
    // Each handle is signalled at its thread's very end (threads a process end has already stopped
    // included); a grower may add threads until it ends, so the list is taken again till empty.
    while (!t.threads.empty()) {
        std::vector<TeamThread> ending;
        ending.swap(t.threads);
        t.lock.unlock();
        std::vector<HANDLE> handles;
        for (auto& e : ending) handles.push_back(e.handle);
        WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, left());
        // A split on a thread outside every scope may still be setting wakes it took: the waiters
        // are deleted once it is done.
        while (t.setting.load() && left()) Sleep(0);
        t.lock.lock();
        const bool unset = t.setting.load() == 0;
        for (auto& e : ending)
            if (unset && WaitForSingleObject(e.handle, 0) == WAIT_OBJECT_0) {
                CloseHandle(e.handle);
                DeleteWaiter(e.waiter);
            } else {
                t.threads.push_back(e);
            }  // still running at the deadline: kept for the next close
        if (!left()) break;
    }
    t.lock.unlock();
#else
    while (t.live && left()) t.change.Wait(t.lock, left(), nullptr);
    std::vector<TeamThread> ending;
    if (!t.live) ending.swap(t.threads);
    t.lock.unlock();
    for (auto& e : ending) e.thread.join();  // each past its loop
#endif
}

// Hands the split to the team when a scope is open and the team is free; false otherwise.
bool RunOnTeam(uint64_t count, uint64_t parts, void* context, void (*body)(void*, uint64_t, uint64_t, uint64_t)) {
    if (!g_scopes.load()) return false;
    Team& t = g_team;
    Job job{count, parts, context, body};
    bool grow = false;
    t.lock.lock();
    if (!g_scopes.load() || t.ending || t.busy) {
        t.lock.unlock();
        return false;
    }
    t.busy = true;
    t.job = &job;
    const uint64_t serial = t.serial.load() + 1;
    t.claims.store(Claims(serial));
    t.serial.store(serial);
    grow = t.live < TeamSize() && !t.growing;
    TeamWakes wakes(t, WakesNeeded(t, serial, parts));  // watching threads see the serial
    t.lock.unlock();
    wakes.Set();
    // The scope's first split starts the team; its threads join this split as they come.
    if (grow) StartGrower(t);
    TakeParts(t, job, serial, parts);
    SpinFor([&] { return job.ended.load() == parts; });
    t.lock.lock();
    while (job.ended.load() != parts) t.change.Wait(t.lock, kJobWaitMs, t.callerWaiter);
    t.job = nullptr;
    t.busy = false;
    t.lock.unlock();
    job.RethrowFailure();
    return true;
}

}  // namespace

WorkerScope::WorkerScope() {
    Team& t = g_team;
    std::lock_guard<Lock> open(t.scopeLock);
    {
        std::lock_guard<Lock> held(t.lock);
        t.ending = false;  // threads a timed-out close left behind stay in the team
    }
    g_scopes.fetch_add(1);
}

WorkerScope::~WorkerScope() {
    Team& t = g_team;
    std::lock_guard<Lock> close(t.scopeLock);
    if (g_scopes.fetch_sub(1) == 1) EndTeam(t);
}

unsigned TeamThreads() {
    std::lock_guard<Lock> held(g_team.lock);
    return g_team.live;
}

bool SetEventWaits(bool events) { return g_eventWaits.exchange(events); }

unsigned SetIdleWaitMs(unsigned ms) { return g_idleWaitMs.exchange(ms ? ms : kIdleWaitMs); }

bool AddressWaitsInUse() {
#ifdef _WIN32
    return WaitByAddress();
#else
    return false;
#endif
}

double SetThreadStartNs(double ns) {
    const bool wasFixed = g_startFixed.exchange(ns > 0);
    const double old = g_threadStartNs.exchange(ns > 0 ? ns : kDefaultThreadStartNs);
    return wasFixed ? old : 0;
}

namespace {

// The parts of such work, up to perProcessor for each processor.
uint64_t SplitParts(uint64_t count, double nsPerItem, uint64_t perProcessor) {
    if (count < 2) return 1;
    // Worker k starts after k thread starts and ends a part of W / P later: the last of P parts ends
    // after about (P - 1) c + W / P, least at P = sqrt(W / c).
    const double work = static_cast<double>(count) * nsPerItem;
    // A team thread costs a wake, paid for all at once: a part is worth a few wakes.
    // (A cost fixed by a test stands for the wake as well.)
    const double wake = g_startFixed.load() ? g_threadStartNs.load() : kPartWakes * kWakeNs;
    const double parts = g_scopes.load() ? work / wake : std::sqrt(work / g_threadStartNs.load());
    const uint64_t n = parts >= static_cast<double>(kMaxParts) ? kMaxParts : static_cast<uint64_t>(parts);
    return std::clamp<uint64_t>(n, 1, std::min(perProcessor * Processors(), count));
}

}  // namespace

uint64_t PartCount(uint64_t count, double nsPerItem) { return SplitParts(count, nsPerItem, 1); }

void RunParts(uint64_t count, double nsPerItem, void* context, void (*body)(void*, uint64_t, uint64_t, uint64_t)) {
    RunSplit(count, PartCount(count, nsPerItem), context, body);
}

namespace {

// A split outside a worker scope (or while the team is busy): one started thread per further part.
void RunStartedThreads(uint64_t count, uint64_t parts, void* context, void (*body)(void*, uint64_t, uint64_t, uint64_t)) {
    Split split{count, parts, context, body};
    auto run = [&split](uint64_t k) { split.Run(k); };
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
    split.RethrowFailure();
}

}  // namespace

namespace {

// On the team in teamParts parts when it takes the split, else in `parts` on started threads.
void RunEither(uint64_t count, uint64_t teamParts, uint64_t parts, void* context,
               void (*body)(void*, uint64_t, uint64_t, uint64_t)) {
    if (!count) return;
    parts = std::clamp<uint64_t>(parts, 1, std::min(count, kMaxProcessors));
    if (parts == 1) {
        body(context, 0, 0, count);
        return;
    }
    teamParts = std::clamp<uint64_t>(teamParts, 1, std::min(count, kMaxParts));
    if (!RunOnTeam(count, teamParts, context, body)) RunStartedThreads(count, parts, context, body);
}

}  // namespace

void RunSplit(uint64_t count, uint64_t parts, void* context, void (*body)(void*, uint64_t, uint64_t, uint64_t)) {
    RunEither(count, std::min(parts, kMaxProcessors), parts, context, body);
}

void RunItems(uint64_t count, double nsPerItem, void* context, void (*body)(void*, uint64_t, uint64_t, uint64_t)) {
    RunEither(count, SplitParts(count, nsPerItem, g_scopes.load() ? kItemPartsPerThread : 1), PartCount(count, nsPerItem),
              context, body);
}

}  // namespace z58img
