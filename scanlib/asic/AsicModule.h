// The interface through which the controller reaches the scanner's controller chip: 56
// operations in a fixed slot order. Results are bytes, nonzero for success (or yes), except
// ReadScanData (nonzero = failure) and the value-returning queries.
#pragma once
#include <stdint.h>

#include "AsicRecords.h"
#include "ScanBlock.h"

// Module codes answered by GetLastCode.
constexpr uint32_t kAsicCodeOk = 0;
// The failure codes all have the top bit set, so they can't collide with kAsicCodeOk and turn
// negative if stored in a signed 32-bit variable.
constexpr uint32_t kAsicCodeOpenFailed = 0x80000001u;
constexpr uint32_t kAsicCodeMotorStatus = 0x80000002u;
constexpr uint32_t kAsicCodeHomeSensor = 0x80000003u;
constexpr uint32_t kAsicCodeButton = 0x80000004u;
constexpr uint32_t kAsicCodeLampState = 0x80000005u;

// The order of declaration fixes each operation's place in the virtual table, so inserting,
// removing or reordering one shifts those after it and breaks callers built against the old order.
// The reserved entries hold their places for that reason.
class AsicModule {
public:
    // Declared ahead of the operations, so its own table entries come first and the slot numbers
    // count from IsLampReady.
    virtual ~AsicModule() = default;
    virtual uint8_t IsLampReady() = 0;                                        // 0
    virtual uint8_t Open() = 0;                                               // 1
    virtual uint8_t Close() = 0;                                              // 2
    virtual uint8_t GetIdentity(uint8_t* size, AsicIdentity* identity) = 0;   // 3
    // The packed AsicConfigure is 20 bytes with 32-bit pointers but 28 with 64-bit ones, since it
    // holds two pointers. Take the size from sizeof, not from a fixed number.
    virtual uint8_t Configure(uint8_t* size, const AsicConfigure* config) = 0;  // 4
    virtual uint8_t HasAccessory(uint8_t type) = 0;                           // 5
    virtual uint16_t GetButtonCode() = 0;                                     // 6
    virtual uint16_t GetButtonBits() = 0;                                     // 7
    virtual uint8_t GetLampState(uint8_t lamp) = 0;                           // 8
    virtual uint8_t IsMotorBusy(uint8_t motor) = 0;                           // 9
    virtual uint8_t Reserved10() = 0;                                         // 10
    virtual uint8_t Reserved11() = 0;                                         // 11
    virtual uint8_t IsAtHome(uint8_t motor) = 0;                              // 12
    virtual uint8_t CheckPaperFeed() = 0;                                     // 13
    virtual uint16_t GetCarriagePosition() = 0;                               // 14
    virtual uint8_t SetScanTimer(uint16_t seconds) = 0;                       // 15
    // Units differ between the timer calls: minutes here, seconds for SetScanTimer and
    // milliseconds for SetWaitTime.
    virtual uint8_t SetLampTimer(uint16_t minutes) = 0;                       // 16
    virtual uint8_t SetLampPwm(uint8_t code) = 0;                             // 17
    // The [3] in this and the next two declarations is only a hint, because an array parameter is
    // a plain pointer in C++. The compiler won't reject a shorter array, so the caller must supply
    // three elements.
    virtual uint8_t SetAfeClamp(const uint8_t codes[3]) = 0;                  // 18
    virtual uint8_t SetAfeOffset(const uint16_t codes[3]) = 0;                // 19
    virtual uint8_t SetAfeGain(const uint8_t codes[3]) = 0;                   // 20
    virtual uint8_t Reserved21(uint32_t value) = 0;                           // 21
    virtual uint8_t SetBulbState(uint8_t type, uint8_t on) = 0;               // 22
    virtual uint8_t SetLamp(uint8_t lamp, uint8_t on) = 0;                    // 23
    virtual uint8_t EnableMotor(uint8_t motor, uint8_t on) = 0;               // 24
    virtual uint8_t SetHomingMode(uint8_t motor, uint8_t on) = 0;             // 25
    virtual uint8_t SetMotionMode(uint8_t motor, uint8_t mode) = 0;           // 26
    virtual uint8_t MoveAtSpeed(float periodMs) = 0;                          // 27
    // The step count is signed, unlike AsicDevice::SetFeedLength, which takes an unsigned count
    // and has direction set by a separate call.
    virtual uint8_t MoveSteps(float periodMs, int32_t steps) = 0;             // 28
    virtual uint8_t MoveWithProfile(int32_t steps, const MotionProfile* profile) = 0;    // 29
    virtual uint8_t MoveWithProfileEx(int32_t steps, const MotionProfile* profile) = 0;  // 30
    // No length is passed, so the buffer must hold the full 512 bytes, which is also the initial
    // systemBlockLength_ of AsicDevice.
    virtual uint8_t ReadSystemBlock(uint8_t* block512) = 0;                   // 31
    virtual uint8_t WriteSystemBlock(const uint8_t* block512) = 0;            // 32
    // The count is a byte, so one call covers at most 255 words, and the array needs two bytes for
    // each word asked for.
    virtual uint8_t ReadNvramWords(uint8_t word, uint8_t count, uint16_t* words) = 0;         // 33
    virtual uint8_t WriteNvramWords(uint8_t word, uint8_t count, const uint16_t* words) = 0;  // 34
    // The three tables follow one another in a single block of 196608 entries, 393216 bytes in
    // all. The high bytes of one 65536-entry table are the input that gamma842::Convert expects.
    virtual uint8_t SetGammaTables(const uint16_t* tables) = 0;               // 35: 3 x 65536 entries
    virtual uint8_t SetShadingData(uint16_t pixels, const uint16_t* darkRows, const float* gainRows) = 0;  // 36
    virtual uint8_t SetScanParameters(uint8_t* size, const ScanBlock* block) = 0;  // 37
    // The sense is reversed against the other byte results: a caller that tests for nonzero as
    // success would take a failed read for good data and discard a good one.
    virtual uint8_t ReadScanData(uint16_t lines, uint8_t* buffer, uint32_t unused) = 0;  // 38: nonzero = failure
    virtual uint8_t EndScan() = 0;                                            // 39
    virtual uint8_t SetController(void* controller) = 0;                      // 40
    virtual uint8_t LockNvram(uint8_t flag) = 0;                              // 41
    virtual uint8_t SetIdleMode(uint8_t flag) = 0;                            // 42
    virtual uint8_t SetScanActive(uint8_t flag) = 0;                          // 43
    virtual uint8_t GetInstantWarmup(uint8_t* state) = 0;                     // 44
    virtual uint8_t SetInstantWarmup(uint8_t flag) = 0;                       // 45
    virtual uint8_t PrepareOpen() = 0;                                        // 46
    virtual uint8_t Reserved47(uint32_t a, uint32_t b) = 0;                   // 47
    virtual uint8_t Reserved48(uint32_t a, uint32_t b) = 0;                   // 48
    virtual uint8_t Reserved49(uint32_t a) = 0;                               // 49
    virtual uint8_t QueryScanStatus(uint8_t* first, uint8_t* second) = 0;     // 50
    virtual uint8_t Reserved51(uint32_t a) = 0;                               // 51
    virtual uint8_t Reserved52() = 0;                                         // 52
    virtual uint8_t Reserved53() = 0;                                         // 53
    // Returns a full 32-bit code rather than a success byte; compare it with the kAsicCode
    // constants, where zero is the good case.
    virtual uint32_t GetLastCode() = 0;                                       // 54
    // The value is process-wide, so setting it through one module changes the wait time for others
    // in the same process.
    virtual uint8_t SetWaitTime(uint32_t ms) = 0;                             // 55
};

// The pair of plain functions that make and destroy a module (the built-in Tl842Module here).
AsicModule* CreateAsicModule();
// Release a module through this function rather than with a plain delete, so that it is freed by
// the same side that allocated it.
void DeleteAsicModule(AsicModule* module);

// Process-wide reader wait time in milliseconds (5000 at load), set by SetWaitTime.
uint32_t GetReaderWaitTime();
