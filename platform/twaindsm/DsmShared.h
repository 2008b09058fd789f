// State that the Source Manager keeps outside its own module memory: a source may load and unload
// TWAIN_32.DLL for every notification, so what the host side set up must survive in a named
// per-process shared block. Every access holds the block's named mutex. The strict mode keeps a
// block of its own: like the standard Source Manager it shares nothing with a TWAIN_32.DLL.
#pragma once
#include <windows.h>

#include <stdint.h>

constexpr int kDsmMaxSources = 8;
constexpr int kDsmMaxPending = 16;

struct DsmPending {
    uint32_t sourceId;
    uint16_t msg;
};

struct DsmSharedBlock {
    uint32_t magic;
    uint32_t appId;                       // 0: no host has opened the Source Manager
    uint32_t hostThread;
    uint32_t hostWindow;                  // HWND of DAT_PARENT, as a 32-bit value
    uint32_t openIds[kDsmMaxSources];     // ids of the open sources (0 = free)
    uint32_t pendingCount;
    DsmPending pending[kDsmMaxPending];   // notifications waiting for the host's next event
};

class DsmShared {
public:
    explicit DsmShared(bool strict);
    ~DsmShared();
    DsmShared(const DsmShared&) = delete;
    DsmShared& operator=(const DsmShared&) = delete;

    bool Ok() const { return m_block != nullptr; }

    // Runs f(block) with the mutex held.
    template <class F>
    auto With(F f) -> decltype(f(*static_cast<DsmSharedBlock*>(nullptr))) {
        Lock lock(m_mutex);
        return f(*m_block);
    }

private:
    struct Lock {
        explicit Lock(HANDLE m) : m_h(m) { WaitForSingleObject(m_h, INFINITE); }
        ~Lock() { ReleaseMutex(m_h); }
        HANDLE m_h;
    };
    HANDLE m_mapping = nullptr;
    HANDLE m_mutex = nullptr;
    DsmSharedBlock* m_block = nullptr;
};
