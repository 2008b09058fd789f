#include "ScanDataPump.h"

#include <string.h>

#include <algorithm>
#include <chrono>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef _WIN32
PumpEvent::PumpEvent() : event_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
PumpEvent::~PumpEvent() {
    if (event_) CloseHandle(event_);
}
void PumpEvent::Set() { SetEvent(event_); }
void PumpEvent::Reset() { ResetEvent(event_); }
bool PumpEvent::Wait(uint32_t ms) { return WaitForSingleObject(event_, ms) == WAIT_OBJECT_0; }

namespace {
DWORD WINAPI ReaderEntry(LPVOID pump);
}
#else
PumpEvent::PumpEvent() = default;
PumpEvent::~PumpEvent() = default;

void PumpEvent::Set() {
    std::lock_guard<std::mutex> lk(mutex_);
    signalled_ = true;
    cv_.notify_one();
}

void PumpEvent::Reset() {
    std::lock_guard<std::mutex> lk(mutex_);
    signalled_ = false;
}

bool PumpEvent::Wait(uint32_t ms) {
    std::unique_lock<std::mutex> lk(mutex_);
    if (!cv_.wait_for(lk, std::chrono::milliseconds(ms), [this] { return signalled_; })) return false;
    signalled_ = false;
    return true;
}
#endif

// ---- the reader thread: a Win32 thread on Windows, a standard thread elsewhere ----

#ifdef _WIN32
namespace {
DWORD WINAPI ReaderEntry(LPVOID pump) {
    static_cast<ScanDataPump*>(pump)->RunReader();
    return 0;
}
}  // namespace

bool ScanDataPump::CreateReader() {
    readerLeft_ = false;
    thread_ = CreateThread(nullptr, 8192, ReaderEntry, this, 0, &threadId_);
    if (!thread_) {
        readerLeft_ = true;
        return false;
    }
    SetThreadPriority(thread_, THREAD_PRIORITY_HIGHEST);
    return true;
}

bool ScanDataPump::WaitReader(uint32_t ms) { return WaitForSingleObject(thread_, ms) == WAIT_OBJECT_0; }

void ScanDataPump::JoinReader() {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
}

void ScanDataPump::ReleaseReader() {
    CloseHandle(thread_);
    thread_ = nullptr;
}

bool ScanDataPump::ReaderRunning() const { return thread_ != nullptr; }
#else
bool ScanDataPump::CreateReader() {
    readerLeft_ = false;
    {
        std::lock_guard<std::mutex> lk(doneMutex_);
        done_ = false;
    }
    try {
        thread_ = std::thread([this] {
            RunReader();
            std::lock_guard<std::mutex> lk(doneMutex_);
            done_ = true;
            doneCv_.notify_all();
        });
    } catch (...) {
        readerLeft_ = true;
        std::lock_guard<std::mutex> lk(doneMutex_);
        done_ = true;
        return false;
    }
    return true;
}

bool ScanDataPump::WaitReader(uint32_t ms) {
    std::unique_lock<std::mutex> lk(doneMutex_);
    return doneCv_.wait_for(lk, std::chrono::milliseconds(ms), [this] { return done_; });
}

void ScanDataPump::JoinReader() { thread_.join(); }

void ScanDataPump::ReleaseReader() { thread_.detach(); }

bool ScanDataPump::ReaderRunning() const { return thread_.joinable(); }
#endif

ScanDataPump::~ScanDataPump() {
    StopReader(0);
    FreeLineBuffers();
    FreeRing();
}

uint32_t ScanDataPump::RingBytesFor(uint32_t hardwareDpi) {
    uint32_t k = 11000;
    switch (hardwareDpi) {
    case 600: k = 5500; break;
    case 1200: k = 11000; break;
    case 2400: k = 22000; break;
    case 4800: k = 44000; break;
    default: break;
    }
    return k * 3000u;
}

bool ScanDataPump::AllocateRing(uint32_t hardwareDpi) {
    uint32_t bytes = RingBytesFor(hardwareDpi);
    return AllocateRingBytes(bytes, bytes / 3000u * kLinesPerPiece);
}

