/*
 * Holds the register image of a scanner controller and turns writes into lamp, motor, front-end
 * and scan activity. WritePairs stores a whole request before acting on it; a trigger write then
 * starts a carriage move or a scan, chosen by bit 0 of register 0x01. A scan decodes the registers
 * into parameters, hands them to the engine and is drained through ReadStream until EndStream
 * closes it. The lamp timer and paced capture have no thread of their own: their progress is
 * worked out from the clock when asked. Configure comes before PowerUp, which reads the stored
 * configuration.
 */
#include "Tl842Chip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Gamma.h"
#include "RecordPresets.h"

namespace usbsim {
namespace {
// These tables are indexed straight by register bit fields, so their lengths must match the field
// widths: three bits for the divider, two for the clock and the resolution.
constexpr int kDivider[8] = {12, 12, 8, 7, 6, 15, 18, 16};
constexpr int kControllerMhz[4] = {24, 30, 40, 48};
constexpr int kHwDpi[4] = {600, 1200, 2400, 4800};
constexpr uint32_t kMotorTables[3][5] = {
    {2048, 2080, 2112, 2144, 2176}, {4096, 4128, 4160, 4192, 4224}, {8192, 8224, 8256, 8288, 8320}};
constexpr double kTopRate = 2500;  // steps/s of a feed when paced

std::string Num(double v) {
    char b[32];
    snprintf(b, sizeof b, "%.3f", v);
    return b;
}
}  // namespace

bool Tl842Chip::Configure(const ScenarioConfig& cfg, std::string& error) {
    cfg_ = cfg;
    if (!scene_.Build(cfg, error)) return false;
    optics_.Build(cfg);
    for (auto& l : lamps_) l.Configure(cfg.b0, cfg.tauOn, cfg.tauOff);
    SetFaults(cfg.faults);
    return true;
}

// The faults are also kept in cfg_ because StartScan and NoteRelease read them there. A changed
// noAck_ shows only after the next register or setup write, which recomputes ack_.
void Tl842Chip::SetFaults(const Faults& f) {
    cfg_.faults = f;
    motor_.SetFaults(f.carriageLock, f.motorStuckBusy, f.homeSensor);
    noAck_ = f.noAck;
}

// Needs cfg_ from Configure for the record, lamp warmth and start position. The faults and the
// noise seed carry over, so a power cycle does not repeat earlier scan noise.
void Tl842Chip::PowerUp() {
    std::memset(reg_, 0, sizeof reg_);
    std::memset(afe_, 0, sizeof afe_);
    std::memset(setup_, 0, sizeof setup_);
    powered_ = false;
    commandedMove_ = false;
    ack_ = true;
    memBusyReads_ = 0;
    gpi_ = kGpiIdle;
    mem_[0].clear();
    mem_[1].clear();
    auto rec = MakeRecordPreset(cfg_.record);
    if (!rec.empty()) mem_[0][kSystemBlockAddress] = rec;
    double now = clock_.NowMs();
    for (auto& l : lamps_) l.Reset(cfg_.warm, now);
    lampExpired_ = false;
    lampTimerStartMs_ = now;
    motor_.Reset(cfg_.startY);
    // Dropped directly and not through EndStream, which could start an auto home from the position
    // just set.
    engine_.Drop();
    autoHomePending_ = false;
    triggers_ = 0;
}

void Tl842Chip::Store(int space, uint32_t address, std::vector<uint8_t> data) {
    mem_[space & 1][address] = std::move(data);
}

// Creates the region if it is missing. Regions are not merged: one that grows past the start
// address of another leaves that other untouched.
void Tl842Chip::Append(int space, uint32_t address, const uint8_t* data, size_t n) {
    auto& r = mem_[space & 1][address];
    r.insert(r.end(), data, data + n);
}

// Matches start addresses only. An address inside a region finds nothing, so callers pass the
// start and an offset to LoadAt.
const std::vector<uint8_t>* Tl842Chip::Region(int space, uint32_t address) const {
    auto it = mem_[space & 1].find(address);
    return it == mem_[space & 1].end() ? nullptr : &it->second;
}

void Tl842Chip::LoadAt(int space, uint32_t address, uint64_t offset, uint8_t* out, size_t n) const {
    const auto* r = Region(space, address);
    // The offset is tested before the subtraction, which would wrap otherwise. With 10 stored
    // bytes, offset 8 and n = 4, two bytes are copied and two are filled.
    size_t have = (r && offset < r->size()) ? size_t(std::min<uint64_t>(n, r->size() - offset)) : 0;
    if (have) std::memcpy(out, r->data() + offset, have);
    std::memset(out + have, cfg_.memFill, n - have);
}

// Seconds per pixel: divider 12 at 24 MHz gives 0.5 microseconds.
double Tl842Chip::PixelPeriodS() const {
    int mhz = kControllerMhz[(reg_[0x09] >> 4) & 3];
    return kDivider[(reg_[0x06] >> 5) & 7] / (mhz * 1e6);
}

int Tl842Chip::StepType(uint8_t reg) const {
    int code = reg_[reg] >> 6;
    return code == 0 ? 1 : code == 1 ? 2 : 4;
}

uint32_t Tl842Chip::MotorTableAddress(int table) const {
    int code = reg_[0x05] >> 6;
    return kMotorTables[std::min(code, 2)][table];
}

// Reads one 16-bit entry, low byte first, so bytes 0x34 0x12 give 0x1234. Callers pass count - 1,
// which is -1 for an empty ramp; that, a missing table or a short one clears ok, and the caller
// falls back.
uint16_t Tl842Chip::TableWord(int table, int index, bool* ok) const {
    const auto* r = Region(0, MotorTableAddress(table));
    if (!r || index < 0 || size_t(index) * 2 + 1 >= r->size()) {
        *ok = false;
        return 0;
    }
    *ok = true;
    return uint16_t((*r)[2 * index] | (*r)[2 * index + 1] << 8);
}

bool Tl842Chip::LampActuallyOn() {
    UpdateLamps();
    int sel = (reg_[0x03] >> 5) & 1;
    return lamps_[sel].On();
}

// The timer is checked only here, so code that needs the true lamp state must call this first.
// Once expired, the lamp stays off until register 0x03 is written or power is cycled.
void Tl842Chip::UpdateLamps() {
    double now = clock_.NowMs();
    uint8_t r3 = reg_[0x03];
    if ((r3 & 0x80) && !lampExpired_) {
        static const int mult[4] = {1, 2, 4, 4};
        double minutes = (r3 & 0x0F) * mult[(reg_[0x05] >> 4) & 3];
        // A count of 3 with multiplier 2 lasts 6 minutes, or 360000 ms. A count of 0 expires at
        // once.
        if (now - lampTimerStartMs_ >= minutes * 60000.0) {
            lampExpired_ = true;
            trace_.Line(now, 0, "\"op\":\"lamp\",\"event\":\"timer off\"");
        }
    }
    int sel = (r3 >> 5) & 1;
    bool on = (r3 & 0x10) && !lampExpired_;
    if (lamps_[sel].On() != on) lamps_[sel].SetOn(on, now);
    // Only the selected lamp may burn, so changing the selection switches the other one off.
    if (lamps_[1 - sel].On()) lamps_[1 - sel].SetOn(false, now);
    lamps_[0].Update(now);
    lamps_[1].Update(now);
}

// Side effects run after all values are stored, so a trigger sees registers that come later in the
// same request. If a register appears twice, the last value stays stored, but each written value
// gets its own side effect.
void Tl842Chip::WritePairs(const uint8_t* pairs, size_t count, uint32_t tid) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t r = pairs[2 * i];
        if (r == 0x03) {
            lampExpired_ = false;
            lampTimerStartMs_ = clock_.NowMs();
        }
        reg_[r] = pairs[2 * i + 1];
    }
    for (size_t i = 0; i < count; ++i) SideEffect(pairs[2 * i], pairs[2 * i + 1], tid);
    ack_ = !noAck_;
}

