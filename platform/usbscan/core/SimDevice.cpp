/*
 * Applies scenarios and faults to the simulated scanner and passes requests on to it. A control
 * request, read or write first lets a due replug happen, then fails on an unknown handle or a
 * pulled cable, and only then reaches the transport. Another maker's device shares the handle
 * table but is answered here. The lock is recursive because locked methods call each other;
 * Unplug, CheckReplug and Replug take no lock and need the caller to hold it.
 */
#include "SimDevice.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace usbsim {

// Starts with the default scenario, so the device is set up before any Load. clock_ and trace_
// must stay declared before chip_ and usb_, which are built from them.
SimDevice::SimDevice() : chip_(clock_, trace_), usb_(chip_, clock_, trace_) {
    std::string err;
    LoadConfig(ScenarioConfig{}, err);
}

bool SimDevice::Load(const std::string& pathOrDefault, std::string& error) {
    ScenarioConfig cfg;
    if (!LoadScenario(pathOrDefault, cfg, error)) return false;
    return LoadConfig(cfg, error);
}

bool SimDevice::LoadConfig(const ScenarioConfig& cfg, std::string& error) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    ScenarioConfig old = cfg_;
    cfg_ = cfg;
    // The chip comes first because this step can fail: the clock, transport and trace are still
    // unchanged, and the old scenario is put back. The second error is dropped so that the caller
    // gets the first.
    if (!chip_.Configure(cfg_, error)) {
        cfg_ = old;
        std::string ignored;
        chip_.Configure(cfg_, ignored);
        return false;
    }
    clock_.SetVirtual(cfg_.warp);
    usb_.Configure(cfg_);
    usb_.SetFaults(cfg_.faults);
    if (!cfg_.trace.empty() && cfg_.trace != trace_.Path()) trace_.Open(cfg_.trace);
    // A replug still due from the previous scenario must not plug in a device that the new one
    // leaves out.
    replugAtMs_ = -1;
    Reset(true);
    // Read after Reset, so that the power-up does not overwrite the restored state and
    // ClearWarnings does not remove a warning given here. A state that cannot be loaded does not
    // fail the call.
    if (!cfg_.stateFile.empty()) {
        std::string why;
        bool loaded = chip_.LoadState(cfg_.stateFile, why);
        if (!why.empty()) trace_.Warn(clock_.NowMs(), 0, why);
        trace_.Line(clock_.NowMs(), 0, std::string("\"op\":\"state\",\"loaded\":") + (loaded ? "true" : "false"));
    }
    return true;
}

void SimDevice::Reset(bool powerCycle) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    for (auto& h : handles_) usb_.Cancel(h.first);
    usb_.Reset();
    if (powerCycle) chip_.PowerUp();
    trace_.ClearWarnings();
    trace_.Line(clock_.NowMs(), 0, std::string("\"op\":\"reset\",\"power_cycle\":") + (powerCycle ? "true" : "false"));
}

bool SimDevice::SetFault(const std::string& setting, std::string& error) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    ScenarioConfig c = cfg_;
    if (!ApplyFault(setting, c, error)) return false;
    const bool wasPresent = cfg_.present, present = c.present;
    c.present = wasPresent;  // the cable is pulled or plugged in below, as the device sees it
    // The chip is configured anew only when one of these three settings changes; otherwise it just
    // gets the faults and the pacing.
    bool rebuild = c.brightness != cfg_.brightness || c.mark != cfg_.mark || c.tpuAttached != cfg_.tpuAttached;
    cfg_ = c;
    if (rebuild) {
        if (!chip_.Configure(cfg_, error)) return false;
    } else {
        chip_.SetFaults(cfg_.faults);
        chip_.SetPaced(cfg_.paced);
    }
    usb_.Configure(cfg_);
    usb_.SetFaults(cfg_.faults);
    trace_.Line(clock_.NowMs(), 0, "\"op\":\"fault\",\"setting\":\"" + JsonEscape(setting) + "\"");
    // Comes after cfg_ has the new faults, because Unplug reads replugAfterMs from there.
    if (wasPresent && !present) Unplug();
    if (!wasPresent && present) Replug();
    return true;
}

bool SimDevice::Attached() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    CheckReplug();
    return cfg_.present;
}

// Also sets when the device returns: with replugAfterMs 500, unplugging at 1000000 ms gives
// 1000500, while a negative value gives -1 and the device stays out.
void SimDevice::Unplug() {
    const double now = clock_.NowMs();
    cfg_.present = false;
    replugAtMs_ = cfg_.faults.replugAfterMs >= 0 ? now + double(cfg_.faults.replugAfterMs) : -1;
    for (auto& h : handles_)
        if (!h.second.foreign) usb_.Cancel(h.first, kErrDeviceNotConnected);
    // Ids only grow, so one number separates dead handles from live ones: if 1 to 3 were issued,
    // the scanner's handles among them fail from now on, and 4 is the first that can work.
    firstLiveHandle_ = nextHandle_;
    trace_.Line(now, 0, "\"op\":\"unplugged\",\"replug_ms\":" + std::to_string(cfg_.faults.replugAfterMs));
}

