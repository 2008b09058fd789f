/*
 * Carries register, memory and bulk traffic between the scanner code and the USB driver, through a
 * table of driver functions. Small requests pass through Control, large ones through BulkReadOnce
 * and BulkWriteOnce; the three share a pool of events and wait in Complete when the driver answers
 * later. Identify comes first, because it stores the device handle and the interface kind and
 * packet size on which retries and padding depend. A bulk transfer keeps a fixed order: address
 * registers if needed, register selection, a header with the length, then the data. Register
 * writes go out at once or collect in pending_ until Flush, depending on mode_.
 */
#include "UsbScanPort.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

using namespace usbscan;

namespace {
// One wait in Complete between two looks at the clock and the abort flag, so it bounds how late an
// abort is noticed.
constexpr DWORD kWaitSliceMs = 20;
// Time a cancelled request gets to complete before Complete treats its event and buffer as still
// held by the driver.
constexpr DWORD kCancelWaitMs = 10000;
}  // namespace

// The events are manual-reset and start unsignalled, so a completion stays visible until someone
// resets it. A creation that fails leaves a null behind: TakeEvent passes over null slots, and
// BulkRead refuses to start without bounce_. A null table is allowed, as EnsureTable fetches one
// on first use.
UsbScanPort::UsbScanPort(const UsbDriverTable* table) : table_(table) {
    controlEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bulkEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    deviceEventEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (HANDLE& e : events_) e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bounce_ = static_cast<BYTE*>(malloc(kBulkPiece));
}

UsbScanPort::~UsbScanPort() {
    if (controlEvent_) CloseHandle(controlEvent_);
    if (bulkEvent_) CloseHandle(bulkEvent_);
    if (deviceEventEvent_) CloseHandle(deviceEventEvent_);
    for (HANDLE e : events_)
        if (e) CloseHandle(e);
    free(bounce_);
}

// The atomic exchange both tests and claims a slot, so two threads cannot get the same event. With
// no slot free, a new event is made for this one request and marked with slot -1. That handle can
// be null, so callers check it.
UsbScanPort::RequestEvent UsbScanPort::TakeEvent() {
    for (int i = 0; i < kEventSlots; ++i)
        if (events_[i] && !eventBusy_[i].exchange(true)) return {events_[i], i};
    return {CreateEventA(nullptr, TRUE, FALSE, nullptr), -1};
}

// Takes back what TakeEvent gave. An extra event (slot -1) is closed, unless the driver still
// holds it and may signal it later. A pool event is reset after a pended request, or replaced by a
// new one when held.
void UsbScanPort::GiveEvent(const RequestEvent& ev, bool pended, bool held) {
    if (ev.slot < 0) {
        if (!held) CloseHandle(ev.handle);
        return;
    }
    if (held) {
        events_[ev.slot] = CreateEventA(nullptr, TRUE, FALSE, nullptr);  // the old one stays with the driver
    } else if (pended) {
        ResetEvent(ev.handle);  // a driver need not reset it when the next request starts
    }
    // Cleared last: from here another thread may claim the slot, so its event must already be
    // reset or replaced.
    eventBusy_[ev.slot] = false;
}

bool UsbScanPort::EnsureTable() {
    if (!table_) table_ = GetUsbDriverTable();
    return table_ != nullptr;
}

// Time-outs are measured on the table's clock when it has one, so that they agree with the table's
// own Sleep.
uint32_t UsbScanPort::TickCount() { return (table_ && table_->GetTickCount) ? table_->GetTickCount() : GetTickCount(); }

void UsbScanPort::Sleep(uint32_t ms) {
    if (table_ && table_->Sleep)
        table_->Sleep(ms);
    else
        ::Sleep(ms);
}