void Tl842Chip::SideEffect(uint8_t reg, uint8_t value, uint32_t tid) {
    double now = clock_.NowMs();
    switch (reg) {
        case 0x01:
            if (!(value & 1) && engine_.Active()) {
                trace_.Line(now, tid, "\"op\":\"scan\",\"event\":\"enable cleared\",\"dropped\":" +
                                          std::to_string(engine_.Remaining()));
                EndStream();
            }
            break;
        case 0x02:
            if (!(value & 0x10) && motor_.Busy(now)) {
                motor_.Stop(now);
                trace_.Line(now, tid, "\"op\":\"motor\",\"event\":\"power off\",\"y\":" + Num(motor_.Position(now)));
            }
            break;
        case 0x03:
            UpdateLamps();
            trace_.Line(now, tid,
                        "\"op\":\"lamp\",\"select\":" + std::to_string((value >> 5) & 1) +
                            ",\"power\":" + std::to_string((value >> 4) & 1));
            break;
        case 0x0D:
            if (value == 1 && engine_.Active()) {
                trace_.Line(now, tid, "\"op\":\"scan\",\"event\":\"fifo reset\",\"dropped\":" +
                                          std::to_string(engine_.Remaining()));
                EndStream();
            }
            break;
        case 0x0F:
            if (value == 0xFF) Trigger(tid);
            break;
        case 0x3B:
            // The low byte in 0x3B commits the value; the high byte in 0x3A and the index in 0x51
            // must be stored by then, at any place in the same request. 0x01 and 0x20 give 0x0120.
            afe_[reg_[0x51] & 63] = uint16_t(reg_[0x3A] << 8 | reg_[0x3B]);
            trace_.Line(now, tid,
                        "\"op\":\"afe\",\"reg\":" + std::to_string(reg_[0x51] & 63) +
                            ",\"value\":" + std::to_string(afe_[reg_[0x51] & 63]));
            break;
        default:
            break;
    }
}