// No timer runs: a due replug happens on the next Attached, Open, Ioctl, Read or Write. StateJson
// does not call this, so it can still report the device as unplugged after the time has passed.
void SimDevice::CheckReplug() {
    if (cfg_.present || replugAtMs_ < 0 || clock_.NowMs() < replugAtMs_) return;
    Replug();
}

void SimDevice::Replug() {
    replugAtMs_ = -1;
    cfg_.present = true;
    usb_.Reset();
    chip_.PowerUp();
    trace_.Line(clock_.NowMs(), 0, "\"op\":\"plugged in\"");
}

uint64_t SimDevice::Open(const char* name, uint32_t& error) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    static const char prefix[] = "\\\\.\\UsbScan";
    error = kErrFileNotFound;
    CheckReplug();
    if (!name || strncmp(name, prefix, sizeof prefix - 1) != 0) return 0;
    const char* num = name + sizeof prefix - 1;
    if (!*num) return 0;
    int n = 0;
    for (const char* p = num; *p; ++p) {
        // Checking n before it grows keeps it at 1000 * 10 + 9 = 10009 at most, so a long digit
        // string cannot overflow it.
        if (*p < '0' || *p > '9' || n > 1000) return 0;
        n = n * 10 + (*p - '0');
    }
    bool ours = cfg_.present && n == cfg_.index;
    // With equal indexes the scanner wins, and the foreign device is found only while the scanner
    // is unplugged.
    bool foreign = cfg_.foreignIndex >= 0 && n == cfg_.foreignIndex && !ours;
    trace_.Line(clock_.NowMs(), 0, "\"op\":\"open\",\"name\":\"" + JsonEscape(name) + "\",\"result\":\"" +
                                       (ours ? "device" : foreign ? "foreign" : "none") + "\"");
    if (!ours && !foreign) return 0;
    uint64_t h = nextHandle_++;
    handles_[h] = {foreign};
    if (ours) usb_.OnOpen(h);
    error = 0;
    return h;
}

bool SimDevice::IsHandle(uint64_t handle) const {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return handles_.count(handle) != 0;
}

bool SimDevice::Close(uint64_t handle) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    auto it = handles_.find(handle);
    if (it == handles_.end()) return false;
    const bool ours = !it->second.foreign;
    if (ours) usb_.OnClose(handle);
    handles_.erase(it);
    // Counted after the erase, so the chip hears of the release only when the scanner's last
    // handle goes; foreign handles do not count.
    bool open = false;
    for (const auto& h : handles_) open = open || !h.second.foreign;
    if (ours && !open) chip_.NoteRelease(0);
    // The state is saved on each close, even of a foreign handle, and nowhere else in this class.
    // A failed write only warns.
    if (!cfg_.stateFile.empty() && !chip_.SaveState(cfg_.stateFile))
        trace_.Warn(clock_.NowMs(), 0, "cannot write the state file " + cfg_.stateFile);
    trace_.Line(clock_.NowMs(), 0, "\"op\":\"close\",\"handle\":" + std::to_string(handle));
    return true;
}

void SimDevice::Cancel(uint64_t handle) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    usb_.Cancel(handle);
}

IoResult SimDevice::Ioctl(uint32_t tid, uint64_t handle, uint32_t code, const uint8_t* rawIn, uint32_t inSize,
                          const VendorRequest* rq, uint8_t* out, uint32_t outSize, uint64_t token) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    CheckReplug();
    auto it = handles_.find(handle);
    if (it == handles_.end()) return IoResult::Fail(kErrInvalidHandle);
    // The id test matters after a replug: the cable is back, but the scanner's handles from before
    // still fail.
    if (!it->second.foreign && (!cfg_.present || handle < firstLiveHandle_)) return IoResult::Fail(kErrDeviceNotConnected);
    if (it->second.foreign) {
        // Another maker's device: it answers its descriptor and nothing we would send it.
        if (code != kIoctlGetDescriptor || !out || outSize < 8) return IoResult::Fail(kErrInvalidParameter);
        uint16_t d[4] = {cfg_.foreignVid, cfg_.foreignPid, 0x0100, 0x0409};
        for (int i = 0; i < 4; ++i) {
            out[2 * i] = uint8_t(d[i]);
            out[2 * i + 1] = uint8_t(d[i] >> 8);
        }
        return IoResult::Done(8);
    }
    return usb_.Ioctl(tid, handle, code, rawIn, inSize, rq, out, outSize, token);
}

