// The built-in module's path to the TL842: vendor register requests, device events and the
// descriptor through the still-image USB driver's control codes, bulk transfers announced by an
// 8-byte header, memory and table access, and the three register-write modes. Every driver call
// goes through the library's UsbDriverTable.
#pragma once
#include <windows.h>
#include <stdint.h>

#include <atomic>

#include "ScanDataPump.h"
#include "UsbDriverTable.h"

namespace usbscan {
constexpr DWORD kIoctlWriteRegisters = 0x80002010;
constexpr DWORD kIoctlReadRegisters = 0x8000200C;
constexpr DWORD kIoctlWaitOnDeviceEvent = 0x80002008;
constexpr DWORD kIoctlGetDescriptor = 0x80002018;

constexpr uint8_t kSelBulkHeader = 0x82;
constexpr uint8_t kSelRegisters = 0x83;
constexpr uint8_t kSelRegisterValue = 0x84;
constexpr uint8_t kSelGeneralInput = 0x8A;
constexpr uint8_t kSelChipSetup = 0x8C;
constexpr uint8_t kSelStatus = 0x8E;

constexpr uint32_t kStatusInterface = 0x00;
constexpr uint32_t kStatusMemory = 0x18;
constexpr uint32_t kStatusAcknowledge = 0x20;
constexpr uint32_t kSetupEventRelease = 0x19;

constexpr uint32_t kBulkPiece = 61440;  // a multiple of both packet sizes
constexpr uint32_t kFullSpeedPiece = 512;
constexpr DWORD kRequestTimeoutMs = 300000;
// A read of scan data whose next 61440 bytes take longer than this has met a device that stopped
// (or trickles): a scan never waits that long for them (the longest wait, the feed to a window at
// the bottom of the glass, takes some six seconds).
constexpr DWORD kDataStallMs = 30000;
constexpr DWORD kDeviceEventWaitMs = 32;
constexpr DWORD kMemoryWaitLimitMs = 5000;

#pragma pack(push, 1)
struct RequestBlock {
    uint32_t value;   // selector
    uint32_t length;
    const void* data;  // write requests; 0 for reads
    uint32_t index;
};
struct BulkHeader {
    uint8_t direction;  // 0 from the chip, 1 to the chip
    uint8_t zero1;
    uint8_t kind;       // 0x82; 0 for table writes
    uint8_t zero3;
    uint32_t length;
};
struct DeviceDescriptor {
    uint16_t vendorId;
    uint16_t productId;
    uint16_t release;
    uint16_t languageId;
};
#pragma pack(pop)
static_assert(sizeof(RequestBlock) == 16, "request block is 16 bytes");
static_assert(sizeof(BulkHeader) == 8, "bulk header is 8 bytes");
static_assert(sizeof(DeviceDescriptor) == 8, "descriptor is 8 bytes");
}  // namespace usbscan

class UsbScanPort : public BulkLink {
public:
    enum Mode : uint32_t { kImmediate = 1, kShadow = 2, kBatch = 4 };

    // table: the driver functions; null takes the library's table when the device is identified.
    explicit UsbScanPort(const UsbDriverTable* table = nullptr);
    ~UsbScanPort() override;
    UsbScanPort(const UsbScanPort&) = delete;
    UsbScanPort& operator=(const UsbScanPort&) = delete;

    // Request level: nonzero on success.
    bool WriteRequest(uint8_t selector, uint32_t length, const void* data);
    bool WriteRequestAt(uint8_t selector, uint32_t index, uint32_t length, const void* data);
    bool ReadRequest(uint8_t selector, uint32_t length, void* buffer);
    bool ReadRequestAt(uint8_t selector, uint32_t index, uint32_t length, void* buffer);
    bool Identify(HANDLE device);
    bool ReadDescriptor(usbscan::DeviceDescriptor* descriptor);
    bool WaitDeviceEvent(BYTE* buffer, DWORD length);
    bool ReadGeneralInput(BYTE* value);