void Tl842Chip::NoteUpload(int space, uint32_t address, uint32_t tid) {
    double now = clock_.NowMs();
    // Motor tables live at 4096 and above (one table every 32 addresses, up to the fast table).
    if (space == 0 && address >= 4096 && address < 4096 + 6 * 32 && motor_.Busy(now))
        trace_.Warn(now, tid, "motor table upload at " + std::to_string(address) + " while the carriage moves");
}

// StartScan clears commandedMove_, so a carriage still moving for a scan or its auto home raises
// no warning here, unless the stuck-busy fault is set.
void Tl842Chip::NoteRelease(uint32_t tid) {
    double now = clock_.NowMs();
    if ((commandedMove_ || cfg_.faults.motorStuckBusy) && (reg_[0x02] & 0x10) && motor_.Busy(now))
        trace_.Warn(now, tid, "device released with the motor enabled and the carriage still moving");
}

// Runs when a scan is cancelled or read to its end. The pending flag is cleared first, so one scan
// sends the carriage home at most once.
void Tl842Chip::EndStream() {
    engine_.Drop();
    if (autoHomePending_) {
        autoHomePending_ = false;
        double now = clock_.NowMs();
        double y = motor_.Position(now);
        motor_.Start(-y, 2500, now, !cfg_.paced);
        trace_.Line(now, 0, "\"op\":\"motor\",\"event\":\"auto home\",\"from\":" + Num(y));
    }
}

void Tl842Chip::Trigger(uint32_t tid) {
    ++triggers_;
    triggerTid_ = tid;
    if (reg_[0x01] & 1)
        StartScan(tid);
    else
        StartMove(tid);
}