bool ScanDataPump::AllocateRingBytes(uint32_t bytes, uint32_t pieceBytes) {
    StopReader(0);
    if (ring_ && ringSize_ == bytes) {
        memset(ring_, 0, ringSize_);
    } else {
        FreeRing();
        if (bytes == 0) return false;
        ringHandle_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        if (!ringHandle_) return false;
        ring_ = static_cast<BYTE*>(GlobalLock(ringHandle_));
        if (!ring_) {
            GlobalFree(ringHandle_);
            ringHandle_ = nullptr;
            return false;
        }
        ringSize_ = bytes;
    }
    writePos_ = readPos_ = ring_;
    filled_ = 0;
    remaining_ = 0;
    pieceSize_ = pieceBytes;
    event_.Reset();
    return true;
}

void ScanDataPump::FreeRing() {
    StopReader(0);
    if (abandoned_) return;
    if (ringHandle_) {
        GlobalUnlock(ringHandle_);
        GlobalFree(ringHandle_);
    }
    ringHandle_ = nullptr;
    ring_ = writePos_ = readPos_ = nullptr;
    ringSize_ = 0;
    filled_ = 0;
    remaining_ = 0;
}

bool ScanDataPump::SetLineBuffers(uint32_t count, uint32_t bytesPerLine) {
    FreeLineBuffers();
    if (count == 0) return true;
    uint64_t total = uint64_t(count) * bytesPerLine;
    if (bytesPerLine == 0 || total > 0x7FFFFFFFu) return false;
    lineBlock_ = static_cast<BYTE*>(calloc(size_t(total), 1));
    lines_ = static_cast<BYTE**>(calloc(count, sizeof(BYTE*)));
    if (!lineBlock_ || !lines_) {
        FreeLineBuffers();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) lines_[i] = lineBlock_ + size_t(i) * bytesPerLine;
    lineCount_ = count;
    linePos_ = 0;
    return true;
}

void ScanDataPump::SetRealignment(uint32_t colourDistance, uint32_t bgrSequence, uint32_t staggerDistance,
                                  uint32_t staggerAlignFirst, uint32_t bytesPerPixel) {
    colourDistance_ = colourDistance;
    bgrSequence_ = bgrSequence ? 1 : 0;
    staggerDistance_ = staggerDistance;
    alignFirst_ = staggerAlignFirst ? 1 : 0;
    bytesPerPixel_ = bytesPerPixel;
}

void ScanDataPump::FreeLineBuffers() {
    if (abandoned_) return;
    free(lineBlock_);
    free(lines_);
    lineBlock_ = nullptr;
    lines_ = nullptr;
    lineCount_ = 0;
    linePos_ = 0;
}

bool ScanDataPump::StartReader(uint32_t bytesPerLine, uint32_t lines, bool threaded) {
    StopReader(0);
    if (!ring_ || bytesPerLine == 0) return false;
    const uint64_t piece = uint64_t(kLinesPerPiece) * bytesPerLine;
    const uint64_t prefill = uint64_t(lineCount_) * bytesPerLine;
    // The reader waits for a whole piece of free space, and the prefill is one Take: both must fit.
    if (piece > ringSize_ || prefill > ringSize_) return false;
    run_ = true;
    filled_ = 0;
    writePos_ = readPos_ = ring_;
    linePos_ = 0;
    error_ = 0;
    bytesPerLine_ = bytesPerLine;
    threaded_ = threaded;
    pieceSize_ = uint32_t(piece);
    remaining_ = threaded ? (uint64_t(lines) + lineCount_) * bytesPerLine : 0;
    link_->ResumeBulk();
    if (threaded && !CreateReader()) {
        run_ = false;
        return false;
    }
    if (lineCount_ > 0 && !cis_) {
        bool ok = threaded ? TakeInto(lineBlock_, uint32_t(prefill), kTakeRounds)
                           : link_->ReadData(lineBlock_, uint32_t(prefill));
        if (!ok) {
            StopReader(0);
            return false;
        }
    }
    return true;
}