IoResult SimDevice::Read(uint32_t tid, uint64_t handle, uint8_t* buf, uint32_t size, uint64_t token) {
    // Paced on the real clock, a read waits (outside the lock) until its lines are captured.
    for (int i = 0; i < 100000; ++i) {
        double wait;
        {
            // The lock is held only to ask for the delay, so other threads can cancel, close or
            // send requests during the wait. A closed handle gives 0, which ends the wait, and the
            // lookup below then fails.
            std::lock_guard<std::recursive_mutex> g(mu_);
            wait = handles_.count(handle) ? usb_.ReadDelayMs(size) : 0;
        }
        if (wait <= 0) break;
        // Sleeps about 20 ms at most before asking again, so a change is noticed soon; the extra
        // microsecond keeps a tiny delay from rounding down to no sleep.
        std::this_thread::sleep_for(std::chrono::microseconds(int64_t(std::min(wait, 20.0) * 1000) + 1));
    }
    std::lock_guard<std::recursive_mutex> g(mu_);
    CheckReplug();
    auto it = handles_.find(handle);
    if (it == handles_.end()) return IoResult::Fail(kErrInvalidHandle);
    if (!it->second.foreign && (!cfg_.present || handle < firstLiveHandle_)) return IoResult::Fail(kErrDeviceNotConnected);
    if (it->second.foreign) return IoResult::Fail(kErrGenFailure);
    IoResult r = usb_.Read(tid, handle, buf, size, token);
    // Done after the read, so this read's result still goes back to the caller, and the handle is
    // dead from the next request on.
    if (usb_.TakeUnplug()) Unplug();
    return r;
}

IoResult SimDevice::Write(uint32_t tid, uint64_t handle, const uint8_t* buf, uint32_t size) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    CheckReplug();
    auto it = handles_.find(handle);
    if (it == handles_.end()) return IoResult::Fail(kErrInvalidHandle);
    if (!it->second.foreign && (!cfg_.present || handle < firstLiveHandle_)) return IoResult::Fail(kErrDeviceNotConnected);
    if (it->second.foreign) return IoResult::Fail(kErrGenFailure);
    return usb_.Write(tid, handle, buf, size);
}

void SimDevice::SetCompletion(UsbScanModel::Completion c) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    usb_.SetCompletion(std::move(c));
}

void SimDevice::PressButton(uint8_t code) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    usb_.PressButton(code);
}

uint8_t SimDevice::GetRegister(uint8_t reg) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return chip_.Raw(reg);
}

uint16_t SimDevice::GetAfe(uint8_t reg) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return chip_.Afe(reg);
}

// Load gets the full len, so buf must have room for it even if the region is shorter. The result
// is then the region's size, such as 512 for a len of 1024, or 0 without a region.
size_t SimDevice::ReadMemory(int space, uint32_t address, uint8_t* buf, size_t len) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    const auto* r = chip_.Region(space, address);
    chip_.Load(space, address, buf, len);
    return r ? std::min(len, r->size()) : 0;
}

void SimDevice::WriteMemory(int space, uint32_t address, const uint8_t* buf, size_t len) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    chip_.Store(space, address, std::vector<uint8_t>(buf, buf + len));
}

std::string SimDevice::StateJson() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    double now = clock_.NowMs();
    auto& m = chip_.CarriageMotor();
    char b[768];
    snprintf(b, sizeof b,
             "{\"time_ms\":%.3f,\"attached\":%s,\"powered\":%s,\"carriage\":%.3f,\"moving\":%s,\"at_home\":%s,"
             "\"lamp\":[{\"on\":%s,\"theta\":%.5f},{\"on\":%s,\"theta\":%.5f}],\"lamp_selected\":%d,"
             "\"triggers\":%u,\"scan_active\":%s,\"scan_remaining\":%llu,\"bulk_remaining\":%llu,"
             "\"pending_events\":%zu,\"pending_reads\":%zu,\"handles\":%zu,\"warnings\":%d}",
             now, cfg_.present ? "true" : "false", chip_.Powered() ? "true" : "false", m.Position(now),
             m.Busy(now) ? "true" : "false", m.AtHome(now) ? "true" : "false",
             chip_.LampAt(0).On() ? "true" : "false", chip_.LampAt(0).Theta(),
             chip_.LampAt(1).On() ? "true" : "false", chip_.LampAt(1).Theta(), (chip_.Raw(0x03) >> 5) & 1,
             chip_.Triggers(), chip_.StreamActive() ? "true" : "false",
             (unsigned long long)chip_.StreamRemaining(), (unsigned long long)usb_.BulkRemaining(),
             usb_.PendingEvents(), usb_.PendingReads(), handles_.size(), trace_.WarningCount());
    // The motor's power bit and the first warnings, so that a test's failure message names them.
    std::string out(b);
    // Takes off the closing brace so that more members can follow. b has to hold the whole text:
    // if it were cut short, this would remove some other character.
    out.pop_back();
    out += std::string(",\"motor_enabled\":") + ((chip_.Raw(0x02) & 0x10) ? "true" : "false") + ",\"warning_texts\":[";
    const auto& w = trace_.Warnings();
    for (size_t i = 0; i < w.size() && i < 5; ++i) out += (i ? ",\"" : "\"") + JsonEscape(w[i]) + "\"";
    out += "]}";
    return out;
}

bool SimDevice::SetTracePath(const std::string& path) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    // cfg_.trace keeps its old value. LoadConfig compares with the trace's own path, so a later
    // scenario that names another file switches to that one.
    return trace_.Open(path);
}

std::string SimDevice::TracePath() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return trace_.Path();
}

int SimDevice::WarningCount() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return trace_.WarningCount();
}

}  // namespace usbsim