    // Registers.
    bool WriteRegister(uint8_t reg, uint8_t value);
    bool WriteRegisterNow(uint8_t reg, uint8_t value);
    bool WriteRegister16(uint8_t reg, uint16_t value);
    bool WriteRegister24(uint8_t reg, uint32_t value);
    bool WriteRegisterPairs(const BYTE* pairs, uint32_t bytes);
    bool ReadRegister(uint8_t reg, BYTE* value);
    bool ReadRegister24(uint8_t reg, uint32_t* value) override;
    bool SetRegisterMode(Mode mode);
    bool Flush();
    bool WriteChipSetup(uint32_t index, uint8_t value);
    bool SelectRegister(uint8_t reg);
    uint8_t Copy(uint8_t reg) const { return regs_[reg]; }
    uint8_t AfeCopy(uint8_t reg) const { return afe_[reg & 63]; }
    void SetAfeCopy(uint8_t reg, uint16_t value) { afe_[reg & 63] = value; }
    uint16_t AfeCopy16(uint8_t reg) const { return afe_[reg & 63]; }
    Mode RegisterMode() const { return mode_; }

    // Bulk data.
    bool ReadData(void* buffer, uint32_t length) override;
    bool ReadDataPadded(void* buffer, uint32_t length, uint32_t spare) override;
    bool ReadMemory(uint16_t address, void* buffer, uint32_t length);
    bool WriteMemory(uint16_t address, const void* data, uint32_t length);
    bool ReadTable(uint16_t address, void* buffer, uint32_t length);
    bool WriteTable(uint16_t address, const void* data, uint32_t length);

    // Clock of the driver table (the simulator's when it is attached).
    uint32_t TickCount() override;
    void Sleep(uint32_t ms) override;
    void AbortBulk() override { abortBulk_ = true; }
    void ResumeBulk() override { abortBulk_ = false; }

    HANDLE Device() const { return device_; }
    uint32_t InterfaceKind() const { return interfaceKind_; }
    uint32_t PacketSize() const { return packetSize_; }
    uint16_t Release() const { return release_; }
    bool WriteVerification() const { return (flags_ & 1) != 0; }
    uint32_t AnnouncedRemainder() const { return announced_; }
    const UsbDriverTable* Table() const { return table_; }

private:
    // The event of one request: one of a few kept for the port (the controller's thread and the
    // reader thread each take a free one), or a fresh one when all are in use.
    struct RequestEvent {
        HANDLE handle = nullptr;
        int slot = -1;
    };
    static constexpr int kEventSlots = 4;
    RequestEvent TakeEvent();
    // pended: the request went pending (its event was signalled); held: the driver keeps it.
    void GiveEvent(const RequestEvent& ev, bool pended, bool held);
    bool EnsureTable();
    bool Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);
    // Waits up to ms for the event, on the driver's clock.
    bool Pause(HANDLE event, DWORD ms);
    // withdrawn: the request was cancelled (time-out or abort); held: even that did not complete.
    bool Complete(HANDLE event, OVERLAPPED* ov, DWORD* transferred, DWORD timeoutMs, bool abortable,
                  bool* withdrawn, bool* held);
    bool SendWrite(uint8_t selector, uint32_t index, uint32_t length, const void* data, bool verify);
    // withdrawn: the request timed out or was aborted; the transfer cannot go on.
    bool BulkReadOnce(void* buffer, DWORD size, DWORD* got, DWORD timeoutMs, bool* withdrawn);
    bool BulkWriteOnce(const void* data, DWORD size);
    bool BulkWrite(const void* data, uint32_t length, uint8_t kind);
    bool Announce(uint32_t length);
    // timeoutMs: the time each 61440 bytes may take to come; spare: bytes past length in buffer
    // that a padded read may fill (else the pad goes through the bounce buffer).
    bool BulkRead(void* buffer, uint32_t length, DWORD timeoutMs, uint32_t spare = 0);
    uint32_t PadFor(uint32_t total) const;
    bool WaitMemoryIdle();

    const UsbDriverTable* table_;
    uint16_t release_ = 0;
    uint16_t flags_ = 0;
    HANDLE device_ = INVALID_HANDLE_VALUE;
    HANDLE controlEvent_ = nullptr;
    HANDLE bulkEvent_ = nullptr;
    HANDLE deviceEventEvent_ = nullptr;
    uint32_t bulkPad_ = 0;
    uint32_t packetSize_ = 64;
    uint32_t announced_ = 0;
    uint32_t interfaceKind_ = 1;
    DWORD eventReturned_ = 0;
    DWORD eventWaitResult_ = 0;
    uint8_t regs_[256] = {};
    uint8_t pending_[512] = {};
    uint16_t afe_[64] = {};
    uint8_t lastInput_ = 0;
    Mode mode_ = kImmediate;
    uint32_t batchCount_ = 0;
    BYTE* bounce_ = nullptr;
    std::atomic<bool> abortBulk_{false};
    HANDLE events_[kEventSlots] = {};
    std::atomic<bool> eventBusy_[kEventSlots] = {};
};