void Tl842Chip::StartMove(uint32_t tid) {
    double now = clock_.NowMs();
    if (motor_.Busy(now)) trace_.Warn(now, tid, "move triggered while the carriage moves");
    if (!(reg_[0x02] & 0x10)) {
        trace_.Line(now, tid, "\"op\":\"move\",\"event\":\"motor power off, no move\"");
        return;
    }
    uint32_t feed = Reg24(0x3D) & 0x3FFFF;
    int k = reg_[0x6A] * 2;
    int st = StepType(0x68);
    // The ramps up and down add k microsteps each, and st converts to steps: feed 1000, k = 100
    // and st = 4 give 1200 / 4 = 300.
    double distance = double(feed + 2 * k) / st;
    int dir = (reg_[0x02] & 0x04) ? -1 : 1;
    bool ok = false;
    uint16_t word = TableWord(3, k - 1, &ok);
    // The last ramp entry sets the top speed. Entry 500 with multiplier 1, a 0.5 microsecond pixel
    // and st = 4 gives 1000 steps/s; a missing or zero entry gives 2000.
    double rate = ok && word ? 1.0 / (double(word) * (1 << (reg_[0x1C] & 3)) * PixelPeriodS() * st) : 2000;
    if (feed >= 0x30000) {
        trace_.Warn(now, tid, "runaway: feed " + std::to_string(feed) + " microsteps, carriage runs to the end stop");
        distance = Motor::kEndStop * 2;
    }
    double y0 = motor_.Position(now);
    double moved = motor_.Start(dir * distance, rate, now, !cfg_.paced);
    commandedMove_ = true;
    trace_.Line(now, tid,
                "\"op\":\"move\",\"feed\":" + std::to_string(feed) + ",\"k\":" + std::to_string(k) +
                    ",\"st\":" + std::to_string(st) + ",\"steps\":" + Num(distance) + ",\"dir\":" +
                    std::to_string(dir) + ",\"rate\":" + Num(rate) + ",\"from\":" + Num(y0) +
                    ",\"moved\":" + Num(moved));
}

