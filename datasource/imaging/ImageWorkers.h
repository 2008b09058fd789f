// Worker threads of the big image operations. Outside a worker scope threads start and end inside
// each call; inside one a team of waiting threads takes the parts and ends with the scope: nothing
// outlives it (the engine lives in host processes that load and unload it at will).
#pragma once
#include <cstdint>
#include <type_traits>

namespace z58img {

// Runs body(context, part, begin, end) over [0, count) split into parts of consecutive items;
// outside a worker scope the calling thread takes the first part and one started thread each of
// the others. Returns when all parts have ended. The number of parts follows the work
// W = count x nsPerItem (a rough single-thread cost of one item) and the cost c of starting a
// thread, which the calling thread pays for each worker in turn: about sqrt(W / c) parts finish
// first, at most one per processor. A thread that cannot be started leaves its part to the
// calling thread. An exception from a part is rethrown once every part has ended.
void RunParts(uint64_t count, double nsPerItem, void* context, void (*body)(void*, uint64_t, uint64_t, uint64_t));
// Inside a worker scope the parts go to the scope's waiting team (a wake instead of a thread start,
// so smaller work is split as well): the calling thread and the team take parts in turn until none
// is left; a split on another thread while the team is busy works as outside a scope.
// The same with the number of parts given (at most count; 0 counts as 1).
void RunSplit(uint64_t count, uint64_t parts, void* context, void (*body)(void*, uint64_t, uint64_t, uint64_t));

// RunParts for work whose parts keep no state of their own (the part number is not meaningful).
void RunItems(uint64_t count, double nsPerItem, void* context, void (*body)(void*, uint64_t, uint64_t, uint64_t));

// The parts RunParts makes of such work: a caller that keeps state per part allocates this many.
uint64_t PartCount(uint64_t count, double nsPerItem);

// The first item of part k of `parts` (k = parts gives count), as RunParts splits the work.
inline uint64_t PartBegin(uint64_t count, uint64_t parts, uint64_t k) {
    return count / parts * k + (k < count % parts ? k : count % parts);
}

// body(part, begin, end), part numbered from 0.
template <class F>
void ParallelParts(uint64_t count, double nsPerItem, F&& body) {
    RunParts(count, nsPerItem, &body,
             [](void* c, uint64_t k, uint64_t b, uint64_t e) { (*static_cast<std::remove_reference_t<F>*>(c))(k, b, e); });
}
template <class F>
void ParallelSplit(uint64_t count, uint64_t parts, F&& body) {
    RunSplit(count, parts, &body,
             [](void* c, uint64_t k, uint64_t b, uint64_t e) { (*static_cast<std::remove_reference_t<F>*>(c))(k, b, e); });
}

// body(begin, end). Without part numbers the split may be finer than PartCount: inside a worker
// scope up to four parts per processor, so that a team thread that comes late, or that the
// machine's other work holds up, leaves its parts to the others.
template <class F>
void ParallelFor(uint64_t count, double nsPerItem, F&& body) {
    RunItems(count, nsPerItem, &body,
             [](void* c, uint64_t, uint64_t b, uint64_t e) { (*static_cast<std::remove_reference_t<F>*>(c))(b, e); });
}

// A run of image operations: while any such object lives, the splits' parts go to a team of up to
// one thread per further processor that waits for them. The scope's first split starts one team
// thread (on the caller's time; it starts the others, which join the splits as they come); the
// last close ends and waits for all of them (bounded). A team thread done with a split watches a
// moment (well under a millisecond) for the next before it waits, so the splits of one call that
// follow each other need no wakes. Nothing of the team outlives the scope, so
// a module may open one for the length of a call into it. Never open or close one inside DllMain.
class WorkerScope {
public:
    WorkerScope();
    ~WorkerScope();
    WorkerScope(const WorkerScope&) = delete;
    WorkerScope& operator=(const WorkerScope&) = delete;
};

// The team's threads alive now (0 outside every scope, once the last has closed).
unsigned TeamThreads();

// The cost of starting a thread that the split assumes is measured as the threads start (from a
// default). For tests: a fixed cost in nanoseconds (0 measures again from the default); returns
// the old fixed cost, 0 when it was measured. A fixed cost stands for a team part's cost inside a
// scope as well. A tiny value splits even small images into one part per processor.
double SetThreadStartNs(double ns);

// Under Windows the team's threads wait on addresses where the system has such waits (Windows 8
// and later; looked up at run time), else on events. For tests: true makes them wait on events
// even where address waits exist, so that both ways are tested; returns the old setting. A wait
// already begun keeps its way, and its wake follows it.
bool SetEventWaits(bool events);
// True when the team's next waits are address waits (never natively, where they wait on a
// condition variable).
bool AddressWaitsInUse();
// For tests: how long a waiting team thread waits before it looks again, in milliseconds (0 gives
// the default of a second); a short one makes timeouts meet wakes. Returns the old value.
unsigned SetIdleWaitMs(unsigned ms);

}  // namespace z58img