bool UsbScanPort::Pause(HANDLE event, DWORD ms) {
    // On the system's clock the wait passes the time; on another (the simulator's) its sleep does.
    if (ms == 0 || UsesSystemClock(table_)) return WaitForSingleObject(event, ms) == WAIT_OBJECT_0;
    table_->Sleep(ms);
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

// Waits for an overlapped request, up to timeoutMs of the driver's clock. On a time-out (or an
// abort of a bulk read) the request is cancelled and its completion awaited, so that the driver no
// longer holds the buffer or the event when this returns; *held reports the rare case where even
// the cancel did not complete (the event and the buffer then stay with the driver and are never
// released).
bool UsbScanPort::Complete(HANDLE event, OVERLAPPED* ov, DWORD* transferred, DWORD timeoutMs, bool abortable,
                           bool* withdrawn, bool* held) {
    *held = *withdrawn = false;
    // The unsigned difference from start stays right when the counter wraps: a start of 0xFFFFFFF0
    // and a current value of 0x10 give 32 ms.
    const uint32_t start = TickCount();
    // The first look waits 0 ms, so a finished request returns without delay. The signal is tested
    // before the time limit, so a request that completes during the last slice still counts as
    // done.
    for (bool signalled = Pause(event, 0);; signalled = Pause(event, kWaitSliceMs)) {
        if (signalled) return table_->GetOverlappedResult(device_, ov, transferred, FALSE) != FALSE;
        if (TickCount() - start >= timeoutMs || (abortable && abortBulk_.load())) break;
    }
    *withdrawn = true;
    // By its Windows definition CancelIo acts on all requests the calling thread has pending on
    // this handle, not just this one.
    table_->CancelIo(device_);
    if (WaitForSingleObject(event, kCancelWaitMs) == WAIT_OBJECT_0) {
        // The count goes into a local and is dropped: a withdrawn request reports 0 bytes, even if
        // some arrived before the cancel.
        DWORD n = 0;
        table_->GetOverlappedResult(device_, ov, &n, FALSE);
    } else {
        *held = true;
    }
    *transferred = 0;
    return false;
}

// Runs one overlapped DeviceIoControl to its end, pended or not. Without a table, a device or an
// event it fails before the driver is called, and *returned is then left as it was.
bool UsbScanPort::Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
    if (!EnsureTable() || device_ == INVALID_HANDLE_VALUE || !device_) return false;
    const RequestEvent ev = TakeEvent();
    if (!ev.handle) return false;
    OVERLAPPED ov = {};
    ov.hEvent = ev.handle;
    DWORD n = 0;
    BOOL ok = table_->DeviceIoControl(device_, code, const_cast<void*>(in), inSize, out, outSize, &n, &ov);
    bool result = ok != FALSE, withdrawn = false, held = false;
    // The last error is read straight after the driver call, before another system call can
    // overwrite it.
    const bool pended = !ok && GetLastError() == ERROR_IO_PENDING;
    if (pended) result = Complete(ev.handle, &ov, &n, kRequestTimeoutMs, false, &withdrawn, &held);
    GiveEvent(ev, pended, held);
    if (returned) *returned = n;
    return result;
}

// With verify, each write is followed by a read of the acknowledge status; if bit 0 is clear the
// whole write is repeated, five times at most. Only a missing acknowledgement is retried here: a
// failed request ends the call at once. Without verify, true means no more than that the driver
// accepted the request.
bool UsbScanPort::SendWrite(uint8_t selector, uint32_t index, uint32_t length, const void* data, bool verify) {
    // The block carries the address of data, not its bytes, so data must stay valid until Control
    // has returned.
    RequestBlock block = {selector, length, data, index};
    const int tries = verify ? 5 : 1;
    for (int i = 0; i < tries; ++i) {
        DWORD n = 0;
        if (!Control(kIoctlWriteRegisters, &block, sizeof block, nullptr, 0, &n)) return false;
        if (!verify) return true;
        BYTE status = 0;
        if (!ReadRequestAt(kSelStatus, kStatusAcknowledge, 1, &status)) return false;
        if (status & 1) return true;
    }
    return false;
}

bool UsbScanPort::WriteRequest(uint8_t selector, uint32_t length, const void* data) {
    return SendWrite(selector, 0, length, data, WriteVerification());
}

bool UsbScanPort::WriteRequestAt(uint8_t selector, uint32_t index, uint32_t length, const void* data) {
    return SendWrite(selector, index, length, data, WriteVerification());
}

bool UsbScanPort::ReadRequest(uint8_t selector, uint32_t length, void* buffer) {
    return ReadRequestAt(selector, 0, length, buffer);
}

