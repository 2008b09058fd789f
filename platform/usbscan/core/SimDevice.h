// The whole simulated machine behind one lock: scenario, chip, transport, handles and clock. The
// DLL's exported functions are thin wrappers over this class; the native tests drive it directly.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Scenario.h"
#include "SimClock.h"
#include "SimTypes.h"
#include "Tl842Chip.h"
#include "Trace.h"
#include "UsbScanModel.h"

namespace usbsim {

class SimDevice {
public:
    SimDevice();
    // Loads a scenario (path or "default") and power-cycles the machine.
    bool Load(const std::string& pathOrDefault, std::string& error);
    bool LoadConfig(const ScenarioConfig& cfg, std::string& error);
    void Reset(bool powerCycle);
    bool SetFault(const std::string& setting, std::string& error);
    bool Attached();

    // Device names are "\\.\UsbScan<n>". Returns a handle id, or 0 with a Win32 error number.
    uint64_t Open(const char* name, uint32_t& error);
    bool Close(uint64_t handle);
    bool IsHandle(uint64_t handle) const;
    void Cancel(uint64_t handle);

    IoResult Ioctl(uint32_t tid, uint64_t handle, uint32_t code, const uint8_t* rawIn, uint32_t inSize,
                   const VendorRequest* rq, uint8_t* out, uint32_t outSize, uint64_t token);
    IoResult Read(uint32_t tid, uint64_t handle, uint8_t* buf, uint32_t size, uint64_t token);
    IoResult Write(uint32_t tid, uint64_t handle, const uint8_t* buf, uint32_t size);
    void SetCompletion(UsbScanModel::Completion c);

    void PressButton(uint8_t code);
    uint8_t GetRegister(uint8_t reg);
    uint16_t GetAfe(uint8_t reg);
    // space 0 memory, 1 tables; returns the bytes copied (the region's length, at most len).
    size_t ReadMemory(int space, uint32_t address, uint8_t* buf, size_t len);
    void WriteMemory(int space, uint32_t address, const uint8_t* buf, size_t len);
    std::string StateJson();
    bool SetTracePath(const std::string& path);
    std::string TracePath();

    SimClock& Clock() { return clock_; }
    Trace& GetTrace() { return trace_; }
    Tl842Chip& Chip() { return chip_; }
    const ScenarioConfig& Config() const { return cfg_; }
    int WarningCount();
    bool Pending() const { return cfg_.pending; }
    bool Paced() const { return cfg_.paced; }

private:
    // The cable is pulled: the device is no longer listed or opened, every request of its handles
    // fails and what they have pending completes with the error.
    void Unplug();
    // Plugged in again once the scenario's time has passed: a power-up as after a power cycle.
    // Handles from before stay dead.
    void CheckReplug();
    void Replug();

    mutable std::recursive_mutex mu_;
    ScenarioConfig cfg_;
    SimClock clock_;
    Trace trace_;
    Tl842Chip chip_;
    UsbScanModel usb_;
    struct HandleInfo {
        bool foreign;
    };
    std::map<uint64_t, HandleInfo> handles_;
    uint64_t nextHandle_ = 1;
    uint64_t firstLiveHandle_ = 1;  // handles below it were opened before an unplug
    double replugAtMs_ = -1;
};

}  // namespace usbsim
