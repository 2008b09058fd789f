// Processor time to the nanosecond and the Wine server requests of a thread, for the simulator's
// accounting of its own work and for the benchmarks. Under Wine the thread and process times of the system's own calls come in 10 ms
// ticks (and each query is a server request), so there the Linux clocks are read directly by a
// system call; on Windows proper the system's thread and process times serve, elsewhere the
// standard clocks.
#pragma once
#include <cstdint>

namespace usbsim {

// The calling thread's processor time in nanoseconds.
int64_t ThreadCpuNs();
// This process's processor time (all its threads, ended ones included) in nanoseconds.
int64_t ProcessCpuNs();
// Another process's processor time by its system process id (Linux and Wine only; -1 elsewhere or
// when it cannot be read).
int64_t OtherProcessCpuNs(int pid);

// The write system calls of the calling thread under Wine, where every server request is one (0
// elsewhere). The thread's counter file stays open while the object lives and serves the thread
// that opened it; another thread's call opens its own.
class ServerCalls {
public:
    ServerCalls() = default;
    ~ServerCalls();
    ServerCalls(const ServerCalls&) = delete;
    ServerCalls& operator=(const ServerCalls&) = delete;
    int64_t Now();
    static bool Counted();  // under Wine

private:
    long file_ = -1;
    long thread_ = 0;
};

}  // namespace usbsim