bool UsbScanPort::ReadRequestAt(uint8_t selector, uint32_t index, uint32_t length, void* buffer) {
    RequestBlock block = {selector, length, nullptr, index};
    // Interface kind 2 gets 3 attempts, anything else 20. This also applies to the status read
    // inside Identify, which runs before the kind is updated.
    const int tries = interfaceKind_ == 2 ? 3 : 20;
    for (int i = 0; i < tries; ++i) {
        DWORD n = 0;
        if (Control(kIoctlReadRegisters, &block, sizeof block, buffer, length, &n)) return true;
    }
    return false;
}

// Reads into a local first, so *descriptor is untouched on failure. A null pointer is allowed and
// merely checks that the request succeeds.
bool UsbScanPort::ReadDescriptor(DeviceDescriptor* descriptor) {
    DeviceDescriptor d = {};
    DWORD n = 0;
    if (!Control(kIoctlGetDescriptor, &d, sizeof d, &d, sizeof d, &n)) return false;
    if (descriptor) *descriptor = d;
    return true;
}

// The handle is stored before anything else because the two reads below use it. Bit 3 of the
// interface status decides the rest: set means kind 1 with 64-byte packets, clear means kind 2
// with 512-byte packets. PadFor and BulkRead build on these values.
bool UsbScanPort::Identify(HANDLE device) {
    device_ = device;
    if (!EnsureTable()) return false;
    DeviceDescriptor d = {};
    if (!ReadDescriptor(&d)) return false;
    BYTE status = 0;
    if (!ReadRequestAt(kSelStatus, kStatusInterface, 1, &status)) return false;
    if (status & 0x08) {
        interfaceKind_ = 1;
        packetSize_ = 64;
    } else {
        interfaceKind_ = 2;
        packetSize_ = 512;
    }
    release_ = d.release;
    flags_ = release_ >= 0x300 ? 1 : 0;
    return true;
}

bool UsbScanPort::WaitDeviceEvent(BYTE* buffer, DWORD length) {
    if (!buffer || length == 0) return false;
    if (!EnsureTable() || !deviceEventEvent_) return false;
    // This event is reused for each wait and is manual-reset, so a signal left from the previous
    // wait would end this one immediately.
    ResetEvent(deviceEventEvent_);
    OVERLAPPED ov = {};
    ov.hEvent = deviceEventEvent_;
    DWORD n = 0;
    BOOL ok = table_->DeviceIoControl(device_, kIoctlWaitOnDeviceEvent, nullptr, 0, buffer, length, &n, &ov);
    if (ok) {
        eventReturned_ = n;
        // An empty answer becomes a zero first byte, so the caller does not mistake old buffer
        // contents for an event.
        if (n == 0) buffer[0] = 0;
        return true;
    }
    if (GetLastError() != ERROR_IO_PENDING) {
        buffer[0] = 0;
        return true;
    }
    eventWaitResult_ = WaitForSingleObject(deviceEventEvent_, kDeviceEventWaitMs);
    if (eventWaitResult_ == WAIT_OBJECT_0) {
        table_->GetOverlappedResult(device_, &ov, &n, FALSE);
        eventReturned_ = n;
        if (n == 0) buffer[0] = 0;
        return true;
    }
    // No event: the release write makes the driver complete the request; wait for that.
    const BYTE release = 0x10;
    SendWrite(kSelChipSetup, kSetupEventRelease, 1, &release, false);
    // The driver may write to ov, which lives on this stack frame, and to buffer until the request
    // completes. That is why the release is followed by a wait, and a cancel by another one.
    if (WaitForSingleObject(deviceEventEvent_, 1000) != WAIT_OBJECT_0) {
        table_->CancelIo(device_);
        WaitForSingleObject(deviceEventEvent_, kCancelWaitMs);
    }
    table_->GetOverlappedResult(device_, &ov, &n, FALSE);
    eventReturned_ = 0;
    buffer[0] = 0;
    return false;
}