void ScanDataPump::RunReader() {
    readTimeMs_ = 0;
    error_ = 0;
    event_.Reset();
    BYTE* const end = ring_ + ringSize_;
    while (run_) {
        const uint64_t rem = remaining_.load();
        if (rem == 0 || ringSize_ - filled_.load() < pieceSize_) {
            busy_ = true;
            // Tested again after the flag: a take that frees the room after this test sees the
            // flag and wakes the wait.
            if (run_ && (remaining_.load() == 0 || ringSize_ - filled_.load() < pieceSize_)) event_.Wait(kIdleWaitMs);
            busy_ = false;
            continue;
        }
        active_ = true;
        uint32_t m = uint32_t(std::min<uint64_t>(pieceSize_, rem));
        const uint32_t t0 = link_->TickCount();
        bool ok = true;
        const uint32_t room = uint32_t(end - writePos_);
        if (room <= m) {
            ok = ReadIntoRing(writePos_, room);
            if (ok) {
                writePos_ = ring_;
                m -= room;
                // The count goes up before remaining goes down, so that a consumer that sees
                // nothing left to fetch also sees every byte fetched.
                filled_.fetch_add(room);
                remaining_.fetch_sub(room);
            }
        }
        if (ok && m > 0) {
            ok = ReadIntoRing(writePos_, m);
            if (ok) {
                writePos_ += m;
                if (writePos_ == end) writePos_ = ring_;
                filled_.fetch_add(m);
                remaining_.fetch_sub(m);
            }
        }
        if (!ok) {
            error_ = -1;
            run_ = false;
        }
        active_ = false;
        readTimeMs_ += link_->TickCount() - t0;
        WakeConsumer();
    }
    // The count at the end, unless a transfer failed or was aborted: then an announced read may be
    // left open, and register traffic would run into it.
    uint32_t unused = 0;
    if (error_ == 0) link_->ReadRegister24(0x4B, &unused);
    readerLeft_ = true;
    WakeConsumer();
}

bool ScanDataPump::ReadIntoRing(BYTE* at, uint32_t len) {
    // The count only falls meanwhile (the consumer's takes): what is free now stays free.
    const uint64_t freeAfter = uint64_t(ringSize_) - filled_.load() - len;
    const uint64_t toEnd = uint64_t(ring_ + ringSize_ - (at + len));
    return link_->ReadDataPadded(at, len, uint32_t(std::min(freeAfter, toEnd)));
}

std::atomic<bool> ScanDataPump::unloading_{false};

void ScanDataPump::SetUnloading(bool unloading) { unloading_ = unloading; }

bool ScanDataPump::StopReaderUnloading() {
    link_->AbortBulk();
    constexpr int kRounds = 200;  // of 5 ms: about a second at most
    for (int i = 0; i < kRounds && !readerLeft_; ++i) link_->Sleep(5);
    const bool left = readerLeft_;
    ReleaseReader();
    if (left) link_->ResumeBulk();
    else abandoned_ = true;
    return left;
}

void ScanDataPump::AbandonReader() {
    ReleaseReader();
    ringHandle_ = nullptr;
    ring_ = writePos_ = readPos_ = nullptr;
    ringSize_ = 0;
    lineBlock_ = nullptr;
    lines_ = nullptr;
    lineCount_ = 0;
    linePos_ = 0;
}

bool ScanDataPump::StopReader(uint32_t waitMs) {
    run_ = false;
    event_.Set();
    if (!ReaderRunning()) return true;
    if (unloading_) return StopReaderUnloading();
    const bool inTime = WaitReader(waitMs);
    if (!inTime) link_->AbortBulk();  // a read still pending in the driver ends now
    if (inTime || WaitReader(kAbortWaitMs))
        JoinReader();
    else
        AbandonReader();
    link_->ResumeBulk();  // the port serves the next transfer normally
    return inTime;
}

bool ScanDataPump::FillDirect(uint32_t bytes) {
    if (!ring_ || bytes > ringSize_ || ReaderRunning()) return false;
    writePos_ = readPos_ = ring_;
    remaining_ = 0;
    filled_ = 0;
    if (bytes == 0) return true;
    if (!link_->ReadData(ring_, bytes)) return false;
    filled_ = bytes;
    return true;
}

bool ScanDataPump::Take(void* destination, uint32_t length) {
    return TakeInto(static_cast<BYTE*>(destination), length, kTakeRounds);
}