// Reads registers and motor tables without changing them. Bad values are clamped and described in
// the warning rather than refused, so the caller gets usable parameters in any case.
ScanParams Tl842Chip::DecodeScan(std::string* warning) {
    ScanParams p;
    std::string warn;
    uint8_t r04 = reg_[0x04];
    int code = (r04 >> 2) & 3;
    p.channels = code == 0 ? 3 : 1;
    p.monoChannel = code == 0 ? 1 : code - 1;
    p.bits = (r04 & 0x80) ? 1 : (r04 & 0x40) ? 16 : 8;
    p.q = (reg_[0x18] & 3) + 1;
    int hwCode = reg_[0x05] >> 6;
    p.hwDpi = kHwDpi[hwCode];
    p.dpiReg = int(Reg16(0x2C));
    int offset = reg_[0x34];
    p.start = int(Reg16(0x30)) - offset;
    p.end = int(Reg16(0x32)) - offset;
    if (p.dpiReg <= 0 || p.dpiReg > p.hwDpi) {
        warn += "dpi register " + std::to_string(p.dpiReg) + " out of range; ";
        p.dpiReg = std::clamp(p.dpiReg, 1, p.hwDpi);
    }
    if (p.start < 0 || p.end <= p.start) {
        warn += "bad pixel window " + std::to_string(p.start) + ".." + std::to_string(p.end) + "; ";
        p.start = std::max(p.start, 0);
        p.end = std::max(p.end, p.start);
    }
    double px = double(p.end - p.start) * p.dpiReg / p.hwDpi;
    // The small subtraction keeps floating-point noise from adding a pixel. A window of 5100 at
    // 600 dpi with the dpi register at 300 gives 2550.
    p.pixels = uint32_t(std::max(0.0, std::ceil(px - 1e-6)));
    p.bytesPerLine = uint32_t((uint64_t(p.pixels) * p.channels * p.bits + 7) / 8);
    int sum = std::min(((reg_[0x01] >> 2) & 1) + ((reg_[0x01] >> 3) & 1), 2);
    static const int base[3][3] = {{900, 800, 500}, {2000, 2000, 2000}, {1000, 1000, 1000}};
    int b = base[std::min(hwCode, 2)][sum];
    // A mismatch only warns. With resolution code 0, neither bit set and 2550 pixels of three
    // 8-bit channels, the register should hold 900 + 7650 = 8550.
    if (Reg24(0x35) != uint32_t(b) + p.bytesPerLine)
        warn += "max words " + std::to_string(Reg24(0x35)) + " != " + std::to_string(b) + " + " +
                std::to_string(p.bytesPerLine) + "; ";
    p.lines = Reg24(0x25) & 0xFFFFF;
    int z = 1 << (reg_[0x1C] & 3);
    uint32_t lineReg = Reg16(0x38);
    p.exposureMs = lineReg * z * PixelPeriodS() * 1000.0;
    p.dummy = reg_[0x1E] & 0x0F;
    p.motorOn = (reg_[0x02] & 0x10) != 0;
    p.shading = (reg_[0x01] & 0x20) && !(reg_[0x01] & 0x02);
    p.gamma = (reg_[0x05] & 0x08) && p.bits == 8;
    p.direction = (reg_[0x02] & 0x04) ? -1 : 1;
    bool fast = (reg_[0x02] & 0x08) != 0;
    double f = Reg24(0x3D) & 0x3FFFF;
    int countA = reg_[0x21] * 2, lFast = reg_[0x6A] * 2;
    int stScan = StepType(0x67), stFast = StepType(0x68);
    int u = fast ? reg_[0x1F] : 0;
    // The fast part and the scan part have separate step types, so each is converted before
    // adding. With f = 800, lFast = 100, stFast = 4, countA = 32, u = 8 and stScan = 2 this is 250
    // + 20 = 270 steps.
    double feed = (fast ? (f + 2.0 * lFast) / stFast : f / stScan) + double(countA + u) / stScan;
    p.feedSteps = p.motorOn ? feed : 0;
    if (p.motorOn) {
        bool ok = false;
        uint16_t top = TableWord(0, countA - 1, &ok);
        if (ok && top) {
            // Line time over step time; the pixel period and its multiplier cancel out. A line
            // period of 10000, dummy 0, last entry 2500 and step type 2 give 10000 / 5000 = 2
            // steps per line.
            p.pitch = double(p.dummy + 1) * lineReg / (double(top) * stScan);
        } else {
            warn += "no scan table at " + std::to_string(MotorTableAddress(0)) + ", nominal pitch; ";
            p.pitch = double(p.hwDpi) / std::max(1.0, double(p.dpiReg) / p.q);
        }
    }
    if (warning) *warning = warn;
    return p;
}