// On failure *value becomes 0 while lastInput_ keeps the last value that was really read.
bool UsbScanPort::ReadGeneralInput(BYTE* value) {
    BYTE b = 0;
    if (!ReadRequest(kSelGeneralInput, 1, &b)) {
        if (value) *value = 0;
        return false;
    }
    lastInput_ = b;
    if (value) *value = b;
    return true;
}

// regs_ records the value in every mode, even while the write is only queued. Shadow mode keeps
// one value and a mark per register, so a second write to a register replaces the first. Batch
// mode keeps a list in call order, repeats included, and sends it by itself at 256 entries, when
// the 512 bytes are full.
bool UsbScanPort::WriteRegister(uint8_t reg, uint8_t value) {
    regs_[reg] = value;
    switch (mode_) {
    case kShadow:
        pending_[2 * reg] = value;
        pending_[2 * reg + 1] = 1;
        return true;
    case kBatch:
        pending_[2 * batchCount_] = reg;
        pending_[2 * batchCount_ + 1] = value;
        if (++batchCount_ >= 256) return Flush();
        return true;
    case kImmediate:
    default: {
        const BYTE pair[2] = {reg, value};
        return WriteRequest(kSelRegisters, 2, pair);
    }
    }
}

// Goes out at once whatever the mode, and does not send queued writes first. The memory and table
// transfers use it because their address must be in the chip before the bulk data moves.
bool UsbScanPort::WriteRegisterNow(uint8_t reg, uint8_t value) {
    regs_[reg] = value;
    const BYTE pair[2] = {reg, value};
    return WriteRequest(kSelRegisters, 2, pair);
}

// The high byte goes to the lower register: 0x1234 written at 0x2A puts 0x12 in 0x2A and 0x34 in
// 0x2B. Both halves follow the current mode.
bool UsbScanPort::WriteRegister16(uint8_t reg, uint16_t value) {
    return WriteRegister(reg, uint8_t(value >> 8)) && WriteRegister(uint8_t(reg + 1), uint8_t(value));
}

// Sends all three bytes in a single request, highest byte at the lowest register, without passing
// through the shadow or batch area.
bool UsbScanPort::WriteRegister24(uint8_t reg, uint32_t value) {
    const BYTE pairs[6] = {reg, BYTE(value >> 16), BYTE(reg + 1), BYTE(value >> 8), BYTE(reg + 2), BYTE(value)};
    return WriteRequest(kSelRegisters, 6, pairs);
}

// bytes counts bytes, not pairs, and must be even. The limit of 64 is even too, so no pair is
// split; a full list of 256 pairs takes 8 requests.
bool UsbScanPort::WriteRegisterPairs(const BYTE* pairs, uint32_t bytes) {
    while (bytes > 0) {
        const uint32_t n = std::min<uint32_t>(bytes, 64);
        if (!WriteRequest(kSelRegisters, n, pairs)) return false;
        pairs += n;
        bytes -= n;
    }
    return true;
}

// Sends a register number without a value. The next register-value read or bulk transfer then
// refers to that register, so no other selection may come between the two.
bool UsbScanPort::SelectRegister(uint8_t reg) { return WriteRequestAt(kSelRegisters, 0, 1, &reg); }

// Asks the chip itself, not regs_, so a write still queued in shadow or batch mode does not show
// yet.
bool UsbScanPort::ReadRegister(uint8_t reg, BYTE* value) {
    BYTE b = 0;
    if (!SelectRegister(reg) || !ReadRequest(kSelRegisterValue, 1, &b)) return false;
    if (value) *value = b;
    return true;
}

// Reads from the low byte at reg + 2 up to the high byte at reg: 0x01, 0x02, 0x03 in ascending
// registers give 0x010203. After a failure *value may hold only the lower bytes.
bool UsbScanPort::ReadRegister24(uint8_t reg, uint32_t* value) {
    *value = 0;
    BYTE b = 0;
    if (!ReadRegister(uint8_t(reg + 2), &b)) return false;
    *value = b;
    if (!ReadRegister(uint8_t(reg + 1), &b)) return false;
    *value |= uint32_t(b) << 8;
    if (!ReadRegister(reg, &b)) return false;
    *value |= uint32_t(b) << 16;
    return true;
}