bool ScanDataPump::TakeInto(BYTE* destination, uint32_t length, uint32_t waitRounds) {
    if (!ring_ || length > ringSize_) return false;  // never report uncopied bytes as data
    if (length == 0) return true;
    // Remaining first: the reader raises the count before it lowers remaining, so a piece that
    // lands between the two loads is seen in the count.
    if (remaining_.load() == 0 && filled_.load() == 0) {
        memset(destination, 0, length);
        return true;
    }
    uint32_t rounds = 0;
    uint32_t avail = filled_.load();
    while (avail < length) {
        if (error_.load() != 0) return false;
        if (remaining_.load() == 0) {
            // Everything was fetched: what is buffered is all there is; the rest reads as zeros.
            // The last piece may have come since the count above: then all of the length is there.
            avail = filled_.load();
            if (avail < length) {
                memset(destination + avail, 0, length - avail);
                length = avail;
            }
            break;
        }
        // The event only wakes a reader that idles; the reader wakes this wait after each piece.
        // A round without a piece also passes the driver's clock, on which the wait ends.
        if (busy_.load()) event_.Set();
        waiting_ = true;
        bool moved = filled_.load() >= length || error_.load() != 0 || remaining_.load() == 0;
        if (!moved) moved = dataEvent_.Wait(kTakeSleepMs);
        waiting_ = false;
        if (!moved) link_->Sleep(kTakeSleepMs);
        if (++rounds > waitRounds) return false;
        avail = filled_.load();
    }
    BYTE* const end = ring_ + ringSize_;
    const uint32_t toEnd = uint32_t(end - readPos_);
    if (toEnd < length) {
        memcpy(destination, readPos_, toEnd);
        readPos_ = ring_;
        filled_.fetch_sub(toEnd);
        memcpy(destination + toEnd, readPos_, length - toEnd);
        readPos_ += length - toEnd;
        filled_.fetch_sub(length - toEnd);
    } else {
        memcpy(destination, readPos_, length);
        readPos_ += length;
        if (readPos_ == end) readPos_ = ring_;
        filled_.fetch_sub(length);
    }
    WakeReader();
    return true;
}

bool ScanDataPump::TakeLine(BYTE* destination, uint32_t bytesPerLine) { return Take(destination, bytesPerLine); }

bool ScanDataPump::AdvanceLineBuffers() {
    if (!TakeInto(lines_[linePos_], bytesPerLine_, kTakeRounds)) return false;
    linePos_ = (linePos_ + 1) % lineCount_;
    return true;
}

namespace {
// Every realignment repeats its pattern of source lines within this many bytes: colour pixels of
// 3 or 6 bytes, stagger pairs of 2, 4, 6 or 12.
constexpr size_t kPatternBytes = 48;
constexpr uint32_t kMaxSources = 6;

// Byte at of d from the line src[kind[at % kPatternBytes]], at the same place; bytes at a time.
void SelectBytes(BYTE* d, const BYTE* const* src, uint32_t sources, const uint8_t* kind, size_t bytes) {
    size_t at = 0;
#ifdef __SSE2__
    __m128i mask[kMaxSources][kPatternBytes / 16];
    for (uint32_t k = 0; k < sources; ++k)
        for (size_t v = 0; v < kPatternBytes / 16; ++v) {
            alignas(16) uint8_t m[16];
            for (size_t j = 0; j < 16; ++j) m[j] = kind[16 * v + j] == k ? 0xFF : 0;
            mask[k][v] = _mm_load_si128(reinterpret_cast<const __m128i*>(m));
        }
    for (; at + kPatternBytes <= bytes; at += kPatternBytes)
        for (size_t v = 0; v < kPatternBytes / 16; ++v) {
            const size_t o = at + 16 * v;
            __m128i acc = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src[0] + o)), mask[0][v]);
            for (uint32_t k = 1; k < sources; ++k)
                acc = _mm_or_si128(
                    acc, _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src[k] + o)), mask[k][v]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o), acc);
        }
#endif
    for (; at < bytes; ++at) d[at] = src[kind[at % kPatternBytes]][at];
}

// Colour pixels of samples of type T: red from the line red, green from mid, blue from blue, each
// sample at its own place in the line.
template <class T>
void InterleaveColours(BYTE* d, const BYTE* red, const BYTE* mid, const BYTE* blue, uint32_t pixels) {
    const BYTE* src[3] = {red, mid, blue};
    uint8_t kind[kPatternBytes];
    for (size_t j = 0; j < kPatternBytes; ++j) kind[j] = uint8_t(j / sizeof(T) % 3);
    SelectBytes(d, src, 3, kind, size_t(pixels) * 3 * sizeof(T));
}

