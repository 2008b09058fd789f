// UsbScanSim.dll: the still-image driver calls of the library's driver table, answered by the
// simulated scanner, and the simulator's control calls. Overlapped requests complete at once, or
// are reported pending (pending mode, stalled reads, device-event requests) and completed later
// through the caller's event.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "UsbScanSimControl.h"
#include "core/CpuClock.h"
#include "core/LinesAhead.h"
#include "core/SimDevice.h"

using usbsim::IoResult;
using usbsim::IoStatus;

namespace {

constexpr ULONG_PTR kStatusPending = 0x103;
constexpr ULONG_PTR kStatusCancelled = 0xC0000120;
constexpr ULONG_PTR kStatusUnsuccessful = 0xC0000001;
constexpr ULONG_PTR kStatusNotSupported = 0xC00000BB;

ULONG_PTR ToStatus(uint32_t err) {
    switch (err) {
        case 0: return 0;
        case usbsim::kErrOperationAborted: return kStatusCancelled;
        case usbsim::kErrNotSupported: return kStatusNotSupported;
        default: return kStatusUnsuccessful;
    }
}

DWORD FromStatus(ULONG_PTR st) {
    switch (st) {
        case 0: return 0;
        case kStatusCancelled: return ERROR_OPERATION_ABORTED;
        case kStatusNotSupported: return ERROR_NOT_SUPPORTED;
        default: return ERROR_GEN_FAILURE;
    }
}

// A request that completes later: where its result goes.
struct PendingOp {
    OVERLAPPED* ov;
    uint8_t* out;
    DWORD outSize;
    HANDLE done;  // private event for a request without OVERLAPPED
};

struct Sim {
    Sim();
    usbsim::SimDevice dev;
    std::mutex mu;                        // the handle table
    std::map<HANDLE, uint64_t> handles;   // our handles are real (event) handles, so unique
    std::string lastError;
    // Server requests of the driver calls on the callers' threads (their request events' operations,
    // all made by OnEvent), which a real driver makes in the kernel: the test bench leaves them out
    // of the host's count.
    std::atomic<uint32_t> requests{0};
    // Processor time of the driver's calls on the callers' threads (nanoseconds): the simulated
    // driver and device, its event operations included.
    std::atomic<int64_t> deviceNs{0};
};

Sim& S();

// An operation on a request's event: the set and reset of the caller's event, and the making,
// wait and close of the private event of a call without OVERLAPPED. Each is one server request,
// counted here. (The device handle's own event and the caller's wait in GetOverlappedResult are
// the host's, as on a real system.)
enum class EventOp { Make, Set, Reset, Wait, Close };
HANDLE OnEvent(EventOp op, HANDLE event = nullptr) {
    ++S().requests;
    switch (op) {
        case EventOp::Make: return CreateEventA(nullptr, TRUE, FALSE, nullptr);
        case EventOp::Set: SetEvent(event); break;
        case EventOp::Reset: ResetEvent(event); break;
        case EventOp::Wait: WaitForSingleObject(event, INFINITE); break;
        case EventOp::Close: CloseHandle(event); break;
    }
    return event;
}

void Complete(uint64_t token, IoStatus st, uint32_t bytes, uint8_t value, uint32_t error) {
    auto* op = reinterpret_cast<PendingOp*>(static_cast<uintptr_t>(token));
    if (!op) return;
    if (st == IoStatus::Ok && bytes && op->out && op->outSize) op->out[0] = value;
    if (op->ov) {
        op->ov->InternalHigh = bytes;
        op->ov->Internal = st == IoStatus::Ok ? 0 : ToStatus(error);
        if (op->ov->hEvent) OnEvent(EventOp::Set, op->ov->hEvent);
    }
    if (op->done) {
        OnEvent(EventOp::Set, op->done);  // the waiting caller frees op
        return;
    }
    delete op;
}

Sim::Sim() {
    char buf[1024];
    DWORD n = GetEnvironmentVariableA("Z58_SIMULATOR", buf, sizeof buf);
    std::string scenario = (n > 0 && n < sizeof buf) ? std::string(buf, n) : "default";
    std::string err;
    if (!dev.Load(scenario, err)) {
        lastError = err;
        fprintf(stderr, "UsbScanSim: %s; the scanner is not attached\n", err.c_str());
        usbsim::ScenarioConfig absent;
        absent.present = false;
        std::string ignored;
        dev.LoadConfig(absent, ignored);
    }
    n = GetEnvironmentVariableA("Z58_SIMULATOR_TRACE", buf, sizeof buf);
    if (n > 0 && n < sizeof buf) dev.SetTracePath(std::string(buf, n));
    dev.SetCompletion(Complete);
}

// The simulated machine: made at the first call, gone with the module when it is unloaded.
Sim& S() {
    static Sim sim;
    return sim;
}

// A driver call, charged to the simulated device by its thread's processor time (not by the time
// that passes: a call that waits, or a thread that other work holds up, uses none meanwhile).
class OnDevice {
public:
    OnDevice() : start_(usbsim::ThreadCpuNs()) {}
    ~OnDevice() { S().deviceNs += usbsim::ThreadCpuNs() - start_; }
    OnDevice(const OnDevice&) = delete;
    OnDevice& operator=(const OnDevice&) = delete;

private:
    const int64_t start_;
};

bool Lookup(HANDLE h, uint64_t& id) {
    Sim& s = S();
    std::lock_guard<std::mutex> g(s.mu);
    auto it = s.handles.find(h);
    if (it == s.handles.end()) return false;
    id = it->second;
    return true;
}

// Hands a core result to the caller the way an overlapped driver call does.
BOOL Finish(const IoResult& r, OVERLAPPED* ov, LPDWORD count, PendingOp* op) {
    if (r.status == IoStatus::Pending) {
        if (ov) {
            SetLastError(ERROR_IO_PENDING);
            return FALSE;
        }
        // No OVERLAPPED: the caller blocks until the request completes.
        OnEvent(EventOp::Wait, op->done);
        OnEvent(EventOp::Close, op->done);
        delete op;
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    if (op) {
        if (op->done) OnEvent(EventOp::Close, op->done);
        delete op;
    }
    bool pendMode = ov && S().dev.Pending();
    if (ov) {
        ov->Internal = r.status == IoStatus::Ok ? 0 : ToStatus(r.error);
        ov->InternalHigh = r.bytes;
        // A request that fails at once signals nothing; one that completes (or pends) does.
        if (ov->hEvent && (r.status == IoStatus::Ok || pendMode)) OnEvent(EventOp::Set, ov->hEvent);
    }
    if (count) *count = pendMode ? 0 : r.bytes;
    if (pendMode) {
        // Pending mode: already complete, but reported the way a slow driver reports it.
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    if (r.status != IoStatus::Ok) {
        SetLastError(r.error);
        return FALSE;
    }
    return TRUE;
}

PendingOp* NewOp(OVERLAPPED* ov, LPVOID out, DWORD outSize) {
    auto* op = new PendingOp{ov, static_cast<uint8_t*>(out), outSize, nullptr};
    if (!ov) op->done = OnEvent(EventOp::Make);
    if (ov) {
        ov->Internal = kStatusPending;
        ov->InternalHigh = 0;
        if (ov->hEvent) OnEvent(EventOp::Reset, ov->hEvent);
    }
    return op;
}

// The driver's 16-byte request block (32-bit layout).
#pragma pack(push, 4)
struct IoBlock {
    DWORD offset;
    DWORD length;
    const BYTE* data;
    DWORD index;
};
#pragma pack(pop)
static_assert(sizeof(IoBlock) == 16, "request block is 16 bytes");

// The device behind a bulk transfer's handle, with its buffer checked; false with the error set.
bool TransferDevice(HANDLE h, LPCVOID buf, DWORD size, uint64_t& id) {
    if (!Lookup(h, id)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (size && !buf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

HANDLE WINAPI SimCreateFileA(LPCSTR name, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    Sim& s = S();
    OnDevice timed;
    uint32_t err = 0;
    uint64_t id = s.dev.Open(name, err);
    if (!id) {
        SetLastError(err);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!h) {
        s.dev.Close(id);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard<std::mutex> g(s.mu);
    s.handles[h] = id;
    return h;
}

BOOL WINAPI SimCloseHandle(HANDLE h) {
    Sim& s = S();
    OnDevice timed;
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> g(s.mu);
        auto it = s.handles.find(h);
        if (it == s.handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        id = it->second;
        s.handles.erase(it);
    }
    s.dev.Close(id);
    CloseHandle(h);
    return TRUE;
}

BOOL WINAPI SimDeviceIoControl(HANDLE h, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                               LPDWORD returned, LPOVERLAPPED ov) {
    OnDevice timed;
    uint64_t id;
    if (!Lookup(h, id)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    usbsim::VendorRequest rq;
    const usbsim::VendorRequest* prq = nullptr;
    if (code == usbsim::kIoctlReadRegisters || code == usbsim::kIoctlWriteRegisters) {
        if (!in || inSize < sizeof(IoBlock)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        IoBlock b;
        memcpy(&b, in, sizeof b);
        if (code == usbsim::kIoctlWriteRegisters && b.length && IsBadReadPtr(b.data, b.length)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        rq.selector = b.offset;
        rq.length = b.length;
        rq.data = code == usbsim::kIoctlWriteRegisters ? b.data : nullptr;
        rq.index = b.index;
        prq = &rq;
    }
    PendingOp* op = NewOp(ov, out, outSize);
    IoResult r = S().dev.Ioctl(GetCurrentThreadId(), id, code, static_cast<const uint8_t*>(in), in ? inSize : 0, prq,
                               static_cast<uint8_t*>(out), out ? outSize : 0,
                               static_cast<uint64_t>(reinterpret_cast<uintptr_t>(op)));
    return Finish(r, ov, returned, op);
}

BOOL WINAPI SimReadFile(HANDLE h, LPVOID buf, DWORD size, LPDWORD read, LPOVERLAPPED ov) {
    OnDevice timed;
    uint64_t id;
    if (!TransferDevice(h, buf, size, id)) return FALSE;
    PendingOp* op = NewOp(ov, nullptr, 0);
    IoResult r = S().dev.Read(GetCurrentThreadId(), id, static_cast<uint8_t*>(buf), size,
                              static_cast<uint64_t>(reinterpret_cast<uintptr_t>(op)));
    return Finish(r, ov, read, op);
}

BOOL WINAPI SimWriteFile(HANDLE h, LPCVOID buf, DWORD size, LPDWORD written, LPOVERLAPPED ov) {
    OnDevice timed;
    uint64_t id;
    if (!TransferDevice(h, buf, size, id)) return FALSE;
    PendingOp* op = NewOp(ov, nullptr, 0);
    IoResult r = S().dev.Write(GetCurrentThreadId(), id, static_cast<const uint8_t*>(buf), size);
    return Finish(r, ov, written, op);
}

BOOL WINAPI SimGetOverlappedResult(HANDLE h, LPOVERLAPPED ov, LPDWORD transferred, BOOL wait) {
    OnDevice timed;
    uint64_t id;
    if (!Lookup(h, id) || !ov) {
        SetLastError(ov ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ov->Internal == kStatusPending) {
        if (!wait || !ov->hEvent) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        while (ov->Internal == kStatusPending) WaitForSingleObject(ov->hEvent, 50);
    }
    if (transferred) *transferred = DWORD(ov->InternalHigh);
    if (ov->Internal != 0) {
        SetLastError(FromStatus(ov->Internal));
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI SimCancelIo(HANDLE h) {
    OnDevice timed;
    uint64_t id;
    if (!Lookup(h, id)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    S().dev.Cancel(id);
    return TRUE;
}

DWORD WINAPI SimGetTickCount(void) {
    Sim& s = S();
    if (s.dev.Clock().IsVirtual()) return s.dev.Clock().TickCount();
    return GetTickCount();
}

VOID WINAPI SimSleep(DWORD ms) {
    Sim& s = S();
    if (s.dev.Clock().IsVirtual()) {
        s.dev.Clock().Sleep(ms);
        Sleep(ms ? 1 : 0);  // let other threads run; the virtual clock carries the wait
    } else {
        Sleep(ms);
    }
}

BOOL WINAPI SimLoadScenario(LPCSTR path) {
    Sim& s = S();
    std::string err;
    bool ok = s.dev.Load(path ? path : "default", err);
    s.lastError = ok ? "" : err;
    return ok;
}

VOID WINAPI SimReset(BOOL powerCycle) { S().dev.Reset(powerCycle != FALSE); }

BOOL WINAPI SimSetFault(LPCSTR setting) {
    Sim& s = S();
    std::string err;
    bool ok = setting && s.dev.SetFault(setting, err);
    s.lastError = ok ? "" : (setting ? err : "no fault given");
    return ok;
}

VOID WINAPI SimPressButton(BYTE code) { S().dev.PressButton(code); }

BYTE WINAPI SimGetRegister(BYTE reg) { return S().dev.GetRegister(reg); }

WORD WINAPI SimGetAfe(BYTE reg) { return S().dev.GetAfe(reg); }

DWORD WINAPI SimReadMemory(DWORD address, LPVOID buf, DWORD len) {
    if (!buf && len) return 0;
    int space = (address & USBSIM_TABLE_SPACE) ? 1 : 0;
    return DWORD(S().dev.ReadMemory(space, address & ~USBSIM_TABLE_SPACE, static_cast<uint8_t*>(buf), len));
}

BOOL WINAPI SimWriteMemory(DWORD address, LPCVOID data, DWORD len) {
    if (!data && len) return FALSE;
    int space = (address & USBSIM_TABLE_SPACE) ? 1 : 0;
    S().dev.WriteMemory(space, address & ~USBSIM_TABLE_SPACE, static_cast<const uint8_t*>(data), len);
    return TRUE;
}

DWORD WINAPI SimGetState(LPSTR buf, DWORD size) {
    Sim& s = S();
    std::string j = s.dev.StateJson();
    j.pop_back();
    j += ",\"trace\":\"" + usbsim::JsonEscape(s.dev.TracePath()) + "\",\"error\":\"" +
         usbsim::JsonEscape(s.lastError) + "\",\"server_requests\":" +
         std::to_string(s.requests.load() + usbsim::LinesAhead::SyncOps());
    char device[48];
    // The driver calls' processor time on the callers' threads, and the renderer's workers'.
    const double ms = double(s.deviceNs.load() + usbsim::LinesAhead::WorkersNs()) / 1e6;
    snprintf(device, sizeof device, ",\"device_ms\":%.3f}", ms);
    j += device;
    if (buf && size) {
        size_t n = j.size() < size ? j.size() : size - 1;
        memcpy(buf, j.data(), n);
        buf[n] = 0;
    }
    return DWORD(j.size() + 1);
}

VOID WINAPI SimAdvanceClock(DWORD ms) { S().dev.Clock().Advance(ms); }

BOOL WINAPI SimTracePath(LPCSTR path) { return S().dev.SetTracePath(path ? path : ""); }

BOOL WINAPI SimIsAttached(void) { return S().dev.Attached(); }

}  // extern "C"