// Shadow mode sends the marked registers in ascending order, not in the order they were written;
// where the order matters, batch mode keeps it. In immediate mode nothing is queued and the call
// succeeds without traffic.
bool UsbScanPort::Flush() {
    BYTE list[512];
    uint32_t n = 0;
    if (mode_ == kShadow) {
        for (uint32_t r = 0; r < 256; ++r) {
            if (pending_[2 * r + 1]) {
                list[n++] = BYTE(r);
                list[n++] = pending_[2 * r];
            }
        }
    } else if (mode_ == kBatch) {
        n = 2 * batchCount_;
        memcpy(list, pending_, n);
    }
    if (n == 0) return true;
    if (!WriteRegisterPairs(list, n)) return false;
    if (mode_ == kShadow) {
        // Only the marks are cleared. The old values remain but are ignored until WriteRegister
        // marks them again.
        for (uint32_t r = 0; r < 256; ++r) pending_[2 * r + 1] = 0;
    } else {
        batchCount_ = 0;
    }
    return true;
}

bool UsbScanPort::SetRegisterMode(Mode mode) {
    if (mode_ == kImmediate) {
        if (mode == kImmediate) return true;
        memset(pending_, 0, sizeof pending_);
        batchCount_ = 0;
        mode_ = mode;
        return true;
    }
    // Must run before mode_ changes, since Flush reads pending_ according to the current mode.
    // Asking for the mode already in force therefore just sends what is queued.
    const bool ok = Flush();
    if (mode != mode_) {
        // Immediate mode always follows; a direct shadow/batch change starts an empty area.
        if (mode != kImmediate) {
            // The two modes lay out pending_ differently: a value left by batch mode would sit
            // where shadow mode expects a mark and cause a stray register write.
            memset(pending_, 0, sizeof pending_);
            batchCount_ = 0;
        }
        mode_ = mode;
    }
    return ok;
}

// The event release goes out without an acknowledge check, just as in WaitDeviceEvent.
bool UsbScanPort::WriteChipSetup(uint32_t index, uint8_t value) {
    return SendWrite(kSelChipSetup, index, 1, &value, index != kSetupEventRelease && WriteVerification());
}

// Bytes needed to fill the last packet. With 512-byte packets, 1000 bytes leave 488 in the last
// one and need 24 more; 1024 need none.
uint32_t UsbScanPort::PadFor(uint32_t total) const {
    const uint32_t rest = total % packetSize_;
    return rest ? packetSize_ - rest : 0;
}

// *got can be above zero although the result is false, so BulkRead goes by the count. If an abort
// is already set, no request is issued and *withdrawn comes back true.
bool UsbScanPort::BulkReadOnce(void* buffer, DWORD size, DWORD* got, DWORD timeoutMs, bool* withdrawn) {
    *got = 0;
    *withdrawn = abortBulk_.load();
    if (*withdrawn || !EnsureTable()) return false;
    const RequestEvent ev = TakeEvent();
    if (!ev.handle) return false;
    OVERLAPPED ov = {};
    ov.hEvent = ev.handle;
    DWORD n = 0;
    BOOL ok = table_->ReadFile(device_, buffer, size, &n, &ov);
    bool result = ok != FALSE, held = false;
    // A failed read may still report what it delivered.
    const bool pended = !ok && GetLastError() == ERROR_IO_PENDING;
    if (pended) result = Complete(ev.handle, &ov, &n, timeoutMs, true, withdrawn, &held);
    // The allocation may fail and leave bounce_ null, which is why BulkRead tests it again before
    // each attempt at the last part.
    if (held && buffer == bounce_) bounce_ = static_cast<BYTE*>(malloc(kBulkPiece));  // the old one stays with the driver
    GiveEvent(ev, pended, held);
    *got = std::min<DWORD>(n, size);
    return result;
}

bool UsbScanPort::BulkWriteOnce(const void* data, DWORD size) {
    if (!EnsureTable()) return false;
    const RequestEvent ev = TakeEvent();
    if (!ev.handle) return false;
    OVERLAPPED ov = {};
    ov.hEvent = ev.handle;
    DWORD n = 0;
    BOOL ok = table_->WriteFile(device_, data, size, &n, &ov);
    bool result = ok != FALSE, withdrawn = false, held = false;
    const bool pended = !ok && GetLastError() == ERROR_IO_PENDING;
    if (pended) result = Complete(ev.handle, &ov, &n, kRequestTimeoutMs, false, &withdrawn, &held);
    GiveEvent(ev, pended, held);
    // A short write counts as a failure, even when the driver reports success.
    return result && n == size;
}

