// The threading runtime as every module of ours links it: the static winpthread and the emulated
// thread-local storage of libgcc, with their allocations, handles, critical sections and
// thread-local slots routed through this file (cmake/ModuleRuntime.cmake renames the runtime's
// references). Neither runtime gives back at unload what it took for the threads that called in:
// a thread-local slot, a thread handle and an event per module load, per-thread blocks, lazily
// made mutex blocks. Here their memory comes from a heap of the module's own, and when the module
// is unloaded (not at process exit, where the system reclaims everything) the heap, every handle
// and slot the runtime still holds and its critical sections are released, and so is the C++
// runtime's emergency exception pool: from the module's entry point, once the C runtime has run
// every destructor (the last of which still take the runtime's locks).
#include <windows.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr int kMaxTracked = 512;

struct Table {
    void* items[kMaxTracked];
    int count;
};

volatile LONG g_lock = 0;
Table g_handles;   // events, semaphores and duplicated thread handles of the runtime
Table g_sections;  // critical sections the runtime initialised and has not deleted
DWORD g_slots[64];
int g_slotCount = 0;
HANDLE volatile g_heap = nullptr;

void Lock() {
    while (InterlockedCompareExchange(&g_lock, 1, 0) != 0) Sleep(0);
}
void Unlock() { InterlockedExchange(&g_lock, 0); }

void Add(Table& t, void* item) {
    Lock();
    if (t.count < kMaxTracked) t.items[t.count++] = item;
    Unlock();
}

void Remove(Table& t, void* item) {
    Lock();
    for (int i = 0; i < t.count; ++i) {
        if (t.items[i] == item) {
            t.items[i] = t.items[--t.count];
            break;
        }
    }
    Unlock();
}

HANDLE Heap() {
    HANDLE h = g_heap;
    if (h) return h;
    HANDLE made = HeapCreate(0, 0, 0);
    if (!made) return GetProcessHeap();  // never reached in practice; the blocks then stay
    if (InterlockedCompareExchangePointer(const_cast<PVOID volatile*>(reinterpret_cast<PVOID volatile*>(&g_heap)),
                                          made, nullptr) != nullptr)
        HeapDestroy(made);
    return g_heap;
}

// ---- what the runtime calls in place of the system's functions ----

DWORD WINAPI TrackedTlsAlloc() {
    const DWORD slot = TlsAlloc();
    if (slot != TLS_OUT_OF_INDEXES) {
        Lock();
        if (g_slotCount < int(sizeof g_slots / sizeof g_slots[0])) g_slots[g_slotCount++] = slot;
        Unlock();
    }
    return slot;
}

HANDLE WINAPI TrackedCreateEventA(LPSECURITY_ATTRIBUTES sa, BOOL manual, BOOL initial, LPCSTR name) {
    HANDLE h = CreateEventA(sa, manual, initial, name);
    if (h) Add(g_handles, h);
    return h;
}

HANDLE WINAPI TrackedCreateSemaphoreA(LPSECURITY_ATTRIBUTES sa, LONG initial, LONG maximum, LPCSTR name) {
    HANDLE h = CreateSemaphoreA(sa, initial, maximum, name);
    if (h) Add(g_handles, h);
    return h;
}

BOOL WINAPI TrackedDuplicateHandle(HANDLE fromProcess, HANDLE source, HANDLE toProcess, LPHANDLE target, DWORD access,
                                   BOOL inherit, DWORD options) {
    const BOOL ok = DuplicateHandle(fromProcess, source, toProcess, target, access, inherit, options);
    if (ok && target && toProcess == GetCurrentProcess()) Add(g_handles, *target);
    return ok;
}

BOOL WINAPI TrackedCloseHandle(HANDLE h) {
    Remove(g_handles, h);
    return CloseHandle(h);
}

VOID WINAPI TrackedInitializeCriticalSection(LPCRITICAL_SECTION cs) {
    InitializeCriticalSection(cs);
    Add(g_sections, cs);
}

VOID WINAPI TrackedDeleteCriticalSection(LPCRITICAL_SECTION cs) {
    Remove(g_sections, cs);
    DeleteCriticalSection(cs);
}

}  // namespace

namespace __gnu_cxx {
void __freeres() noexcept __attribute__((weak));
}

namespace {
// The module is going away (FreeLibrary), not the process: give everything back.
void ReleaseRuntime() {
    if (__gnu_cxx::__freeres) __gnu_cxx::__freeres();  // the emergency exception pool
    for (int i = 0; i < g_sections.count; ++i) DeleteCriticalSection(static_cast<LPCRITICAL_SECTION>(g_sections.items[i]));
    g_sections.count = 0;
    for (int i = 0; i < g_handles.count; ++i) CloseHandle(g_handles.items[i]);
    g_handles.count = 0;
    for (int i = 0; i < g_slotCount; ++i) TlsFree(g_slots[i]);
    g_slotCount = 0;
    if (g_heap) HeapDestroy(g_heap);
    g_heap = nullptr;
}
}  // namespace

extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);

// The modules' entry point (cmake/ModuleRuntime.cmake names it): the C runtime's, and once that
// has run the module's destructors at an unload, the release of the threading runtime, which is
// then the last code of the module to run. At process exit (reserved set) the system reclaims
// everything and nothing is released.
extern "C" BOOL WINAPI z58rt_DllEntry(HANDLE module, DWORD reason, LPVOID reserved) {
    const BOOL ok = DllMainCRTStartup(module, reason, reserved);
    if (reason == DLL_PROCESS_DETACH && !reserved) ReleaseRuntime();
    return ok;
}

extern "C" {
// Import slots the renamed runtime references in place of the system's.
__attribute__((used)) void* z58rt_imp_TlsAlloc = reinterpret_cast<void*>(&TrackedTlsAlloc);
__attribute__((used)) void* z58rt_imp_CreateEventA = reinterpret_cast<void*>(&TrackedCreateEventA);
__attribute__((used)) void* z58rt_imp_CreateSemaphoreA = reinterpret_cast<void*>(&TrackedCreateSemaphoreA);
__attribute__((used)) void* z58rt_imp_DuplicateHandle = reinterpret_cast<void*>(&TrackedDuplicateHandle);
__attribute__((used)) void* z58rt_imp_CloseHandle = reinterpret_cast<void*>(&TrackedCloseHandle);
__attribute__((used)) void* z58rt_imp_InitializeCriticalSection = reinterpret_cast<void*>(&TrackedInitializeCriticalSection);
__attribute__((used)) void* z58rt_imp_DeleteCriticalSection = reinterpret_cast<void*>(&TrackedDeleteCriticalSection);

void* z58rt_malloc(size_t n) { return HeapAlloc(Heap(), 0, n ? n : 1); }
void* z58rt_calloc(size_t count, size_t size) {
    if (size && count > SIZE_MAX / size) return nullptr;
    return HeapAlloc(Heap(), HEAP_ZERO_MEMORY, count * size ? count * size : 1);
}
void z58rt_free(void* p) {
    if (p) HeapFree(Heap(), 0, p);
}
void* z58rt_realloc(void* p, size_t n) {
    if (!p) return z58rt_malloc(n);
    if (n == 0) {
        z58rt_free(p);
        return nullptr;
    }
    return HeapReAlloc(Heap(), 0, p, n);
}
char* z58rt_strdup(const char* s) {
    const size_t n = strlen(s) + 1;
    char* d = static_cast<char*>(z58rt_malloc(n));
    if (d) memcpy(d, s, n);
    return d;
}
}
