/*
 * Answers control and bulk requests for the simulated scanner, and reports odd request orders as
 * warnings, often while still carrying them out. Control requests select a register or write
 * registers; a bulk header then uses that selection and the chip's state to choose a source or
 * target, and sets the remaining count that Read and Write work down. Event requests and stalled
 * reads are pended by token and end later through the completion callback. Selection, transfer and
 * sequence owner are shared by all handles, and no lock is taken here, so callers must serialize
 * their calls.
 */
#include "UsbScanModel.h"

#include <algorithm>
#include <cstring>

namespace usbsim {
namespace {
std::string X(uint32_t v) {
    char b[16];
    snprintf(b, sizeof b, "\"0x%X\"", v);
    return b;
}
}  // namespace

void UsbScanModel::SetFaults(const Faults& f) {
    // A fault in the middle of a scan fires once at the byte it was set to; switched off (-1) or
    // set to another byte, it is armed again.
    if (f.stallImageAt != stallFiredAt_) stallFiredAt_ = -1;
    if (f.unplugImageAt != unplugFiredAt_) unplugFiredAt_ = -1;
    cfg_.faults = f;
    // Faults given as an nth request or a bulk byte count start from this call, so applying the
    // same settings again starts them over. The image fault points are measured against the chip's
    // delivered count instead.
    ioctls_ = bulkReads_ = bulkBytes_ = writes_ = 0;
}

// Pended events, stalled reads, the fault settings and their counters survive this. The read and
// write address fields need no clearing: a read is refused until Header has announced one, and
// with continuation_ false the next write header starts its region afresh.
void UsbScanModel::Reset() {
    stallFiredAt_ = unplugFiredAt_ = -1;
    unplugDue_ = false;
    selected_ = -1;
    everSelected_ = false;
    source_ = Source::None;
    remaining_ = 0;
    readPos_ = 0;
    continuation_ = false;
    seqOwner_ = 0;
    readerTid_ = 0;
    queuedButtons_.clear();
    failedTransfer_ = false;
}

// Affects just the warning in VendorRead: selected_ keeps its value, so a value read before the
// first select still returns the register chosen earlier.
void UsbScanModel::OnOpen(uint64_t) { everSelected_ = false; }

void UsbScanModel::Cancel(uint64_t handle, uint32_t error) {
    auto drop = [&](std::deque<Pending>& q) {
        for (auto it = q.begin(); it != q.end();) {
            if (it->handle == handle) {
                uint64_t t = it->token;
                // The token is copied first because erase destroys the entry. The loop goes on
                // with the returned iterator, so the completion callback must not add to or remove
                // from this queue.
                it = q.erase(it);
                if (complete_) complete_(t, IoStatus::Error, 0, 0, error);
            } else {
                ++it;
            }
        }
    };
    drop(events_);
    bool hadStalled = !stalled_.empty();
    drop(stalled_);
    if (hadStalled) {
        // The withdrawn read ends the announced transfer.
        remaining_ = 0;
        source_ = Source::None;
        seqOwner_ = 0;
    }
}

void UsbScanModel::OnClose(uint64_t handle) {
    Cancel(handle);
    // A transfer left unfinished by the closed handle is abandoned with it.
    remaining_ = 0;
    source_ = Source::None;
    seqOwner_ = 0;
    // With the reader forgotten, later register requests from other threads are no longer measured
    // against a thread that belonged to the closed handle.
    readerTid_ = 0;
}

// Code 0 just updates the chip's button state. Any other code completes the oldest waiting event
// request with one byte, or is queued for the next one; with eight already queued, a further press
// is dropped.
void UsbScanModel::PressButton(uint8_t code) {
    chip_.SetButtons(code);
    if (!code) return;
    trace_.Line(clock_.NowMs(), 0, "\"op\":\"button\",\"code\":" + std::to_string(code));
    if (!events_.empty()) {
        Pending p = events_.front();
        // The request leaves the queue before its callback runs, so a callback that issues the
        // next event request appends to a consistent queue.
        events_.pop_front();
        if (complete_) complete_(p.token, IoStatus::Ok, 1, code, 0);
    } else if (queuedButtons_.size() < 8) {
        queuedButtons_.push_back(code);
    }
}

// Waiting requests finish successfully with zero bytes, which lets the waiter tell a release from
// a button, which delivers one byte. Queued button codes are kept.
void UsbScanModel::ReleaseEvents(uint32_t tid) {
    trace_.Line(clock_.NowMs(), tid, "\"op\":\"event release\",\"pending\":" + std::to_string(events_.size()));
    while (!events_.empty()) {
        Pending p = events_.front();
        events_.pop_front();
        if (complete_) complete_(p.token, IoStatus::Ok, 0, 0, 0);
    }
}

// Ends the announced transfer: after a failed read the host gives it up with its next register
// request or header, and a reset data path has nothing left to deliver.
void UsbScanModel::AbandonTransfer() {
    remaining_ = 0;
    source_ = Source::None;
    seqOwner_ = 0;
    failedTransfer_ = false;
}

// The select / announce / transfer sequences of two threads must not interleave.
void UsbScanModel::Sequence(uint32_t tid, const char* what) {
    // An owner of 0 means no sequence is open. This check neither blocks the request nor changes
    // the owner; callers that open a sequence set seqOwner_ themselves afterwards.
    if (seqOwner_ && seqOwner_ != tid)
        Warn(tid, std::string("interleaved request: ") + what + " while thread " + std::to_string(seqOwner_) +
                      " has a sequence open");
}

// Scan enable off or the data path reset: what the end of a scan must do, from any thread.
bool UsbScanModel::EndsScan(const uint8_t* pairs, size_t n) {
    // The pair 01 00 matches because bit 0 is clear, and 0D 01 matches as the reset; 01 03 does
    // not, since bit 0 is set. One match anywhere in the list is enough.
    for (size_t i = 0; i < n; ++i)
        if ((pairs[2 * i] == 0x01 && !(pairs[2 * i + 1] & 1)) || (pairs[2 * i] == 0x0D && pairs[2 * i + 1] == 1))
            return true;
    return false;
}

void UsbScanModel::CheckThreadedWrite(uint32_t tid, const uint8_t* pairs, size_t n) {
    // Must run before the pairs reach the chip: a write that stops the stream would otherwise be
    // judged against the state it has just produced.
    if (!readerTid_ || tid == readerTid_ || !chip_.StreamActive() || EndsScan(pairs, n)) return;
    Warn(tid, "register write while the reader thread " + std::to_string(readerTid_) + " reads the scan");
}

// Traces a control request and dispatches it by code. The input part of the trace text is built
// first and the result added last, so warnings and header lines caused by the request appear in
// the trace before the request's own line.
IoResult UsbScanModel::Ioctl(uint32_t tid, uint64_t handle, uint32_t code, const uint8_t* rawIn, uint32_t inSize,
                             const VendorRequest* rq, uint8_t* out, uint32_t outSize, uint64_t token) {
    clock_.OnRequest();
    double now = clock_.NowMs();
    std::string body = "\"op\":\"ioctl\",\"code\":" + X(code) + ",\"in\":\"" + Hex(rawIn, rawIn ? inSize : 0) + "\"";
    if (rq)
        body += ",\"sel\":" + X(rq->selector) + ",\"len\":" + std::to_string(rq->length) +
                ",\"idx\":" + std::to_string(rq->index) +
                (rq->data ? ",\"data\":\"" + Hex(rq->data, std::min<uint32_t>(rq->length, 4096)) + "\"" : "");
    if (rq && rq->data && code == kIoctlWriteRegisters && rq->selector == kSelRegister && rq->length >= 2) {
        // Decoded: register = value, in written order.
        body += ",\"regs\":[";
        // Stopping at i + 1 < length leaves out an odd last byte instead of reading past the data.
        // The bytes 01 03 0D 01 become "01=03","0D=01".
        for (uint32_t i = 0; i + 1 < rq->length; i += 2) {
            char b[24];
            snprintf(b, sizeof b, "%s\"%02X=%02X\"", i ? "," : "", rq->data[i], rq->data[i + 1]);
            body += b;
        }
        body += "]";
    }
    ++ioctls_;
    // The counter has already been raised, so a setting of 1 fails the first request after
    // SetFaults. Equality makes it a single failure, and returning here leaves the transfer state
    // untouched.
    if (cfg_.faults.failIoctlNth && ioctls_ == uint64_t(cfg_.faults.failIoctlNth)) {
        trace_.Line(now, tid, body + ",\"fault\":\"failed request\"");
        return IoResult::Fail(kErrGenFailure);
    }
    IoResult r;
    switch (code) {
        case kIoctlGetDescriptor: {
            if (!out || outSize < 8) {
                r = IoResult::Fail(kErrInvalidParameter);
                break;
            }
            uint16_t d[4] = {cfg_.vid, cfg_.pid, cfg_.bcd, cfg_.langId};
            for (int i = 0; i < 4; ++i) {
                // Each 16-bit value goes out low byte first: 0x1234 is stored as 34 12.
                out[2 * i] = uint8_t(d[i]);
                out[2 * i + 1] = uint8_t(d[i] >> 8);
            }
            r = IoResult::Done(8);
            break;
        }
        case kIoctlWriteRegisters:
            r = rq ? VendorWrite(tid, *rq) : IoResult::Fail(kErrInvalidParameter);
            break;
        case kIoctlReadRegisters:
            r = rq ? VendorRead(tid, *rq, out, outSize) : IoResult::Fail(kErrInvalidParameter);
            break;
        case kIoctlWaitEvent:
            if (cfg_.faults.eventUnsupported) {
                r = IoResult::Fail(kErrNotSupported);
            } else if (!out || outSize < 1) {
                r = IoResult::Fail(kErrInvalidParameter);
            } else if (!queuedButtons_.empty()) {
                out[0] = queuedButtons_.front();
                queuedButtons_.pop_front();
                r = IoResult::Done(1);
            } else {
                // The output buffer is not remembered; the button byte travels through the
                // completion callback, whose receiver has to store it.
                events_.push_back({token, handle});
                r = IoResult::Pend();
            }
            break;
        default:
            r = IoResult::Fail(kErrInvalidParameter);
            break;
    }
    if (r.status == IoStatus::Ok && out && r.bytes && code != kIoctlWaitEvent)
        body += ",\"out\":\"" + Hex(out, r.bytes) + "\"";
    body += r.status == IoStatus::Ok ? ",\"result\":\"ok\"" : r.status == IoStatus::Pending ? ",\"result\":\"pending\"" : ",\"result\":\"error\",\"error\":" + std::to_string(r.error);
    trace_.Line(now, tid, body);
    return r;
}

IoResult UsbScanModel::VendorWrite(uint32_t tid, const VendorRequest& rq) {
    if (rq.length && !rq.data) return IoResult::Fail(kErrInvalidParameter);
    ++writes_;
    // Decided from the count of this write: ackLoseNth = 3 withholds the acknowledge for the third
    // vendor write alone, noAck for all of them. Requests refused for missing data are not
    // counted.
    bool ackOn = !cfg_.faults.noAck && !(cfg_.faults.ackLoseNth && writes_ == uint64_t(cfg_.faults.ackLoseNth));
    switch (rq.selector) {
        case kSelBulkHeader:
            if (rq.length != 8) {
                Warn(tid, "bulk header of " + std::to_string(rq.length) + " bytes");
                return IoResult::Fail(kErrInvalidParameter);
            }
            Header(tid, rq.data);
            break;
        case kSelRegister:
            if (rq.length == 1) {
                if (failedTransfer_) AbandonTransfer();
                Sequence(tid, "register select");
                if (readerTid_ && tid != readerTid_ && chip_.StreamActive())
                    Warn(tid, "register request while the reader thread " + std::to_string(readerTid_) +
                                  " reads the scan");
                if (remaining_) Warn(tid, "register select while " + std::to_string(remaining_) + " announced bytes remain");
                selected_ = rq.data[0];
                everSelected_ = true;
                // A select opens a sequence for this thread. It ends with this thread's value
                // read, with the end of the transfer that follows, or when the transfer is
                // abandoned.
                seqOwner_ = tid;
                // A register request between two write headers means the second one starts its
                // region anew, even at the same address.
                continuation_ = false;
            } else {
                if (rq.length % 2) Warn(tid, "register pair request of odd length " + std::to_string(rq.length));
                if (rq.length > 64) Warn(tid, "register pair request of " + std::to_string(rq.length) + " bytes (> 32 pairs)");
                // Ending the scan gives up an image read left open (an aborted reader's).
                if (failedTransfer_ || (source_ == Source::Image && EndsScan(rq.data, rq.length / 2))) AbandonTransfer();
                Sequence(tid, "register write");
                // An odd last byte is ignored here: 5 bytes give 2 pairs.
                size_t n = rq.length / 2;
                CheckThreadedWrite(tid, rq.data, n);
                continuation_ = false;
                chip_.WritePairs(rq.data, n, tid);
                if (!chip_.StreamActive()) {
                    readerTid_ = 0;
                    // The scan's data path was reset: an announced image read has nothing left to give.
                    if (source_ == Source::Image) AbandonTransfer();
                }
            }
            break;
        case kSelSetup:
            if (rq.length != 1) return IoResult::Fail(kErrInvalidParameter);
            // This index and value release the waiting event requests and are not passed on to the
            // chip; other values at index 0x19 are ordinary setup writes.
            if (rq.index == 0x19 && rq.data[0] == 0x10) {
                ReleaseEvents(tid);
            } else {
                chip_.WriteSetup(rq.index, rq.data[0]);
            }
            break;
        default:
            Warn(tid, "write with unknown selector " + std::to_string(rq.selector));
            return IoResult::Fail(kErrInvalidParameter);
    }
    // Reached by accepted writes alone, so a rejected request leaves the chip's acknowledge state
    // as it was.
    chip_.SetAcknowledge(ackOn);
    return IoResult::Done(0);
}

IoResult UsbScanModel::VendorRead(uint32_t tid, const VendorRequest& rq, uint8_t* out, uint32_t outSize) {
    if (!out || outSize < rq.length || rq.length != 1) return IoResult::Fail(kErrInvalidParameter);
    switch (rq.selector) {
        case kSelValue:
            if (!everSelected_) Warn(tid, "register value read without a select");
            Sequence(tid, "register read");
            out[0] = chip_.ReadRegister(uint8_t(selected_ < 0 ? 0 : selected_));
            // A value read closes the sequence its own thread opened. The selection itself stays,
            // so the same register can be read repeatedly without another select.
            if (seqOwner_ == tid) seqOwner_ = 0;
            return IoResult::Done(1);
        case kSelGpi:
            out[0] = chip_.Gpi();
            return IoResult::Done(1);
        case kSelStatus:
            out[0] = chip_.ReadStatus(rq.index, cfg_.fullSpeed);
            return IoResult::Done(1);
        default:
            Warn(tid, "read with unknown selector " + std::to_string(rq.selector));
            return IoResult::Fail(kErrInvalidParameter);
    }
}

void UsbScanModel::Header(uint32_t tid, const uint8_t* h) {
    // The length is little-endian: 00 10 00 00 in bytes 4 to 7 gives 4096. The last byte is
    // widened to unsigned before the shift because 0x80 or more would not fit a signed int.
    uint32_t len = uint32_t(h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24);
    int dir = h[0];
    double now = clock_.NowMs();
    if (failedTransfer_) AbandonTransfer();
    Sequence(tid, "bulk header");
    if (remaining_) Warn(tid, "new bulk header while " + std::to_string(remaining_) + " announced bytes remain");
    if (h[1] || h[3] || (h[2] != 0x82 && h[2] != 0) || dir > 1) Warn(tid, "malformed bulk header " + Hex(h, 8));
    if (selected_ < 0) Warn(tid, "bulk header without a selected register");
    seqOwner_ = tid;
    remaining_ = len;
    // Each header restarts the position, so a memory or table read begins with its lead-in bytes
    // again.
    readPos_ = 0;
    readFails_ = false;
    std::string what;
    if (dir == 0) {
        uint32_t address = 0;
        // Register 0x45 stands for image data while the chip streams and for memory otherwise. The
        // choice is made when the header arrives and holds for the whole transfer.
        if (selected_ == 0x45 && chip_.StreamActive()) {
            source_ = Source::Image;
            what = "image";
            // A scan read by the thread that triggered it sets no reader, so the cross-thread
            // checks stay quiet for it.
            if (tid != chip_.TriggerTid()) readerTid_ = tid;
            if (len > chip_.StreamRemaining())
                Warn(tid, "read of " + std::to_string(len) + " bytes announced, the scan has " +
                              std::to_string(chip_.StreamRemaining()) + " left");
        } else if (selected_ == 0x45 || selected_ == 0x4E) {
            bool table = selected_ == 0x4E;
            source_ = table ? Source::Table : Source::Memory;
            // Two registers form the address, high byte first: 0x12 and 0x34 give 0x1234. They
            // must be written before the header, which takes a copy.
            address = table ? (chip_.Raw(0x5B) << 8 | chip_.Raw(0x5C)) : (chip_.Raw(0x2A) << 8 | chip_.Raw(0x2B));
            what = table ? "table read" : "memory read";
            readSpace_ = table ? 1 : 0;
            readAddress_ = address;
            readFails_ = !table && address == kSystemBlockAddress && cfg_.faults.recordRead;
        } else {
            source_ = Source::Unknown;
            what = "unknown read";
            Warn(tid, "bulk read with register " + std::to_string(selected_) + " selected");
        }
        trace_.Line(now, tid, "\"op\":\"bulk header\",\"dir\":\"in\",\"len\":" + std::to_string(len) +
                                  ",\"source\":\"" + what + "\",\"address\":" + std::to_string(address) +
                                  ",\"raw\":\"" + Hex(h, 8) + "\"");
    } else {
        bool table = h[2] == 0;
        if (table && selected_ != 0x28) Warn(tid, "table write header with register " + std::to_string(selected_) + " selected");
        if (!table && selected_ != 0x3C) Warn(tid, "memory write header with register " + std::to_string(selected_) + " selected");
        int space = table ? 1 : 0;
        uint32_t address = table ? (chip_.Raw(0x5B) << 8 | chip_.Raw(0x5C)) : (chip_.Raw(0x2A) << 8 | chip_.Raw(0x2B));
        // Lets one upload span several headers. For 6000 bytes sent as 4096 and 1904, the first
        // header empties the region and notes the upload; the second finds the same space and
        // address after a completed transfer, so its bytes are appended.
        bool cont = continuation_ && space == writeSpace_ && address == writeAddress_;
        writeSpace_ = space;
        writeAddress_ = address;
        if (!cont) chip_.Store(space, address, {});
        if (!cont) chip_.NoteUpload(space, address, tid);
        source_ = table ? Source::TableWrite : Source::MemoryWrite;
        trace_.Line(now, tid, "\"op\":\"bulk header\",\"dir\":\"out\",\"len\":" + std::to_string(len) +
                                  ",\"target\":\"" + (table ? "table" : "memory") + "\",\"address\":" +
                                  std::to_string(address) + ",\"continued\":" + (cont ? "true" : "false") +
                                  ",\"raw\":\"" + Hex(h, 8) + "\"");
        if (!table) chip_.NoteMemoryWrite();
    }
    // No read or write will follow an empty announcement to release the owner, so it is released
    // here.
    if (!len && seqOwner_ == tid) seqOwner_ = 0;
}

// Uses the same remaining count and shortRead limit as Read, so the wait covers what that read can
// return: 65536 asked, 20000 left and a limit of 512 wait for 512 bytes. Nothing is consumed.
double UsbScanModel::ReadDelayMs(uint32_t size) {
    if (source_ != Source::Image || !remaining_) return 0;
    uint64_t want = std::min<uint64_t>(size, remaining_);
    if (cfg_.faults.shortRead) want = std::min<uint64_t>(want, cfg_.faults.shortRead);
    return chip_.StreamReadyInMs(size_t(want));
}

// Checks that a read was announced, lets the faults shrink the wanted size or choose a failure or
// stall, then copies data and updates the counts. Faults set at a byte position first let the
// bytes before that position through.
IoResult UsbScanModel::Read(uint32_t tid, uint64_t handle, uint8_t* buf, uint32_t size, uint64_t token) {
    clock_.OnRequest();
    double now = clock_.NowMs();
    ++bulkReads_;
    auto line = [&](const std::string& extra) {
        trace_.Line(now, tid, "\"op\":\"bulk read\",\"size\":" + std::to_string(size) + extra);
    };
    if (source_ == Source::None || source_ == Source::MemoryWrite || source_ == Source::TableWrite || !remaining_) {
        Warn(tid, remaining_ ? "bulk read during an announced write" : "bulk read with nothing announced");
        line(",\"result\":\"error\"");
        return IoResult::Fail(kErrGenFailure);
    }
    Sequence(tid, "bulk read");
    // Room for padding: with 1000 bytes left and 512-byte packets, sizes up to 1511 pass. Larger
    // requests are also accepted silently up to 61440 bytes.
    if (size > remaining_ + PacketSize() - 1 && size > 61440)
        Warn(tid, "bulk read of " + std::to_string(size) + " bytes, " + std::to_string(remaining_) + " announced");
    // A read the device fails may be tried again; a register request after it abandons the transfer.
    auto abandon = [&] { failedTransfer_ = true; };
    failedTransfer_ = false;
    // Unlike the single failed control request, this fault persists: the nth read and the ones
    // after it fail until the settings change.
    if (cfg_.faults.bulkReadFailNth && bulkReads_ >= uint64_t(cfg_.faults.bulkReadFailNth)) {
        line(",\"fault\":\"read fails from the nth\",\"result\":\"error\"");
        abandon();
        return IoResult::Fail(kErrGenFailure);
    }
    uint64_t want = std::min<uint64_t>(size, remaining_);
    if (cfg_.faults.shortRead) want = std::min<uint64_t>(want, cfg_.faults.shortRead);
    bool fail = readFails_;
    if (fail) want = 0;  // an unreadable record: the read fails without delivering a byte
    if (cfg_.faults.bulkReadFailAt >= 0) {
        uint64_t limit = uint64_t(cfg_.faults.bulkReadFailAt);
        if (bulkBytes_ + want > limit) {
            // With the limit at 1000, 800 bytes already read and 512 wanted, this read delivers
            // 200 bytes and still reports failure. The next one delivers none.
            want = bulkBytes_ < limit ? limit - bulkBytes_ : 0;
            fail = true;
        }
    }
    bool stall = false;
    if (cfg_.faults.stallAt >= 0) {
        uint64_t limit = uint64_t(cfg_.faults.stallAt);
        if (bulkBytes_ + want > limit) {
            want = bulkBytes_ < limit ? limit - bulkBytes_ : 0;
            // The stall waits until no byte is left before the limit. A read that crosses it
            // returns short and successful, and the following read is the one that hangs.
            stall = want == 0;
        }
    }
    if (source_ == Source::Image && tid != chip_.TriggerTid()) {
        // Faults in the middle of a scan the library's reader thread reads (calibration passes
        // are read by the thread that started them): at a byte of its image.
        if (cfg_.faults.shortImageRead) want = std::min<uint64_t>(want, cfg_.faults.shortImageRead);
        const uint64_t delivered = chip_.StreamDelivered();
        auto reaches = [&](int64_t at, int64_t firedAt) {
            if (at < 0 || at == firedAt || delivered + want <= uint64_t(at)) return false;
            // For a point at 3000 with 2000 delivered, a wish for 4096 is cut to 1000 and the
            // fault does not fire yet; the next read starts at 3000, gets 0 and fires. The
            // remembered position then lets later reads pass that byte.
            want = delivered < uint64_t(at) ? uint64_t(at) - delivered : 0;
            return want == 0;
        };
        // Unplugging is tested first, so it wins when both faults are set to the same byte.
        if (reaches(cfg_.faults.unplugImageAt, unplugFiredAt_)) {
            unplugFiredAt_ = cfg_.faults.unplugImageAt;
            unplugDue_ = true;
            line(",\"fault\":\"unplugged\",\"result\":\"error\"");
            return IoResult::Fail(kErrDeviceNotConnected);
        }
        if (reaches(cfg_.faults.stallImageAt, stallFiredAt_)) {
            stallFiredAt_ = cfg_.faults.stallImageAt;
            stall = true;
        }
    }
    if (stall) {
        // The buffer stays unfilled and the announced count unchanged. Such a read ends through
        // Cancel, which also drops the transfer.
        stalled_.push_back({token, handle});
        line(",\"fault\":\"stalled\",\"result\":\"pending\"");
        return IoResult::Pend();
    }
    size_t got = 0;
    if (fail && want == 0) {
        line(",\"fault\":\"read fails\",\"result\":\"error\"");
        abandon();
        return IoResult::Fail(kErrGenFailure);
    }
    if (source_ == Source::Image) {
        got = chip_.ReadStream(buf, size_t(want));
        if (got < want) {
            // The chip has no more lines: fail at once instead of hanging the reader.
            Warn(tid, "read beyond the end of the scan (" + std::to_string(remaining_) + " announced, " +
                          std::to_string(got) + " left)");
            // With the count at zero, further reads are refused as unannounced until a new header
            // arrives.
            remaining_ = 0;
            if (seqOwner_ == tid) seqOwner_ = 0;
            line(",\"got\":" + std::to_string(got) + ",\"result\":\"error\"");
            return IoResult::Fail(kErrGenFailure);
        }
    } else {
        // Memory and tables: two lead-in bytes, then the stored bytes (the fill byte beyond them).
        got = size_t(want);
        size_t i = 0;
        // The lead-in counts towards the announced length. A first read of 8 bytes returns two
        // zeros and stored bytes 0 to 5; the next starts at position 8, which is stored offset 6.
        // Testing the position as well handles a first read of a single byte.
        for (; i < got && readPos_ + i < 2; ++i) buf[i] = 0;
        if (i < got) {
            if (source_ == Source::Unknown)
                std::memset(buf + i, cfg_.memFill, got - i);
            else
                chip_.LoadAt(readSpace_, readAddress_, readPos_ + i - 2, buf + i, got - i);
        }
        readPos_ += got;
    }
    remaining_ -= got;
    bulkBytes_ += got;
    // source_ is left set after the last byte; the zero count is what refuses another read.
    if (!remaining_ && seqOwner_ == tid) seqOwner_ = 0;
    if (fail) {
        line(",\"got\":" + std::to_string(got) + ",\"fault\":\"read fails\",\"result\":\"error\"");
        abandon();
        IoResult r = IoResult::Fail(kErrGenFailure);
        // The failure carries the number of bytes that did arrive. They are already taken off the
        // remaining count, so a retry continues after them.
        r.bytes = uint32_t(got);
        return r;
    }
    line(",\"got\":" + std::to_string(got) + ",\"left\":" + std::to_string(remaining_) + ",\"result\":\"ok\"");
    return IoResult::Done(uint32_t(got));
}

IoResult UsbScanModel::Write(uint32_t tid, uint64_t, const uint8_t* buf, uint32_t size) {
    clock_.OnRequest();
    double now = clock_.NowMs();
    if ((source_ != Source::MemoryWrite && source_ != Source::TableWrite) || !remaining_) {
        Warn(tid, "bulk write with nothing announced");
        trace_.Line(now, tid, "\"op\":\"bulk write\",\"size\":" + std::to_string(size) + ",\"result\":\"error\"");
        return IoResult::Fail(kErrGenFailure);
    }
    Sequence(tid, "bulk write");
    uint32_t take = uint32_t(std::min<uint64_t>(size, remaining_));
    // Less than one packet of padding is accepted quietly: 1024 bytes for 1000 announced is a pad
    // of 24. The padding is not stored.
    if (size - take >= PacketSize())
        Warn(tid, "bulk write of " + std::to_string(size) + " bytes, " + std::to_string(remaining_) + " announced");
    chip_.Append(writeSpace_, writeAddress_, buf, take);
    remaining_ -= take;
    trace_.Line(now, tid, "\"op\":\"bulk write\",\"size\":" + std::to_string(size) + ",\"taken\":" +
                              std::to_string(take) + ",\"pad\":" + std::to_string(size - take) + ",\"head\":\"" +
                              Hex(buf, std::min<uint32_t>(take, 16)) + "\",\"result\":\"ok\"");
    if (!remaining_) {
        // Marks the region as open to continuation by the next write header, provided no register
        // request comes first.
        continuation_ = true;
        source_ = Source::None;
        if (seqOwner_ == tid) seqOwner_ = 0;
    }
    // Bulk writes follow noAck alone, since ackLoseNth counts vendor writes.
    chip_.SetAcknowledge(!cfg_.faults.noAck);
    // Reports the full size including the padding, so the caller sees its whole buffer accepted.
    return IoResult::Done(size);
}

}  // namespace usbsim