// The header gives the length without padding. announced_ then holds the bytes still to come, and
// BulkRead lowers it as they arrive.
bool UsbScanPort::Announce(uint32_t length) {
    bulkPad_ = PadFor(length);
    announced_ = length;
    const BulkHeader h = {0, 0, 0x82, 0, length};
    return WriteRequest(kSelBulkHeader, sizeof h, &h);
}

// spare is the number of bytes the caller's buffer can take beyond length. On false, part of the
// data may already be in the buffer.
bool UsbScanPort::BulkRead(void* buffer, uint32_t length, DWORD timeoutMs, uint32_t spare) {
    if (length == 0 || !bounce_) return false;
    const bool high = interfaceKind_ == 2;
    const uint32_t piece = high ? kBulkPiece : kFullSpeedPiece;
    const int tries = high ? 3 : 20;
    BYTE* p = static_cast<BYTE*>(buffer);
    uint32_t rest = length;
    auto account = [&](DWORD got) {
        p += got;
        rest -= got;
        // The minimum keeps the unsigned counter from wrapping below zero when more arrives than
        // was announced.
        announced_ -= std::min<uint32_t>(got, announced_);
    };
    // Each next 61440 bytes must come within the time-out: a device that stopped ends the transfer
    // at the time-out, and so does one that trickles (a few bytes a request). A withdrawn request
    // (its time-out, or an abort) ends it at once: nothing more is asked of a broken transfer.
    uint32_t since = TickCount(), sinceRest = rest;
    bool withdrawn = false;
    auto timeLeft = [&]() -> DWORD {
        if (withdrawn) return 0;
        const uint32_t now = TickCount();
        if (sinceRest - rest >= kBulkPiece) since = now, sinceRest = rest;
        const uint32_t spent = now - since;
        return spent < timeoutMs ? timeoutMs - spent : 0;
    };
    // Whole pieces straight into the caller's buffer.
    while (rest > piece) {
        bool progressed = false;
        for (int i = 0; i < tries && !progressed; ++i) {
            const DWORD t = timeLeft();
            if (t == 0) return false;
            DWORD got = 0;
            BulkReadOnce(p, piece, &got, t, &withdrawn);
            if (got > 0) {
                account(got);
                progressed = true;
            }
        }
        if (!progressed) return false;
    }
    // The last part, padded to whole packets: straight in where the buffer has room for the pad,
    // else through the bounce buffer; the pad is dropped.
    while (rest > 0) {
        bool progressed = false;
        for (int i = 0; i < tries && !progressed && bounce_; ++i) {
            const DWORD t = timeLeft();
            if (t == 0) return false;
            // With 1000 bytes left and 512-byte packets, 1024 are requested. A spare of 24 or more
            // lets them land in the caller's buffer directly; otherwise they go to bounce_ and
            // 1000 are copied out.
            const uint32_t ask = std::min<uint32_t>((rest + packetSize_ - 1) / packetSize_ * packetSize_, kBulkPiece);
            const bool direct = ask - rest <= spare || ask <= rest;
            DWORD got = 0;
            BulkReadOnce(direct ? p : bounce_, ask, &got, t, &withdrawn);
            const DWORD take = std::min<DWORD>(got, rest);
            if (take > 0) {
                if (!direct) memcpy(p, bounce_, take);
                account(take);
                progressed = true;
            }
        }
        if (!progressed) return false;
    }
    return true;
}

