// A stand-in ASIC module with a small optical model (strip, reference mark, lamp, front end with
// offset before gain and clipping at full scale), a carriage with a home sensor, and a log of
// calls, for driving the controller's calibration code without a device.
#pragma once
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AsicModule.h"

// The front-end setters only store their codes; the signal is computed when it is read. A pass
// starts with SetScanParameters, which fixes the block and the start position, and ReadScanData
// then builds samples through Level from the gain, offset and lamp in force at that moment. Moves
// and motor-driven passes share y, so a pass begins from where the last movement ended. Tests set
// the scene and fault fields directly and inspect log, moves and the shading copies. The setters
// return 1 for success, whereas ReadScanData returns 0.
class FakeAsic : public AsicModule {
public:
    // Scene and faults.
    double lampWhite = 40000;        // signal of reflectance 1 (pre-gain levels)
    double dark = 5000;              // dark signal (pre-gain)
    bool mark = true;
    int markX = 278, markY = 265;    // optical pixel / carriage step where the mark ends
    bool stuckMotor = false;         // busy for ever, moves nothing
    bool noHomeSensor = false;
    int failSetGainAfter = -1;       // SetAfeGain fails from the n-th call on
    std::string failPass;            // reading a pass of this kind ("white pass", ...) fails

    // State.
    int y = 0;                       // carriage, full steps
    bool busy = false;
    uint8_t selectedLamp = 0;
    bool lampOn[2] = {true, false};
    uint8_t gain[3] = {160, 160, 160};
    uint16_t offset[3] = {};
    ScanBlock block = {};
    int passY = 0, passLine = 0;
    std::string passKind;
    uint32_t code = 0;
    std::vector<std::string> log;
    std::vector<int32_t> moves;      // step arguments of MoveSteps / MoveWithProfile
    uint16_t shadingPixels = 0;
    std::vector<uint16_t> shadingDark;
    std::vector<float> shadingGain;

    // Code 75 gives 1.0, code 160 about 1.69 and code 255 about 7.43; for 8-bit codes the divisor
    // never falls below 28.
    static double Gain(int c) { return 208.0 / (283 - c); }
    // Reflectance of the scene at optical pixel X and carriage step Y.
    double Reflectance(int X, int Y) const {
        if (Y < 591) return (mark && X < markX && Y < markY) ? 0.03 : 1.0;
        return 0.88;
    }
    // Illumination and pixel response: a 20 % fall-off to the edges and a ±2 % pixel pattern.
    static double Response(int X) {
        // u is -1 at optical pixel 66 and almost 1 at the last lit pixel, so the edges get 0.8 of
        // the centre's light. The pixel pattern depends on X alone, so repeated passes see the
        // same sensor.
        const double u = (X - 5466) / 5400.0;
        return (1 - 0.2 * u * u) * (1 + 0.02 * ((X * 7919 % 13) - 6) / 6.0);
    }
    static double DarkNoise(int X, int c) { return ((X * 31 + c * 7) % 21) - 10; }
    // 16-bit level of channel c at optical X on carriage step Y with the given codes.
    double Level(int c, int X, int Y, const uint8_t* g, const uint16_t* o) const {
        // The offset comes off before the gain. For a dark level of 5000, offset code 102 removes
        // 4543.8 and gain code 160 turns the remaining 456.2 into about 771; code 113 would remove
        // 5033.8 and clip the result to 0.
        double v = dark + DarkNoise(X, c);
        // Pixels outside the 10800 that start at 66 stay dark even with the lamp on.
        const bool lit = lampOn[selectedLamp] && X >= 66 && X < 66 + 10800;
        if (lit) v += lampWhite * (c == 2 ? 0.975 : 1.0) * Response(X) * Reflectance(X, Y);
        const double level = std::floor(Gain(g[c]) * (v - 44.547 * o[c]) + 0.5);
        return level < 0 ? 0 : level > 65535 ? 65535 : level;
    }

    uint8_t Ok(const char* name) { log.push_back(name); return 1; }

