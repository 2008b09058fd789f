// Ring buffer and reader thread of a scan: the reader drains the chip's bulk pipe into the ring in
// pieces of 24 lines; the controller's thread takes whole lines out, realigning the colour rows
// (and the stagger rows) of a CCD sensor through a small ring of line buffers.
// Window-free: the bulk path, the clock and the withdrawal of a pending read come through BulkLink.
#pragma once
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "winshim.h"

// What the pump needs of the transport.
class BulkLink {
public:
    virtual ~BulkLink() = default;
    // Bulk read of len bytes of scan data (select, announce, transfer); false on failure.
    virtual bool ReadData(void* buffer, uint32_t len) = 0;
    // The same, where the buffer has spare bytes past len that the transfer's pad may fill.
    virtual bool ReadDataPadded(void* buffer, uint32_t len, uint32_t spare) {
        (void)spare;
        return ReadData(buffer, len);
    }
    virtual bool ReadRegister24(uint8_t reg, uint32_t* value) = 0;
    virtual void Sleep(uint32_t ms) = 0;
    virtual uint32_t TickCount() = 0;
    // Ends a bulk read that is waiting in the driver (the waiting call fails promptly); cleared by
    // ResumeBulk before the next scan.
    virtual void AbortBulk() {}
    virtual void ResumeBulk() {}
};

// Auto-reset event inside the process (a wait that returns true takes the signal, so that no reset
// follows it): a Win32 event on Windows.
class PumpEvent {
public:
    PumpEvent();
    ~PumpEvent();
    PumpEvent(const PumpEvent&) = delete;
    PumpEvent& operator=(const PumpEvent&) = delete;
    void Set();
    void Reset();
    // True when signalled within ms; the signal is then cleared.
    bool Wait(uint32_t ms);

private:
#ifdef _WIN32
    HANDLE event_ = nullptr;
#else
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
#endif
};

class ScanDataPump {
public:
    static constexpr uint32_t kLinesPerPiece = 24;
    static constexpr uint32_t kTakeRounds = 50000;  // rounds of 10 ms a consumer waits for data
    static constexpr uint32_t kTakeSleepMs = 10;
    // An idle reader's wait: a take that frees room for a piece, and a stop, end it at once.
    static constexpr uint32_t kIdleWaitMs = 50;
    // How long a reader whose pending read was withdrawn may take to end (the port waits up to
    // ten seconds for a cancelled request to complete).
    static constexpr uint32_t kAbortWaitMs = 15000;

    explicit ScanDataPump(BulkLink* link) : link_(link) {}
    ~ScanDataPump();
    ScanDataPump(const ScanDataPump&) = delete;
    ScanDataPump& operator=(const ScanDataPump&) = delete;

    // Ring of K x 3000 bytes, K by the hardware dpi (5500 at 600 ... 44000 at 4800).
    static uint32_t RingBytesFor(uint32_t hardwareDpi);
    bool AllocateRing(uint32_t hardwareDpi);
    // Test seam: a ring of any size.
    bool AllocateRingBytes(uint32_t bytes, uint32_t pieceBytes);
    void FreeRing();
    bool HasRing() const { return ring_ != nullptr; }
    uint32_t RingSize() const { return ringSize_; }

    // Realignment of the next scan (0 line buffers: none). Values as the scan setup stores them.
    bool SetLineBuffers(uint32_t count, uint32_t bytesPerLine);
    void SetRealignment(uint32_t colourDistance, uint32_t bgrSequence, uint32_t staggerDistance,
                        uint32_t staggerAlignFirst, uint32_t bytesPerPixel);
    void SetSensorFlags(bool cis, bool backScan) {
        cis_ = cis;
        backScan_ = backScan;
    }
    uint32_t LineBufferCount() const { return lineCount_; }
    void FreeLineBuffers();

    // Starts a scan of (lines + line buffers) x bytesPerLine bytes; threaded runs the reader.
    bool StartReader(uint32_t bytesPerLine, uint32_t lines, bool threaded);
    // Clears the run flag, waits for the reader up to waitMs, then withdraws a pending read and
    // waits for it to end: when this returns, nothing touches the ring or the line buffers (a
    // reader that still does not end is let go with them, and the next scan gets new ones).
    // Returns false when the reader had not ended within waitMs.
    bool StopReader(uint32_t waitMs);
    bool ReaderRunning() const;
    // While the library is being unloaded (its entry point holds the loader lock, which a thread
    // needs to end), StopReader never joins: it stops the reader, withdraws a pending read, waits
    // a bounded number of rounds for the reader to leave its loop and lets the thread go. Memory
    // a reader that did not answer may still write is then kept, not freed.
    static void SetUnloading(bool unloading);