void Tl842Chip::StartScan(uint32_t tid) {
    double now = clock_.NowMs();
    std::string warn;
    ScanParams p = DecodeScan(&warn);
    if (!warn.empty()) trace_.Warn(now, tid, "scan decode: " + warn);
    double y0 = motor_.Position(now);
    if (motor_.Busy(now)) trace_.Warn(now, tid, "scan triggered while the motor is busy");
    commandedMove_ = false;
    double yFirst = y0;
    if (p.motorOn && !cfg_.faults.carriageLock) yFirst = std::clamp(y0 + p.direction * p.feedSteps, 0.0, Motor::kEndStop);
    if (!p.motorOn || cfg_.faults.carriageLock) p.pitch = 0;  // the carriage stays where it is
    p.yFirst = yFirst;

    ScanInputs in;
    in.p = p;
    for (int c = 0; c < 3; ++c) {
        in.afe.gain[c] = afe::Gain(afe_[afe::kGainR + c] & 0xFF);
        in.afe.offset[c] = afe_[afe::kOffsetR + c] & 0xFF;
    }
    UpdateLamps();
    int sel = (reg_[0x03] >> 5) & 1;
    double b = lamps_[sel].Brightness(now);
    // An exponent of 1 makes light proportional to exposure, 0 makes it independent of it. The
    // floor keeps a zero line period from giving a zero base.
    double expo = std::pow(std::max(p.exposureMs, 0.001) / sensor::kBaseExposureMs, cfg_.exposureScaling);
    in.light = b * expo;
    in.flicker = cfg_.lampNoise;
    in.transparency = sel == 1;
    in.pattern = cfg_.pattern;
    // Points into chip memory, not at a copy, and is null when nothing is stored at address 0.
    in.shadingImage = Region(0, 0);
    in.shadingScale = (reg_[0x06] & 0x08) ? 16384 : 8192;
    if (p.gamma) {
        uint8_t fl = reg_[0x08];
        for (int c = 0; c < 3; ++c) {
            uint16_t e[256];
            uint8_t raw[512];
            // Each channel has 256 little-endian words, at addresses 0, 256 and 512. Entries never
            // uploaded read as the fill byte.
            Load(1, uint32_t(256 * c), raw, 512);
            for (int v = 0; v < 256; ++v) e[v] = uint16_t(raw[2 * v] | raw[2 * v + 1] << 8);
            gammaLut_[c] = BuildGammaLut(e, fl & (0x04 >> c), fl & (0x20 >> c), fl & 0x40);
            in.gammaLut[c] = &gammaLut_[c];
        }
    }
    in.noiseSeed = ++noiseSeed_;
    engine_.Begin(in, optics_, scene_);
    // Latched at the trigger, so later writes to register 0x02 do not change whether this scan
    // ends with an auto home.
    autoHomePending_ = (reg_[0x02] & 0x20) != 0;
    // The carriage ends where the last line was taken.
    double yEnd = std::clamp(engine_.LastLineY(), 0.0, Motor::kEndStop);
    if (cfg_.paced) {
        // Capture starts once the feed is over: 5000 steps at 2500 steps/s take 2000 ms.
        double feedMs = p.feedSteps / kTopRate * 1000.0;
        lineMs_ = (p.dummy + 1) * p.exposureMs;
        captureStartMs_ = now + feedMs;
        motor_.Place(y0);
        // The speed is the whole distance over feed plus capture time, so the carriage arrives as
        // the last line is taken. The 1 ms minimum prevents a division by zero.
        if (p.motorOn && !cfg_.faults.carriageLock)
            motor_.Start(yEnd - y0, std::fabs(yEnd - y0) * 1000.0 / std::max(1.0, feedMs + lineMs_ * p.lines), now,
                         false);
    } else {
        // A zero lineMs_ marks an unpaced scan: AvailableBytes then offers the whole image at
        // once.
        captureStartMs_ = now;
        lineMs_ = 0;
        if (!cfg_.faults.carriageLock) motor_.Place(yEnd);
    }
    trace_.Line(now, tid,
                "\"op\":\"trigger\",\"kind\":\"scan\"," + p.Describe() + ",\"y_now\":" + Num(y0) +
                    ",\"feed\":" + Num(p.feedSteps) + ",\"light\":" + Num(in.light) + ",\"afe_gain\":[" +
                    std::to_string(afe_[0x28] & 0xFF) + "," + std::to_string(afe_[0x29] & 0xFF) + "," +
                    std::to_string(afe_[0x2A] & 0xFF) + "],\"afe_offset\":[" + std::to_string(in.afe.offset[0]) +
                    "," + std::to_string(in.afe.offset[1]) + "," + std::to_string(in.afe.offset[2]) + "]");
    if (p.lines == 0 || p.bytesPerLine == 0) {
        trace_.Warn(now, tid, "scan triggered with no data (lines or bytes per line 0)");
        engine_.Drop();
    }
}

uint64_t Tl842Chip::AvailableBytes() {
    if (!engine_.Active()) return 0;
    uint64_t total = engine_.Total();
    if (!cfg_.paced || lineMs_ <= 0) return total;
    double now = clock_.NowMs();
    if (now < captureStartMs_) return 0;
    // Only finished lines count: 25 ms into capture at 10 ms per line makes 2 lines available.
    uint64_t lines = uint64_t((now - captureStartMs_) / lineMs_);
    return std::min<uint64_t>(total, lines * engine_.Params().bytesPerLine);
}

