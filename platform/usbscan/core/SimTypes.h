// Numbers shared by the simulator's parts: driver control codes, vendor selectors, the Win32 error
// numbers the simulated driver answers with, and the result of one driver request.
#pragma once
#include <cstdint>

namespace usbsim {

constexpr uint32_t kIoctlWaitEvent = 0x80002008;
constexpr uint32_t kIoctlReadRegisters = 0x8000200C;
constexpr uint32_t kIoctlWriteRegisters = 0x80002010;
constexpr uint32_t kIoctlGetDescriptor = 0x80002018;

constexpr uint32_t kSelBulkHeader = 0x82;
constexpr uint32_t kSelRegister = 0x83;
constexpr uint32_t kSelValue = 0x84;
constexpr uint32_t kSelGpi = 0x8A;
constexpr uint32_t kSelSetup = 0x8C;
constexpr uint32_t kSelStatus = 0x8E;

// Win32 error numbers (the DLL hands them to SetLastError; the core only passes them along).
constexpr uint32_t kErrNone = 0;
constexpr uint32_t kErrFileNotFound = 2;
constexpr uint32_t kErrInvalidHandle = 6;
constexpr uint32_t kErrGenFailure = 31;
constexpr uint32_t kErrNotSupported = 50;
constexpr uint32_t kErrInvalidParameter = 87;
constexpr uint32_t kErrOperationAborted = 995;
constexpr uint32_t kErrIoPending = 997;
constexpr uint32_t kErrDeviceNotConnected = 1167;

enum class IoStatus { Ok, Pending, Error };

struct IoResult {
    IoStatus status = IoStatus::Ok;
    uint32_t bytes = 0;
    uint32_t error = kErrNone;
    static IoResult Done(uint32_t n) { return {IoStatus::Ok, n, kErrNone}; }
    static IoResult Fail(uint32_t e) { return {IoStatus::Error, 0, e}; }
    static IoResult Pend() { return {IoStatus::Pending, 0, kErrIoPending}; }
};

// One vendor request as the driver's 16-byte request block describes it.
struct VendorRequest {
    uint32_t selector = 0;
    uint32_t length = 0;
    const uint8_t* data = nullptr;  // write requests
    uint32_t index = 0;
};

}  // namespace usbsim
