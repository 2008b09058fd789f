// The TL842-class controller: 256 registers with their side effects and read-only status, the
// RV8199 front end behind registers 0x3A/0x3B/0x51, setup and status bytes, sparse chip memory and
// gamma tables, the two lamps with the lamp-off timer, the motor, and the scan engine behind the
// trigger register.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Lamp.h"
#include "Motor.h"
#include "Optics.h"
#include "ScanEngine.h"
#include "Scenario.h"
#include "Scene.h"
#include "SimClock.h"
#include "Trace.h"

namespace usbsim {

constexpr uint32_t kSystemBlockAddress = 4064;
constexpr uint8_t kGpiIdle = 0x7E;

class Tl842Chip {
public:
    Tl842Chip(SimClock& clock, Trace& trace) : clock_(clock), trace_(trace) {}
    bool Configure(const ScenarioConfig& cfg, std::string& error);  // optics and scene
    void SetFaults(const Faults& f);
    void SetPaced(bool paced) { cfg_.paced = paced; }
    void PowerUp();  // registers, memory, lamps and carriage as after a power cycle

    // Register pairs of one request: all values first, then the side effects in written order.
    void WritePairs(const uint8_t* pairs, size_t count, uint32_t tid);
    uint8_t ReadRegister(uint8_t reg);
    uint8_t Raw(uint8_t reg) const { return reg_[reg]; }
    void WriteSetup(uint32_t index, uint8_t value);
    uint8_t ReadStatus(uint32_t index, bool fullSpeed);
    uint8_t Gpi() const { return gpi_; }
    void SetButtons(uint8_t pressedCode) { gpi_ = uint8_t(kGpiIdle & ~pressedCode); }
    uint16_t Afe(int reg) const { return afe_[reg & 63]; }
    bool Powered() const { return powered_; }
    void NoteMemoryWrite() { memBusyReads_ = 2; }
    // A memory or table upload announced: the motor tables must not change under a moving carriage.
    void NoteUpload(int space, uint32_t address, uint32_t tid);
    // The device is let go (its last handle closed): a carriage left moving under power is flagged.
    void NoteRelease(uint32_t tid);
    void SetAcknowledge(bool on) { ack_ = on; }

    // Memory (space 0) and tables (space 1), keyed by start address.
    void Store(int space, uint32_t address, std::vector<uint8_t> data);
    void Append(int space, uint32_t address, const uint8_t* data, size_t n);
    // n bytes of the region at address; bytes beyond it (or with no region) are the fill byte.
    void Load(int space, uint32_t address, uint8_t* out, size_t n) const { LoadAt(space, address, 0, out, n); }
    // The same from byte offset within the region.
    void LoadAt(int space, uint32_t address, uint64_t offset, uint8_t* out, size_t n) const;
    const std::vector<uint8_t>* Region(int space, uint32_t address) const;

    // The image stream of the running scan.
    bool StreamActive() const { return engine_.Active(); }
    size_t ReadStream(uint8_t* dst, size_t n);
    // Paced on the real clock: milliseconds until the next n bytes of the stream are captured.
    double StreamReadyInMs(size_t n);
    uint64_t StreamRemaining() const { return engine_.Active() ? engine_.Remaining() : 0; }
    uint64_t StreamDelivered() const { return engine_.Active() ? engine_.Delivered() : 0; }
    ScanEngine& Engine() { return engine_; }
    Motor& CarriageMotor() { return motor_; }
    Lamp& LampAt(int i) { return lamps_[i & 1]; }
    bool LampActuallyOn();
    uint32_t Triggers() const { return triggers_; }
    uint32_t TriggerTid() const { return triggerTid_; }
    const ScenarioConfig& Config() const { return cfg_; }

    // The state that outlives a process when the scenario names a state file: memory and tables,
    // registers, front end, power and carriage. A missing or broken file loads nothing.
    bool SaveState(const std::string& path);
    bool LoadState(const std::string& path, std::string& error);

    // Decodes the scan programme of the registers (public for tests).
    ScanParams DecodeScan(std::string* warning = nullptr);

private:
    void SideEffect(uint8_t reg, uint8_t value, uint32_t tid);
    void Trigger(uint32_t tid);
    void StartScan(uint32_t tid);
    void StartMove(uint32_t tid);
    void EndStream();
    void UpdateLamps();
    double PixelPeriodS() const;
    int StepType(uint8_t reg) const;
    uint32_t MotorTableAddress(int table) const;
    uint16_t TableWord(int table, int index, bool* ok) const;
    uint32_t Reg16(int r) const { return uint32_t(reg_[r]) << 8 | reg_[r + 1]; }
    uint32_t Reg24(int r) const { return uint32_t(reg_[r]) << 16 | uint32_t(reg_[r + 1]) << 8 | reg_[r + 2]; }
    uint64_t AvailableBytes();

    SimClock& clock_;
    Trace& trace_;
    ScenarioConfig cfg_;
    Optics optics_;
    Scene scene_;
    ScanEngine engine_;
    Motor motor_;
    Lamp lamps_[2];
    uint8_t reg_[256] = {};
    uint16_t afe_[64] = {};
    uint8_t setup_[256] = {};
    bool powered_ = false, ack_ = true, noAck_ = false;
    int memBusyReads_ = 0;
    uint8_t gpi_ = kGpiIdle;
    std::map<uint32_t, std::vector<uint8_t>> mem_[2];
    double lampTimerStartMs_ = 0;
    bool lampExpired_ = false;
    uint32_t triggers_ = 0, triggerTid_ = 0;
    bool autoHomePending_ = false;
    bool commandedMove_ = false;  // the carriage's last motion is a move the library triggered
    double captureStartMs_ = 0, lineMs_ = 0;
    std::vector<uint8_t> gammaLut_[3];
    uint64_t noiseSeed_ = 1;
};

}  // namespace usbsim
