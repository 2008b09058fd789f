// The chip's USB side as the still-image driver presents it: descriptor, vendor register requests
// by selector, bulk transfers announced by 8-byte headers (with their pads), the device-event
// request and its release, fault injection, and the protocol checker that reports misuse as
// warnings in the trace.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "SimTypes.h"
#include "Tl842Chip.h"

namespace usbsim {

class UsbScanModel {
public:
    // A pended request completes: token, status, byte count, the event byte (event requests).
    using Completion = std::function<void(uint64_t token, IoStatus status, uint32_t bytes, uint8_t value,
                                          uint32_t error)>;

    UsbScanModel(Tl842Chip& chip, SimClock& clock, Trace& trace) : chip_(chip), clock_(clock), trace_(trace) {}
    void SetCompletion(Completion c) { complete_ = std::move(c); }
    void Configure(const ScenarioConfig& cfg) { cfg_ = cfg; }
    void SetFaults(const Faults& f);
    void Reset();  // transport state (not the chip)

    void OnOpen(uint64_t handle);
    void OnClose(uint64_t handle);  // cancels what the handle has pending
    // Completes what the handle has pending with the error (the driver's cancel by default).
    void Cancel(uint64_t handle, uint32_t error = kErrOperationAborted);
    // True once, after an image read reached the unplug point of the faults.
    bool TakeUnplug() {
        const bool due = unplugDue_;
        unplugDue_ = false;
        return due;
    }

    // rawIn: the request's input bytes for the trace; rq: the decoded vendor request (vendor codes).
    IoResult Ioctl(uint32_t tid, uint64_t handle, uint32_t code, const uint8_t* rawIn, uint32_t inSize,
                   const VendorRequest* rq, uint8_t* out, uint32_t outSize, uint64_t token);
    IoResult Read(uint32_t tid, uint64_t handle, uint8_t* buf, uint32_t size, uint64_t token);
    IoResult Write(uint32_t tid, uint64_t handle, const uint8_t* buf, uint32_t size);
    // How long a read of this size has to wait for its lines (paced on the real clock only).
    double ReadDelayMs(uint32_t size);

    void PressButton(uint8_t code);
    size_t PendingEvents() const { return events_.size(); }
    size_t PendingReads() const { return stalled_.size(); }
    uint64_t BulkRemaining() const { return remaining_; }

private:
    enum class Source { None, Image, Memory, Table, MemoryWrite, TableWrite, Unknown };
    IoResult VendorWrite(uint32_t tid, const VendorRequest& rq);
    IoResult VendorRead(uint32_t tid, const VendorRequest& rq, uint8_t* out, uint32_t outSize);
    void Header(uint32_t tid, const uint8_t* h);
    void Sequence(uint32_t tid, const char* what);
    void AbandonTransfer();
    void CheckThreadedWrite(uint32_t tid, const uint8_t* pairs, size_t n);
    static bool EndsScan(const uint8_t* pairs, size_t n);
    void Warn(uint32_t tid, const std::string& w) { trace_.Warn(clock_.NowMs(), tid, w); }
    void ReleaseEvents(uint32_t tid);
    uint32_t PacketSize() const { return cfg_.fullSpeed ? 64 : 512; }

    Tl842Chip& chip_;
    SimClock& clock_;
    Trace& trace_;
    ScenarioConfig cfg_;
    Completion complete_;
    // register selection and the announced transfer
    int selected_ = -1;
    bool everSelected_ = false;
    Source source_ = Source::None;
    uint64_t remaining_ = 0;
    int readSpace_ = 0;
    uint32_t readAddress_ = 0;
    uint64_t readPos_ = 0;
    bool readFails_ = false;
    int writeSpace_ = 0;
    uint32_t writeAddress_ = 0;
    bool continuation_ = false;  // the next write header continues the last region
    bool failedTransfer_ = false;  // the last read of the announced transfer failed
    // interleave checker
    uint32_t seqOwner_ = 0;
    uint32_t readerTid_ = 0;  // the thread reading the image stream, when not the trigger thread
    // events
    struct Pending {
        uint64_t token, handle;
    };
    std::deque<Pending> events_;
    std::deque<uint8_t> queuedButtons_;
    std::deque<Pending> stalled_;
    // fault counters since the faults were set
    uint64_t ioctls_ = 0, bulkReads_ = 0, bulkBytes_ = 0, writes_ = 0;
    int64_t stallFiredAt_ = -1, unplugFiredAt_ = -1;  // the byte a mid-scan fault last fired at
    bool unplugDue_ = false;
};

}  // namespace usbsim