// Pixels of S samples of type T: the even ones from the lines even[c], the odd ones from odd[c],
// each sample at its own place in the line.
template <class T, uint32_t S>
void InterleaveStagger(BYTE* d, const BYTE* const* even, const BYTE* const* odd, uint32_t pixels) {
    constexpr size_t kPixel = S * sizeof(T);
    const BYTE* src[2 * S];
    for (uint32_t c = 0; c < S; ++c) {
        src[c] = even[c];
        src[S + c] = odd[c];
    }
    uint8_t kind[kPatternBytes];
    for (size_t j = 0; j < kPatternBytes; ++j) kind[j] = uint8_t((j / kPixel & 1) * S + j / sizeof(T) % S);
    SelectBytes(d, src, 2 * S, kind, size_t(pixels) * kPixel);
}
}  // namespace

bool ScanDataPump::TakeColourLine(BYTE* destination, uint32_t bytesPerLine, uint32_t sampleBytes) {
    if (cis_ || colourDistance_ == 0 || lineCount_ == 0) return TakeLine(destination, bytesPerLine);
    if (lineCount_ <= 2 * colourDistance_ || bytesPerLine != bytesPerLine_) return false;
    const uint32_t bgr = bgrSequence_ ^ (backScan_ ? 1u : 0u);
    const uint32_t dc = colourDistance_;
    const BYTE* first = LineAt(0);
    const BYTE* mid = LineAt(dc);
    const BYTE* last = LineAt(2 * dc);
    const BYTE* red = bgr ? last : first;
    const BYTE* blue = bgr ? first : last;
    const uint32_t pixels = bytesPerLine / (3 * sampleBytes);
    if (sampleBytes == 2) InterleaveColours<uint16_t>(destination, red, mid, blue, pixels);
    else InterleaveColours<uint8_t>(destination, red, mid, blue, pixels);
    return AdvanceLineBuffers();
}

bool ScanDataPump::TakeStaggerLine(BYTE* destination, uint32_t bytesPerLine, uint32_t sampleBytes) {
    if (cis_ || lineCount_ == 0) return TakeLine(destination, bytesPerLine);
    const bool colour = sampleBytes == 1 ? bytesPerPixel_ > 2 : bytesPerPixel_ == 6;
    const uint32_t samples = colour ? 3 : 1;
    const uint32_t dc = colour ? colourDistance_ : 0;
    const uint32_t ds = staggerDistance_;
    if (lineCount_ <= 2 * dc + ds || bytesPerLine != bytesPerLine_) return false;
    const uint32_t bgr = bgrSequence_ ^ (backScan_ ? 1u : 0u);
    const uint32_t align = alignFirst_ ^ (backScan_ ? 1u : 0u);
    uint32_t source[3];
    if (colour) {
        source[0] = bgr ? 2 * dc : 0;  // red
        source[1] = dc;                // green
        source[2] = bgr ? 0 : 2 * dc;  // blue
    } else {
        source[0] = source[1] = source[2] = 0;
    }
    // Even pixels of colour c come from one line, odd pixels from the other.
    const BYTE* even[3];
    const BYTE* odd[3];
    for (uint32_t c = 0; c < samples; ++c) {
        const BYTE* own = LineAt(source[c]);
        const BYTE* partner = LineAt(source[c] + ds);
        even[c] = align == 0 ? own : partner;
        odd[c] = align == 0 ? partner : own;
    }
    const uint32_t pixels = bytesPerLine / (samples * sampleBytes);
    if (sampleBytes == 1) {
        if (colour) InterleaveStagger<uint8_t, 3>(destination, even, odd, pixels);
        else InterleaveStagger<uint8_t, 1>(destination, even, odd, pixels);
    } else {
        if (colour) InterleaveStagger<uint16_t, 3>(destination, even, odd, pixels);
        else InterleaveStagger<uint16_t, 1>(destination, even, odd, pixels);
    }
    return AdvanceLineBuffers();
}

bool ScanDataPump::TakeStaggerLine8(BYTE* destination, uint32_t bytesPerLine) {
    return TakeStaggerLine(destination, bytesPerLine, 1);
}

bool ScanDataPump::TakeStaggerLine16(BYTE* destination, uint32_t bytesPerLine) {
    return TakeStaggerLine(destination, bytesPerLine, 2);
}