double Tl842Chip::StreamReadyInMs(size_t n) {
    if (!cfg_.paced || clock_.IsVirtual() || !engine_.Active() || lineMs_ <= 0) return 0;
    // Capped at what is left, so a read past the end waits only for the last line. The line count
    // is then rounded up: 8000 bytes at 7650 per line need 2 lines.
    uint64_t want = engine_.Delivered() + std::min<uint64_t>(n, engine_.Remaining());
    uint32_t b = std::max<uint32_t>(engine_.Params().bytesPerLine, 1);
    double ready = captureStartMs_ + double((want + b - 1) / b) * lineMs_;
    return std::max(0.0, ready - clock_.NowMs());
}

size_t Tl842Chip::ReadStream(uint8_t* dst, size_t n) {
    if (cfg_.paced && clock_.IsVirtual() && engine_.Active() && lineMs_ > 0) {
        // The data is there by the time the read completes: the clock moves on to that moment.
        uint64_t want = engine_.Delivered() + std::min<uint64_t>(n, engine_.Remaining());
        uint32_t b = std::max<uint32_t>(engine_.Params().bytesPerLine, 1);
        double ready = captureStartMs_ + double((want + b - 1) / b) * lineMs_;
        double now = clock_.NowMs();
        if (ready > now) clock_.Advance(ready - now);
    }
    size_t got = engine_.Read(dst, n);
    // Taking the last byte ends the scan, which also starts a pending auto home.
    if (!engine_.Active()) EndStream();
    return got;
}

namespace {
constexpr char kStateMagic[8] = {'Z', '5', '8', 'S', 'I', 'M', '1', 0};
constexpr uint32_t kMaxRegions = 4096, kMaxRegion = 16u << 20;

void Put(std::string& o, const void* p, size_t n) { o.append(static_cast<const char*>(p), n); }

struct Reader {
    const std::vector<char>& d;
    size_t pos = 0;
    bool Get(void* p, size_t n) {
        // Compares with the bytes left instead of adding to pos, so a huge n cannot overflow the
        // test.
        if (n > d.size() - pos) return false;
        std::memcpy(p, d.data() + pos, n);
        pos += n;
        return true;
    }
};
}  // namespace

// Values are written as raw memory in a fixed order that LoadState must read back identically.
// Lamp warmth, the lamp timer, setup bytes and a running scan are not kept.
bool Tl842Chip::SaveState(const std::string& path) {
    std::string o;
    Put(o, kStateMagic, 8);
    uint8_t pw = powered_;
    double y = motor_.Position(clock_.NowMs());
    Put(o, &pw, 1);
    Put(o, &y, sizeof y);
    Put(o, reg_, sizeof reg_);
    Put(o, afe_, sizeof afe_);
    uint32_t count = uint32_t(mem_[0].size() + mem_[1].size());
    Put(o, &count, 4);
    for (uint8_t space = 0; space < 2; ++space)
        for (const auto& r : mem_[space]) {
            uint32_t len = uint32_t(r.second.size());
            Put(o, &space, 1);
            Put(o, &r.first, 4);
            Put(o, &len, 4);
            Put(o, r.second.data(), len);
        }
    // Written beside the target first, so a failed open or write leaves the old state file in
    // place. The inner block closes the stream before the rename, and the target is removed
    // because a rename on Windows does not replace an existing file.
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(o.data(), std::streamsize(o.size()));
        if (!f) return false;
    }
    std::remove(path.c_str());
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Everything is read into locals and taken over only when the whole file fits, so a broken file
// changes nothing. A missing file returns false without setting error.
bool Tl842Chip::LoadState(const std::string& path, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;  // no state yet: a fresh power-up
    std::vector<char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Reader r{d};
    char magic[8];
    uint8_t pw = 0;
    double y = 0;
    uint8_t regs[256];
    uint16_t afe[64];
    uint32_t count = 0;
    std::map<uint32_t, std::vector<uint8_t>> mem[2];
    bool ok = r.Get(magic, 8) && std::memcmp(magic, kStateMagic, 8) == 0 && r.Get(&pw, 1) && r.Get(&y, sizeof y) &&
              r.Get(regs, sizeof regs) && r.Get(afe, sizeof afe) && r.Get(&count, 4) && count <= kMaxRegions &&
              y >= 0 && y <= Motor::kEndStop;
    for (uint32_t i = 0; ok && i < count; ++i) {
        uint8_t space = 0;
        uint32_t address = 0, len = 0;
        // The length is checked before the buffer is allocated, so a damaged count cannot ask for
        // gigabytes.
        ok = r.Get(&space, 1) && r.Get(&address, 4) && r.Get(&len, 4) && space < 2 && len <= kMaxRegion;
        if (!ok) break;
        std::vector<uint8_t> bytes(len);
        ok = r.Get(bytes.data(), len);
        mem[space][address] = std::move(bytes);
    }
    if (!ok || r.pos != d.size()) {
        error = "state file " + path + " is broken; starting from power-up";
        return false;
    }
    powered_ = pw != 0;
    motor_.Reset(y);
    std::memcpy(reg_, regs, sizeof reg_);
    std::memcpy(afe_, afe, sizeof afe_);
    mem_[0] = std::move(mem[0]);
    mem_[1] = std::move(mem[1]);
    // Must follow the register copy, since the lamps are switched from the restored register 0x03.
    UpdateLamps();
    return true;
}