// Each full piece gets its own header. The last part is padded with zeros to whole packets, but
// its header states the true length. A length of 0 succeeds without sending anything.
bool UsbScanPort::BulkWrite(const void* data, uint32_t length, uint8_t kind) {
    BulkHeader h = {1, 0, kind, 0, 0};
    const BYTE* p = static_cast<const BYTE*>(data);
    uint32_t rest = length;
    while (rest > kBulkPiece) {
        h.length = kBulkPiece;
        if (!WriteRequest(kSelBulkHeader, sizeof h, &h) || !BulkWriteOnce(p, kBulkPiece)) return false;
        p += kBulkPiece;
        rest -= kBulkPiece;
    }
    if (rest == 0) return true;
    h.length = rest;
    if (!WriteRequest(kSelBulkHeader, sizeof h, &h)) return false;
    // Taking the pad from the whole length works because the pieces already sent are whole
    // packets. For 62000 bytes, 560 remain after 61440; the pad is 464, and 1024 bytes go out.
    bulkPad_ = PadFor(length);
    BYTE* padded = static_cast<BYTE*>(calloc(rest + bulkPad_, 1));
    if (!padded) return BulkWriteOnce(p, rest);
    memcpy(padded, p, rest);
    const bool ok = BulkWriteOnce(padded, rest + bulkPad_);
    free(padded);
    return ok;
}

bool UsbScanPort::ReadData(void* buffer, uint32_t length) { return ReadDataPadded(buffer, length, 0); }

bool UsbScanPort::ReadDataPadded(void* buffer, uint32_t length, uint32_t spare) {
    // Once the transfer is being aborted nothing new is announced: an announced read must follow.
    if (length == 0 || abortBulk_.load()) return false;
    return SelectRegister(0x45) && Announce(length) && BulkRead(buffer, length, kDataStallMs, spare);
}

// The address is split over registers 0x2A (high) and 0x2B (low) and must be set before 0x45 is
// selected, as a later register write could disturb the selection. The chain stops at the first
// step that fails.
bool UsbScanPort::ReadMemory(uint16_t address, void* buffer, uint32_t length) {
    if (length == 0) return false;
    return WriteRegisterNow(0x2A, uint8_t(address >> 8)) && WriteRegisterNow(0x2B, uint8_t(address)) &&
           SelectRegister(0x45) && Announce(length) && BulkRead(buffer, length, kRequestTimeoutMs);
}

// Polls until bits 2 and 3 of the memory status are both clear, and gives up with false after
// kMemoryWaitLimitMs.
bool UsbScanPort::WaitMemoryIdle() {
    const uint32_t start = TickCount();
    bool sawBusy = false;
    for (;;) {
        BYTE status = 0;
        if (!ReadRequestAt(kSelStatus, kStatusMemory, 1, &status)) break;  // counts as idle
        if ((status & 0x0C) == 0) break;
        sawBusy = true;
        if (TickCount() - start > kMemoryWaitLimitMs) return false;
        Sleep(1);
    }
    // The extra 30 ms are spent only if the memory was seen busy; an idle one costs a single
    // status read.
    if (sawBusy) Sleep(30);
    return true;
}

// Waits for idle before touching the address registers, so the address is not changed while the
// memory still reports busy.
bool UsbScanPort::WriteMemory(uint16_t address, const void* data, uint32_t length) {
    return WaitMemoryIdle() && WriteRegisterNow(0x2A, uint8_t(address >> 8)) &&
           WriteRegisterNow(0x2B, uint8_t(address)) && SelectRegister(0x3C) && BulkWrite(data, length, 0x82);
}

// Same sequence as ReadMemory, but with the address in 0x5B and 0x5C and the data read through
// register 0x4E.
bool UsbScanPort::ReadTable(uint16_t address, void* buffer, uint32_t length) {
    if (length == 0) return false;
    return WriteRegisterNow(0x5B, uint8_t(address >> 8)) && WriteRegisterNow(0x5C, uint8_t(address)) &&
           SelectRegister(0x4E) && Announce(length) && BulkRead(buffer, length, kRequestTimeoutMs);
}

// Writing selects 0x28 where reading selects 0x4E, and the bulk header carries kind 0 instead of
// the 0x82 used by WriteMemory.
bool UsbScanPort::WriteTable(uint16_t address, const void* data, uint32_t length) {
    return WriteRegisterNow(0x5B, uint8_t(address >> 8)) && WriteRegisterNow(0x5C, uint8_t(address)) &&
           SelectRegister(0x28) && BulkWrite(data, length, 0);
}