    uint8_t IsLampReady() override { return 1; }
    uint8_t Open() override { return 1; }
    uint8_t Close() override { return 1; }
    uint8_t GetIdentity(uint8_t*, AsicIdentity*) override { return 0; }
    uint8_t Configure(uint8_t*, const AsicConfigure*) override { return 0; }
    uint8_t HasAccessory(uint8_t) override { return 1; }
    uint16_t GetButtonCode() override { return 0; }
    uint16_t GetButtonBits() override { return 0; }
    uint8_t GetLampState(uint8_t lamp) override {
        // Only the selected lamp can be asked about. The 0 returned for the other one reads like
        // "off", so a caller has to look at GetLastCode to tell them apart.
        if (lamp != selectedLamp) { code = kAsicCodeLampState; return 0; }
        code = 0;
        return lampOn[lamp] ? 0xFF : 0;
    }
    uint8_t IsMotorBusy(uint8_t) override { code = 0; return (busy || stuckMotor) ? 1 : 0; }
    uint8_t Reserved10() override { return 0; }
    uint8_t Reserved11() override { return 0; }
    uint8_t IsAtHome(uint8_t) override { code = 0; return (!noHomeSensor && y <= 8) ? 1 : 0; }
    uint8_t CheckPaperFeed() override { return 0; }
    uint16_t GetCarriagePosition() override { return 252; }
    uint8_t SetScanTimer(uint16_t) override { return 1; }
    uint8_t SetLampTimer(uint16_t) override { return 1; }
    uint8_t SetLampPwm(uint8_t) override { return 1; }
    uint8_t SetAfeClamp(const uint8_t*) override { return Ok("clamp"); }
    uint8_t SetAfeOffset(const uint16_t* c) override { std::memcpy(offset, c, sizeof offset); return Ok("offset"); }
    uint8_t SetAfeGain(const uint8_t* c) override {
        // 0 fails at once, a positive n lets n more calls succeed first, and a negative value
        // never fails. With 2, the third call is the first to fail, and it leaves gain and log
        // untouched.
        if (failSetGainAfter == 0) return 0;
        if (failSetGainAfter > 0) --failSetGainAfter;
        std::memcpy(gain, c, sizeof gain);
        return Ok("gain");
    }
    uint8_t Reserved21(uint32_t) override { return 1; }
    uint8_t SetBulbState(uint8_t, uint8_t) override { return 1; }
    uint8_t SetLamp(uint8_t lamp, uint8_t on) override {
        // Switching a lamp on also selects it, while the other lamp keeps its flag and can no
        // longer be switched off until it is selected again.
        if (on) { selectedLamp = lamp; lampOn[lamp] = true; return Ok("lamp on"); }
        if (lamp != selectedLamp) return 0;
        lampOn[lamp] = false;
        return Ok("lamp off");
    }
    uint8_t EnableMotor(uint8_t, uint8_t on) override { if (!on) busy = false; return 1; }
    uint8_t SetHomingMode(uint8_t, uint8_t) override { return 1; }
    uint8_t SetMotionMode(uint8_t, uint8_t) override { return 1; }
    void Move(int32_t steps) {
        // Recorded before the stuck check, so a request shows up in moves even when the carriage
        // stays where it is.
        moves.push_back(steps);
        if (stuckMotor) return;
        y += steps;
        if (y < 0) y = 0;
        if (y > 16000) y = 16000;
    }
    // The step count exceeds the 16000-step travel, so the clamp in Move brings the carriage to 0
    // from any position.
    uint8_t MoveAtSpeed(float) override { log.push_back("return"); Move(-65535); return 1; }
    uint8_t MoveSteps(float, int32_t steps) override { log.push_back("move"); Move(steps); return 1; }
    uint8_t MoveWithProfile(int32_t steps, const MotionProfile* p) override {
        log.push_back("profile move");
        moves.push_back(steps);
        // Profile steps are fractions of a full step: -30534 with stepMode 2 moves the carriage
        // back 15267. The list moves keeps the undivided number.
        if (!stuckMotor) { y += steps / int32_t(p->stepMode ? p->stepMode : 1); if (y < 0) y = 0; }
        return 1;
    }
    uint8_t MoveWithProfileEx(int32_t steps, const MotionProfile* p) override { return MoveWithProfile(steps, p); }
    uint8_t ReadSystemBlock(uint8_t*) override { return 1; }
    uint8_t WriteSystemBlock(const uint8_t*) override { return 1; }
    uint8_t ReadNvramWords(uint8_t, uint8_t, uint16_t*) override { return 1; }
    uint8_t WriteNvramWords(uint8_t, uint8_t, const uint16_t*) override { return 1; }
    uint8_t SetGammaTables(const uint16_t*) override { return 1; }
    uint8_t SetShadingData(uint16_t pixels, const uint16_t* d, const float* g) override {
        shadingPixels = pixels;
        // Copies 43008 entries for each of three channels whatever the pixel count says, so the
        // caller's tables must be that long.
        shadingDark.assign(d, d + 3 * 43008);
        shadingGain.assign(g, g + 3 * 43008);
        return Ok("shading");
    }
    uint8_t SetScanParameters(uint8_t* size, const ScanBlock* b) override {
        *size = sizeof(ScanBlock);
        // A repeat keeps the earlier block, which is why the code below reads block and not b. The
        // start position is still taken afresh from the present y.
        if (!(b->flags & SBF_REPEAT)) block = *b;
        const bool moving = !(block.flags & SBF_MOTOR_OFF);
        passY = y + (moving ? int(block.startLine) : 0);
        passLine = 0;
        // The mark flag is tested first, so it wins over the motor flag. These names are what
        // failPass is compared with.
        log.push_back(block.flags & SBF_SCAN_OR_MARK ? "mark pass" : block.flags & SBF_MOTOR_OFF
                      ? (block.lines > 5 ? "dark pass" : "sample pass") : "white pass");  // samples have at most 5 lines
        passKind = log.back();
        return 1;
    }
    uint8_t ReadScanData(uint16_t lines, uint8_t* buffer, uint32_t) override {
        if (!failPass.empty() && passKind == failPass) return 1;
        const int channels = block.colorMode ? 1 : 3;
        // At 300 dpi each sample steps 4 optical pixels, and a resolution of 0 counts as 1200.
        // With the motor off the pitch below is 0, so all lines see the same carriage step.
        const int step = 1200 / (block.xDpi ? block.xDpi : 1200);
        const double pitch = (block.flags & SBF_MOTOR_OFF) ? 0 : 1200.0 / (block.yDpi ? block.yDpi : 1200);
        // passLine runs on across calls, so a pass can be read in pieces: at 300 dpi, after 10
        // lines the next one lies 40 steps past passY.
        for (int l = 0; l < lines; ++l, ++passLine) {
            const int Y = passY + int(passLine * pitch);
            for (int i = 0; i < block.pixels; ++i)
                for (int k = 0; k < channels; ++k) {
                    const int c = channels == 3 ? k : block.monoChannel;
                    const double v = Level(c, block.startPixel + i * step, Y, gain, offset);
                    const size_t idx = (size_t(l) * block.pixels + i) * channels + k;
                    // The byte count argument is ignored, so the buffer must hold lines × pixels ×
                    // channels samples, of two bytes for depth code 0x80 and otherwise one, the
                    // high byte.
                    if (block.depthCode == 0x80) reinterpret_cast<uint16_t*>(buffer)[idx] = uint16_t(v);
                    else buffer[idx] = uint8_t(int(v) >> 8);
                }
        }
        // Leaves the carriage one line pitch past the last line read, where a following pass or
        // move picks up.
        if (!(block.flags & SBF_MOTOR_OFF)) y = passY + int(passLine * pitch);
        return 0;
    }
    uint8_t EndScan() override { return 1; }
    uint8_t SetController(void*) override { return 1; }
    uint8_t LockNvram(uint8_t) override { return 1; }
    uint8_t SetIdleMode(uint8_t) override { return 1; }
    uint8_t SetScanActive(uint8_t) override { return 1; }
    uint8_t GetInstantWarmup(uint8_t*) override { return 1; }
    uint8_t SetInstantWarmup(uint8_t) override { return 1; }
    uint8_t PrepareOpen() override { return 1; }
    uint8_t Reserved47(uint32_t, uint32_t) override { return 0; }
    uint8_t Reserved48(uint32_t, uint32_t) override { return 0; }
    uint8_t Reserved49(uint32_t) override { return 1; }
    uint8_t QueryScanStatus(uint8_t*, uint8_t*) override { return 0; }
    uint8_t Reserved51(uint32_t) override { return 0; }
    uint8_t Reserved52() override { return 0; }
    uint8_t Reserved53() override { return 0; }
    uint32_t GetLastCode() override { return code; }
    uint8_t SetWaitTime(uint32_t) override { return 1; }
};