uint8_t Tl842Chip::ReadRegister(uint8_t reg) {
    double now = clock_.NowMs();
    switch (reg) {
        case 0x40: {
            bool busy = motor_.Busy(now);
            return uint8_t((reg_[0x40] & ~0x06) | (busy ? 0x06 : 0));
        }
        case 0x41: {
            uint8_t v = 0;
            if (motor_.Busy(now)) v |= 0x01;
            if (LampActuallyOn()) v |= 0x04;
            if (motor_.AtHome(now)) v |= 0x08;
            // Feeding to the scan start (bit 6), then line capture (bit 4) until the data is out.
            bool feeding = engine_.Active() && cfg_.paced && now < captureStartMs_;
            if (engine_.Active() && !feeding) v |= 0x10;
            if (feeding) v |= 0x40;
            if (powered_) v |= 0x80;
            return v;
        }
        case 0x42:
        case 0x43:
        case 0x44: {
            uint64_t avail = AvailableBytes();
            // Unread data is counted in 16-bit words, and a lone last byte counts as one so it
            // does not look empty. The registers give the high byte first: 7650 bytes are 3825
            // words, read as 0x00, 0x0E, 0xF1.
            uint64_t words = avail > engine_.Delivered() ? (avail - engine_.Delivered()) / 2 : 0;
            if (engine_.Active() && avail > engine_.Delivered() && words == 0) words = 1;
            words = std::min<uint64_t>(words, 0x7FFFF);
            return uint8_t(words >> (8 * (0x44 - reg)));
        }
        case 0x4B:
        case 0x4C:
        case 0x4D:
            return uint8_t(engine_.Delivered() >> (8 * (0x4D - reg)));
        default:
            return reg_[reg];
    }
}

void Tl842Chip::WriteSetup(uint32_t index, uint8_t value) {
    setup_[index & 0xFF] = value;
    // Order matters: bit 7 of setup byte 0x10 must be set before 1 is written to 0x0F. No later
    // setup write clears powered_.
    if (index == 0x0F && value == 1 && (setup_[0x10] & 0x80)) powered_ = true;
    ack_ = !noAck_;
}

uint8_t Tl842Chip::ReadStatus(uint32_t index, bool fullSpeed) {
    switch (index) {
        case 0x00:
            return fullSpeed ? 0x08 : 0x00;
        case 0x18:
            // Each poll uses up one busy answer, so the two set by NoteMemoryWrite give 0x0C twice
            // and then 0.
            if (memBusyReads_ > 0) {
                --memBusyReads_;
                return 0x0C;
            }
            return 0;
        case 0x20:
            return ack_ ? 1 : 0;
        default:
            return 0;
    }
}

}  // namespace usbsim
