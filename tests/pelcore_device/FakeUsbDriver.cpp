/*
 * Implements the Win32 device calls as free functions gathered in one UsbDriverTable, so code that
 * takes the table runs without hardware. A test sets fields of the shared State, hands over
 * Table(), then checks the logged requests through Filter. Bulk reads deliver only what an earlier
 * header write announced, so the order of requests matters. A pending read or event wait keeps its
 * event handle in the State until a later call signals it.
 */
#include "FakeUsbDriver.h"

#include <string.h>

#include <algorithm>

#include "UsbScanPort.h"

namespace fakeusb {
namespace {

State* g_state = new State;

// Pair writes to these registers are logged but not stored, so values a test placed there survive.
bool StatusRegister(uint8_t reg) { return reg >= 0x40 && reg <= 0x4D; }

HANDLE WINAPI FakeCreateFile(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    return DeviceHandle();
}

BOOL WINAPI FakeIoctl(HANDLE, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                      LPOVERLAPPED ov) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    if (returned) *returned = 0;
    if (code == usbscan::kIoctlGetDescriptor) {
        s.log.push_back({kDescriptor, 0, 0, inSize, {}});
        if (outSize < 8) return FALSE;
        usbscan::DeviceDescriptor d = {s.vendor, s.product, s.release, 0x0409};
        memcpy(out, &d, 8);
        if (returned) *returned = 8;
        return TRUE;
    }
    if (code == usbscan::kIoctlWaitOnDeviceEvent) {
        s.log.push_back({kEvent, 0, 0, outSize, {}});
        if (s.eventFailsAtOnce) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        // The wait stays pending until an event-release write or a cancel signals this handle; a
        // newer wait replaces the older one.
        s.pendingEvent = ov ? ov->hEvent : nullptr;
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    if (inSize < sizeof(usbscan::RequestBlock)) return FALSE;
    const auto* b = static_cast<const usbscan::RequestBlock*>(in);
    if (code == usbscan::kIoctlWriteRegisters) {
        Request r{kCtrlWrite, b->value, b->index, b->length, {}};
        if (b->data) r.data.assign(static_cast<const uint8_t*>(b->data), static_cast<const uint8_t*>(b->data) + b->length);
        // A single byte only selects the register that the next kSelRegisterValue read returns.
        if (b->value == usbscan::kSelRegisters && b->length == 1) s.selected = r.data[0];
        // Longer writes are register/value pairs: 10 20 45 07 (hex) stores 0x20 in register 0x10
        // and skips 0x45. An odd last byte is ignored.
        if (b->value == usbscan::kSelRegisters && b->length >= 2)
            for (uint32_t i = 0; i + 1 < b->length; i += 2)
                if (!StatusRegister(r.data[i])) s.regs[r.data[i]] = r.data[i + 1];
        // Bytes 4 to 7 replace the announced count, low byte first: 00 02 00 00 allows 512 bytes.
        if (b->value == usbscan::kSelBulkHeader && r.data.size() == 8 && r.data[0] == 0)
            memcpy(&s.announced, &r.data[4], 4);
        if (b->value == usbscan::kSelChipSetup && b->index == usbscan::kSetupEventRelease && s.pendingEvent) {
            SetEvent(s.pendingEvent);
            s.pendingEvent = nullptr;
        }
        s.log.push_back(std::move(r));
        return TRUE;
    }
    if (code == usbscan::kIoctlReadRegisters) {
        s.log.push_back({kCtrlRead, b->value, b->index, b->length, {}});
        if (outSize < 1) return FALSE;
        uint8_t v = 0;
        if (b->value == usbscan::kSelRegisterValue) v = s.regs[s.selected];
        if (b->value == usbscan::kSelGeneralInput) v = s.input;
        if (b->value == usbscan::kSelStatus) {
            if (b->index == usbscan::kStatusInterface) v = s.fullSpeed ? 0x08 : 0x00;
            if (b->index == usbscan::kStatusAcknowledge) v = s.ack ? 1 : 0;
            // Counts down per poll: with memoryBusyReads at 2, two reads give 0x0C and the third
            // gives 0.
            if (b->index == usbscan::kStatusMemory && s.memoryBusyReads) {
                --s.memoryBusyReads;
                v = 0x0C;
            }
        }
        memset(out, v, outSize);
        if (returned) *returned = outSize;
        return TRUE;
    }
    return FALSE;
}

BOOL WINAPI FakeRead(HANDLE, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED ov) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    s.log.push_back({kBulkRead, 0, 0, size, {}});
    if (read) *read = 0;
    if (s.pendingReads) {
        s.pendingRead = ov ? ov->hEvent : nullptr;
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    // With 300 bytes announced and deliverMax 200, reads of 512 return 200, then 100, then fail.
    const DWORD n = std::min<DWORD>({size, s.announced, s.deliverMax});
    if (n == 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    auto* p = static_cast<uint8_t*>(buffer);
    for (DWORD i = 0; i < n; ++i) p[i] = StreamByte(s.streamOffset + i);
    s.streamOffset += n;
    s.announced -= n;
    if (read) *read = n;
    return TRUE;
}

BOOL WINAPI FakeWrite(HANDLE, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    Request r{kBulkWrite, 0, 0, size, {}};
    r.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    s.log.push_back(std::move(r));
    if (written) *written = size;
    return TRUE;
}

// Reports failure with zero bytes, so an overlapped request never yields data, even after its
// event is signalled.
BOOL WINAPI FakeOverlapped(HANDLE, LPOVERLAPPED, LPDWORD transferred, BOOL) {
    if (transferred) *transferred = 0;
    return FALSE;
}

BOOL WINAPI FakeCancel(HANDLE) {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mutex);
    s.log.push_back({kCancel, 0, 0, 0, {}});
    if (s.pendingRead) SetEvent(s.pendingRead);
    if (s.pendingEvent) SetEvent(s.pendingEvent);
    // Cleared so that a later release or cancel cannot signal a handle its owner may have closed.
    s.pendingRead = s.pendingEvent = nullptr;
    return TRUE;
}

BOOL WINAPI FakeClose(HANDLE) { return TRUE; }
DWORD WINAPI FakeTick() { return GetTickCount(); }
VOID WINAPI FakeSleep(DWORD ms) { Sleep(ms); }

// Positional initialisation: the order must match the members of UsbDriverTable.
const UsbDriverTable kTable = {FakeCreateFile, FakeIoctl, FakeRead, FakeWrite, FakeOverlapped,
                               FakeCancel, FakeClose, FakeTick, FakeSleep};
}  // namespace

State& S() { return *g_state; }

// Replaces the whole object because its mutex cannot be assigned. No driver call may be running,
// and references obtained from S() earlier become invalid.
void Reset() {
    delete g_state;
    g_state = new State;
}

const UsbDriverTable* Table() { return &kTable; }

HANDLE DeviceHandle() { return reinterpret_cast<HANDLE>(uintptr_t(0x5C0)); }

// Returns copies made under the lock, so the result stays valid while other threads log. The
// caller must not already hold the mutex.
std::vector<Request> Filter(Kind kind, int selector) {
    std::lock_guard<std::mutex> lk(S().mutex);
    std::vector<Request> out;
    for (const Request& r : S().log)
        if (r.kind == kind && (selector < 0 || r.selector == uint32_t(selector))) out.push_back(r);
    return out;
}

}  // namespace fakeusb