    // Not threaded: the whole request straight into the ring (refused when larger than the ring).
    bool FillDirect(uint32_t bytes);

    bool Take(void* destination, uint32_t length);
    bool TakeLine(BYTE* destination, uint32_t bytesPerLine);
    bool TakeColourLine(BYTE* destination, uint32_t bytesPerLine, uint32_t sampleBytes);
    bool TakeColourLine8(BYTE* destination, uint32_t bytesPerLine) { return TakeColourLine(destination, bytesPerLine, 1); }
    bool TakeColourLine16(BYTE* destination, uint32_t bytesPerLine) { return TakeColourLine(destination, bytesPerLine, 2); }
    bool TakeStaggerLine8(BYTE* destination, uint32_t bytesPerLine);
    bool TakeStaggerLine16(BYTE* destination, uint32_t bytesPerLine);

    int ErrorStatus() const { return error_.load(); }
    uint32_t Filled() const { return filled_.load(); }
    uint64_t Remaining() const { return remaining_.load(); }
    uint32_t PieceSize() const { return pieceSize_; }
    uint32_t ReadTimeMs() const { return readTimeMs_.load(); }
    bool Threaded() const { return threaded_; }

    // The reader thread's loop (public for the thread's entry function).
    void RunReader();

private:
    bool CreateReader();
    // Waits up to ms for the reader to end; true when it has.
    bool WaitReader(uint32_t ms);
    void JoinReader();
    void ReleaseReader();  // lets the thread go without waiting for it
    // Lets a reader that does not answer go, leaving it the ring and the line buffers it may still
    // write into (never freed).
    void AbandonReader();
    bool StopReaderUnloading();
    bool TakeInto(BYTE* destination, uint32_t length, uint32_t waitRounds);
    bool AdvanceLineBuffers();
    const BYTE* LineAt(uint32_t k) const { return lines_[(linePos_ + k) % lineCount_]; }
    bool TakeStaggerLine(BYTE* destination, uint32_t bytesPerLine, uint32_t sampleBytes);
    // A read of len bytes at the write position at: the free bytes past them before the ring's
    // end may take the transfer's pad.
    bool ReadIntoRing(BYTE* at, uint32_t len);
    // After a piece, an error or the end: wakes a consumer that waits for data.
    void WakeConsumer() {
        if (waiting_.load()) dataEvent_.Set();
    }
    // After a take: wakes a reader that waits for room once there is room for a piece (once for
    // each of its waits; a reader with nothing left to fetch waits for the stop).
    void WakeReader() {
        if (busy_.load() && remaining_.load() != 0 && ringSize_ - filled_.load() >= pieceSize_ && busy_.exchange(false))
            event_.Set();
    }

    BulkLink* link_;
    HGLOBAL ringHandle_ = nullptr;
    BYTE* ring_ = nullptr;
    uint32_t ringSize_ = 0;
    BYTE* writePos_ = nullptr;  // the reader's
    BYTE* readPos_ = nullptr;   // the consumer's
    std::atomic<uint32_t> filled_{0};
    std::atomic<uint64_t> remaining_{0};
    uint32_t pieceSize_ = 0;
    std::atomic<bool> run_{false};
    std::atomic<int> error_{0};
    std::atomic<bool> busy_{false};  // the reader waits for room, or for the stop
    std::atomic<bool> active_{false};
    std::atomic<uint32_t> readTimeMs_{0};
    std::atomic<bool> readerLeft_{true};  // the reader has left its loop
    std::atomic<bool> waiting_{false};    // the consumer waits for data
    bool abandoned_ = false;              // a reader that did not answer may still use the buffers
    static std::atomic<bool> unloading_;
    PumpEvent event_;      // wakes an idling reader
    PumpEvent dataEvent_;  // wakes a consumer waiting for data
#ifdef _WIN32
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
#else
    std::thread thread_;
    std::mutex doneMutex_;
    std::condition_variable doneCv_;
    bool done_ = true;
#endif
    bool threaded_ = true;
    uint32_t bytesPerLine_ = 0;

    BYTE* lineBlock_ = nullptr;
    BYTE** lines_ = nullptr;
    uint32_t lineCount_ = 0;
    uint32_t linePos_ = 0;
    uint32_t colourDistance_ = 0, bgrSequence_ = 0, staggerDistance_ = 0, alignFirst_ = 0;
    uint32_t bytesPerPixel_ = 3;
    bool cis_ = false;
    bool backScan_ = false;
};
