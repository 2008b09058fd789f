// The simulated chip's scan side: front-end levels, the trigger decode (first line, pitch), pure
// moves, FIFO delivery, gamma and shading on the chip, the optics and scene, lamp and timing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "Gamma.h"
#include "Image.h"
#include "SimDriver.h"
#include "TestChart.h"

using namespace simtest;

namespace {

std::unique_ptr<SimDevice> Flat(std::function<void(ScenarioConfig&)> tweak = {}) {
    auto d = std::make_unique<SimDevice>();
    ScenarioConfig c;
    c.prnu = 0;
    c.falloff = 0;
    c.dsnu = 0;
    c.warm = true;
    if (tweak) tweak(c);
    std::string err;
    EXPECT_TRUE(d->LoadConfig(c, err)) << err;
    return d;
}

struct Prog {
    int channels = 3, mono = 1, bits = 16, q = 1, dpiReg = 1200;
    int start = 100;
    uint32_t pixels = 16, lines = 4;
    uint32_t lineReg = 11600, z = 1, dummy = 0;
    bool motor = false, fast = false, back = false, autoHome = false, shading = false, gamma = false;
    uint32_t feed = 1;
    int countA = 4;
    uint16_t top = 3200;
    int stScan = 2, stFast = 2, lFast = 4, u = 0;
};

uint8_t StepCode(int st) { return st == 1 ? 0x00 : st == 2 ? 0x40 : 0x80; }

uint32_t BytesPerLine(const Prog& p) { return p.pixels * p.channels * (p.bits == 16 ? 2 : 1); }

void Program(SimDriver& drv, const Prog& p, bool trigger = true) {
    drv.PowerOn();
    uint8_t r04 = p.bits == 16 ? 0x40 : 0;
    if (p.channels == 1) r04 |= uint8_t((p.mono + 1) << 2);
    drv.Set(0x04, r04);
    drv.Set(0x18, uint8_t(p.q - 1));
    int end = p.start + int(std::ceil(double(p.pixels) * 1200 / p.dpiReg));
    drv.Set16(0x30, p.start + 18);
    drv.Set16(0x32, end + 18);
    drv.Set16(0x2C, p.dpiReg);
    drv.Set24(0x35, 2000 + BytesPerLine(p));
    drv.Set24(0x25, p.lines);
    drv.Set(0x1C, uint8_t(p.z == 1 ? 0 : p.z == 2 ? 1 : p.z == 4 ? 2 : 3));
    drv.Set16(0x38, p.lineReg);
    drv.Set(0x1E, uint8_t(p.dummy));
    drv.Set(0x02, uint8_t((p.motor ? 0x10 : 0) | (p.fast ? 0x08 : 0) | (p.back ? 0x04 : 0) | (p.autoHome ? 0x20 : 0)));
    drv.Set24(0x3D, p.feed);
    drv.Set(0x21, uint8_t(p.countA / 2));
    std::vector<uint16_t> table(p.countA, 9000);
    table.back() = p.top;
    drv.WriteWords(4096, table);
    drv.Set(0x67, StepCode(p.stScan));
    drv.Set(0x68, StepCode(p.stFast));
    drv.Set(0x6A, uint8_t(p.lFast / 2));
    drv.Set(0x1F, uint8_t(p.u));
    drv.Set(0x05, uint8_t(0x40 | (p.gamma ? 0x08 : 0)));
    drv.Set(0x03, 0x10);  // reflective lamp on
    drv.Set(0x0D, 1);
    drv.Set(0x01, uint8_t(1 | (p.shading ? 0x20 : 0)));
    if (trigger) drv.Set(0x0F, 0xFF);
}

std::vector<uint16_t> Words(const std::vector<uint8_t>& b) {
    std::vector<uint16_t> w(b.size() / 2);
    for (size_t i = 0; i < w.size(); ++i) w[i] = uint16_t(b[2 * i] | b[2 * i + 1] << 8);
    return w;
}

}  // namespace

TEST(Afe, LevelFormula) {
    EXPECT_NEAR(afe::Gain(75), 1.0, 1e-12);
    EXPECT_NEAR(afe::Gain(160), 1.691, 5e-4);
    EXPECT_NEAR(afe::Gain(213), 2.971, 5e-4);
    struct Case {
        double mv;
        int gainCode, offset;
        int level;
    } cases[] = {
        {215, 75, 0, int(std::lround(215 * 65535.0 / 3000))},
        {215, 160, 0, int(std::lround(208.0 / 123 * 215 * 65535.0 / 3000))},
        // one offset code is worth 44.55 levels before the gain
        {215, 160, 1, int(std::lround(208.0 / 123 * (215 - 520.0 / 255) * 65535.0 / 3000))},
        {215, 160, 102, int(std::lround(208.0 / 123 * (215 - 102 * 520.0 / 255) * 65535.0 / 3000))},
        {215, 75, 255, 0},         // a larger code lowers the level, down to 0
        {2900, 213, 0, 65535},     // clipped at full scale, never wrapped
    };
    for (const auto& c : cases)
        EXPECT_EQ(afe::Level(c.mv, afe::Gain(c.gainCode), c.offset), c.level) << c.mv << " " << c.gainCode;
}

TEST(ScanEngine, DarkLevelsFollowTheFrontEndRegisters) {
    // Optical black (sensor px 14..61) is dark with the lamp on; level = formula of the AFE.
    struct Case {
        int gainCode, offset;
    } cases[] = {{160, 0}, {160, 102}, {75, 10}, {213, 255}};
    for (const auto& c : cases) {
        auto d = Flat();
        SimDriver drv(*d);
        Prog p;
        p.start = 20;
        p.pixels = 30;
        p.lines = 2;
        drv.PowerOn();
        for (int ch = 0; ch < 3; ++ch) {
            drv.SetAfe(uint8_t(0x28 + ch), uint16_t(c.gainCode));
            drv.SetAfe(uint8_t(0x20 + ch), uint16_t(c.offset));
        }
        Program(drv, p);
        auto w = Words(drv.ReadData(0x45, BytesPerLine(p) * p.lines));
        ASSERT_EQ(w.size(), size_t(p.pixels * 3 * p.lines));
        for (uint32_t i = 0; i < p.pixels; ++i) {
            double mv = sensor::kDarkMv + (((p.start + i) & 1) ? -0.5 : 0.5);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(w[i * 3 + ch], afe::Level(mv, afe::Gain(c.gainCode), c.offset), 1)
                    << "px " << i << " gain " << c.gainCode << " offset " << c.offset;
        }
    }
}

TEST(ScanEngine, TriggerDecodesFirstLineAndPitch) {
    struct Case {
        const char* what;
        Prog p;
        double yStart;
        double yFirst, pitch;
    };
    auto make = [](auto f) {
        Prog p;
        p.motor = true;
        f(p);
        return p;
    };
    std::vector<Case> cases = {
        // reference-mark pass: 25600 / (3200 * 2) = 4 steps per line
        {"mark pass", make([](Prog& p) { p.lineReg = 25600; p.top = 3200; p.feed = 12; p.countA = 4; }), 0,
         12 / 2.0 + 4 / 2.0, 4.0},
        // white pass: dummy 1, 2 * 8500 / (1416 * 2)
        {"white pass", make([](Prog& p) { p.dummy = 1; p.lineReg = 8500; p.top = 1416; p.feed = 20; p.countA = 8; }), 27,
         27 + 20 / 2.0 + 8 / 2.0, 2.0 * 8500 / (1416 * 2)},
        // fast feed: (F + 2 L_fast) / st_fast + (count_A + u) / st_scan
        {"fast feed", make([](Prog& p) { p.fast = true; p.feed = 1000; p.lFast = 30; p.stFast = 4; p.countA = 6; p.u = 3; p.stScan = 2; p.lineReg = 8500; p.top = 531; p.stScan = 4; }), 0,
         (1000 + 2 * 30) / 4.0 + (6 + 3) / 4.0, 8500.0 / (531 * 4)},
        {"toward home", make([](Prog& p) { p.back = true; p.feed = 100; p.countA = 4; }), 500, 500 - 100 / 2.0 - 4 / 2.0,
         25600.0 / 6400 * 0 + 11600.0 / (3200 * 2)},
        {"motor off: stationary", make([](Prog& p) { p.motor = false; p.feed = 100; }), 300, 300, 0},
    };
    for (const auto& c : cases) {
        auto d = Flat([&](ScenarioConfig& s) { s.startY = c.yStart; });
        SimDriver drv(*d);
        Program(drv, c.p);
        const ScanParams& sp = d->Chip().Engine().Params();
        EXPECT_NEAR(sp.yFirst, c.yFirst, 1e-9) << c.what;
        EXPECT_NEAR(sp.pitch, c.pitch, 1e-9) << c.what;
        EXPECT_EQ(d->GetTrace().WarningCount(), 0) << c.what << ": " << d->GetTrace().Warnings().front();
    }
}

TEST(ScanEngine, DecodesFormatWindowAndResampling) {
    struct Case {
        int channels, bits, q, dpiReg;
        uint32_t pixels;
    } cases[] = {{3, 16, 1, 1200, 40}, {1, 8, 4, 1200, 300}, {1, 16, 4, 200, 452}, {3, 8, 2, 600, 101}};
    for (const auto& c : cases) {
        auto d = Flat();
        SimDriver drv(*d);
        Prog p;
        p.channels = c.channels;
        p.bits = c.bits;
        p.q = c.q;
        p.dpiReg = c.dpiReg;
        p.pixels = c.pixels;
        p.start = 30;
        Program(drv, p);
        const ScanParams& sp = d->Chip().Engine().Params();
        EXPECT_EQ(sp.pixels, c.pixels);
        EXPECT_EQ(sp.channels, c.channels);
        EXPECT_EQ(sp.bits, c.bits);
        EXPECT_EQ(sp.q, c.q);
        EXPECT_EQ(sp.bytesPerLine, BytesPerLine(p));
        EXPECT_EQ(d->GetTrace().WarningCount(), 0);
    }
    // A max-words register that does not match the line length is flagged.
    auto d = Flat();
    d->GetTrace().SetCapture(true);
    SimDriver drv(*d);
    Prog p;
    Program(drv, p, false);
    drv.Set24(0x35, 2000 + 1);
    drv.Set(0x0F, 0xFF);
    EXPECT_EQ(d->GetTrace().WarningCount(), 1);
}

TEST(Motor, PureMovesTravelTheRequestedSteps) {
    struct Case {
        double from;
        int n;
        bool back;
        double to;
    } cases[] = {{0, 189, false, 189}, {0, 378, false, 378}, {189, 94, true, 95}, {0, 236, false, 236},
                 {189, 65535, true, 0}, {15000, 2000, false, Motor::kEndStop}};
    for (const auto& c : cases) {
        auto d = Flat([&](ScenarioConfig& s) { s.startY = c.from; });
        SimDriver drv(*d);
        drv.PowerOn();
        // Move(rate, n): k = 4 fast-table entries, feed = (n - k) * 2, fast step type 2.
        drv.WriteWords(4192, {900, 800, 700, 600});
        drv.Write({0x02, uint8_t(0x18 | (c.back ? 0x04 : 0)), 0x6A, 2, 0x68, 0x40, 0x01, 0});
        drv.Set24(0x3D, uint32_t((c.n - 4) * 2));
        drv.Set(0x0F, 0xFF);
        EXPECT_NEAR(d->Chip().CarriageMotor().Position(d->Clock().NowMs()), c.to, 1e-9) << c.n;
        EXPECT_EQ((drv.Reg(0x41) & 0x08) != 0, c.to <= Motor::kHomeZone) << c.n;
    }
    // A negative feed written as 18 bits runs away to the end stop: clamped and logged.
    auto d = Flat();
    SimDriver drv(*d);
    drv.PowerOn();
    drv.Write({0x02, 0x18, 0x6A, 2, 0x68, 0x40});
    drv.Set24(0x3D, uint32_t((3 - 4) * 2) & 0x3FFFF);
    drv.Set(0x0F, 0xFF);
    EXPECT_NEAR(d->Chip().CarriageMotor().Position(d->Clock().NowMs()), Motor::kEndStop, 1e-9);
    ASSERT_EQ(d->GetTrace().WarningCount(), 1);
    EXPECT_NE(d->GetTrace().Warnings()[0].find("runaway"), std::string::npos);
}

TEST(Motor, FaultsAndPacedBusy) {
    auto move = [](SimDriver& drv, int n) {
        drv.Write({0x02, 0x18, 0x6A, 2, 0x68, 0x40});
        drv.Set24(0x3D, uint32_t((n - 4) * 2));
        drv.Set(0x0F, 0xFF);
    };
    {
        auto d = Flat([](ScenarioConfig& s) { s.faults.carriageLock = true; });
        SimDriver drv(*d);
        drv.PowerOn();
        move(drv, 189);
        EXPECT_EQ(drv.Reg(0x41) & 0x09, 0x08);  // not busy, still home
    }
    {
        auto d = Flat([](ScenarioConfig& s) { s.faults.motorStuckBusy = true; });
        SimDriver drv(*d);
        EXPECT_EQ(drv.Reg(0x41) & 1, 1);
        EXPECT_EQ(drv.Reg(0x40) & 6, 6);
    }
    {
        auto d = Flat([](ScenarioConfig& s) { s.faults.homeSensor = 1; });
        SimDriver drv(*d);
        EXPECT_EQ(drv.Reg(0x41) & 0x08, 0);
    }
    {
        auto d = Flat([](ScenarioConfig& s) { s.paced = true; });
        SimDriver drv(*d);
        drv.PowerOn();
        drv.WriteWords(4192, {1000, 1000, 1000, 1000});  // 1000 * 0.5 us * 2 = 1 ms per step
        move(drv, 200);
        EXPECT_EQ(drv.Reg(0x41) & 1, 1);
        d->Clock().Advance(150);
        EXPECT_EQ(drv.Reg(0x41) & 1, 1);
        d->Clock().Advance(60);
        EXPECT_EQ(drv.Reg(0x41) & 1, 0);
        EXPECT_NEAR(d->Chip().CarriageMotor().Position(d->Clock().NowMs()), 200, 1e-9);
        // Clearing motor power stops a move.
        drv.Write({0x02, 0x1C});
        drv.Set24(0x3D, (100 - 4) * 2);
        drv.Set(0x0F, 0xFF);
        d->Clock().Advance(50);
        drv.Set(0x02, 0x00);
        d->Clock().Advance(500);
        double y = d->Chip().CarriageMotor().Position(d->Clock().NowMs());
        EXPECT_GT(y, 100);
        EXPECT_LT(y, 200);
    }
}

// What the chip would not take while its carriage moves (paced): a new move, a motor table
// upload, and being let go with the motor enabled; each is fine once the move has ended or the
// motor is off.
TEST(Motor, StrictWhileTheCarriageMoves) {
    const struct {
        const char* what;
        bool waitFirst;    // let the first move end before the next request
        int next;          // 0 a second move, 1 a motor table upload, 2 a gamma table upload,
                           // 3 close the device, 4 motor off then close
        const char* warning;
    } cases[] = {
        {"move while moving", false, 0, "move triggered while the carriage moves"},
        {"move after the move", true, 0, nullptr},
        {"motor table while moving", false, 1, "motor table upload at 4160 while the carriage moves"},
        {"motor table after the move", true, 1, nullptr},
        {"gamma table while moving", false, 2, nullptr},
        {"let go while moving", false, 3, "device released with the motor enabled"},
        {"let go after the move", true, 3, nullptr},
        {"motor off, let go", false, 4, nullptr},
    };
    for (const auto& c : cases) {
        auto d = Flat([](ScenarioConfig& s) { s.paced = true; });
        SimDriver drv(*d);
        drv.PowerOn();
        drv.WriteWords(4192, {1000, 1000, 1000, 1000});  // 1 ms per step: 200 steps take 200 ms
        drv.Write({0x02, 0x18, 0x6A, 2, 0x68, 0x40, 0x01, 0});
        drv.Set24(0x3D, (200 - 4) * 2);
        drv.Set(0x0F, 0xFF);
        if (c.waitFirst) d->Clock().Advance(250);
        switch (c.next) {
        case 0: drv.Set(0x0F, 0xFF); break;
        case 1: drv.WriteWords(4160, {500, 500}); break;
        case 2: drv.WriteRegion(true, 0, std::vector<uint8_t>(512, 1)); break;
        case 4: drv.Set(0x02, 0x00); [[fallthrough]];
        case 3: d->Close(drv.h); break;
        }
        if (c.warning) {
            ASSERT_EQ(d->WarningCount(), 1) << c.what;
            EXPECT_NE(d->GetTrace().Warnings()[0].find(c.warning), std::string::npos) << d->GetTrace().Warnings()[0];
        } else {
            EXPECT_EQ(d->WarningCount(), 0) << c.what << ": " << d->GetTrace().Warnings().front();
        }
    }
}

TEST(ScanEngine, FifoDeliversExactlyTheProgrammedLines) {
    auto d = Flat();
    d->GetTrace().SetCapture(true);
    SimDriver drv(*d);
    Prog p;
    p.lines = 30;
    p.pixels = 100;
    Program(drv, p);
    uint32_t b = BytesPerLine(p);
    EXPECT_EQ(drv.Reg(0x41) & 0x10, 0x10);
    EXPECT_EQ(drv.Reg24(0x42), b * p.lines / 2);
    // 24-line pieces, then the rest.
    bool ok;
    auto first = drv.ReadData(0x45, 24 * b, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(drv.Reg24(0x42), b * 6 / 2);
    auto rest = drv.ReadData(0x45, 6 * b, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rest.size(), 6u * b);
    EXPECT_EQ(drv.Reg(0x41) & 0x10, 0);
    EXPECT_EQ(drv.Reg24(0x42), 0u);
    EXPECT_EQ(d->GetTrace().WarningCount(), 0);
    // Once the scan is over, select 0x45 reads memory again (not the stream).
    auto mem = drv.ReadMemory(kSystemBlockAddress, 514);
    EXPECT_EQ(mem.size(), 514u);
    // A repeat block (line count + trigger only) gives fresh lines; a data-path reset drops them.
    drv.Set24(0x25, 10);
    drv.Set(0x0F, 0xFF);
    EXPECT_EQ(drv.Reg24(0x42), b * 10 / 2);
    drv.ReadData(0x45, 2 * b);
    drv.Set(0x0D, 1);
    EXPECT_EQ(drv.Reg(0x41) & 0x10, 0);
    EXPECT_EQ(drv.Reg24(0x42), 0u);
    // Asking for more than the scan holds fails at once instead of hanging.
    drv.Set24(0x25, 2);
    drv.Set(0x0F, 0xFF);
    drv.ReadData(0x45, 3 * b, &ok);
    EXPECT_FALSE(ok);
    EXPECT_GE(d->GetTrace().WarningCount(), 1);
}

TEST(ScanEngine, FifoFillsWithTimeWhenPaced) {
    auto d = Flat([](ScenarioConfig& s) { s.paced = true; });
    SimDriver drv(*d);
    Prog p;
    p.lines = 10;
    p.lineReg = 11600;  // 5.8 ms per line
    p.motor = true;
    p.feed = 2500 * 2;  // 2502 steps: about a second of feed at 2500 steps/s
    Program(drv, p);
    uint32_t b = BytesPerLine(p);
    // While feeding: bit 6 set, no line capture yet, nothing buffered.
    EXPECT_EQ(drv.Reg(0x41) & 0x50, 0x40);
    EXPECT_EQ(drv.Reg24(0x42), 0u);
    d->Clock().Advance(1001);
    EXPECT_EQ(drv.Reg(0x41) & 0x50, 0x10);
    EXPECT_LE(drv.Reg24(0x42), b / 2);
    d->Clock().Advance(5.8 * 4 + 0.01);
    uint32_t words = drv.Reg24(0x42);
    EXPECT_GE(words, 4 * b / 2);
    EXPECT_LT(words, 6 * b / 2);
    // A read of everything completes: the virtual clock moves on to the last line.
    bool ok;
    EXPECT_EQ(drv.ReadData(0x45, 10 * b, &ok).size(), 10u * b);
    EXPECT_TRUE(ok);
}

TEST(Gamma, LookupFromChipTables) {
    uint16_t identity[256], inverted[256];
    for (int v = 0; v < 256; ++v) {
        identity[v] = uint16_t(256 * v);
        inverted[v] = uint16_t(256 * (255 - v));
    }
    auto id = BuildGammaLut(identity, false, false, false);
    auto inv = BuildGammaLut(inverted, false, false, true);
    struct Case {
        uint32_t in;
        uint8_t id, inv;
    } cases[] = {{0, 0, 255}, {255, 0, 255}, {256, 1, 254}, {32768, 128, 127}, {65535, 255, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(id[c.in], c.id) << c.in;
        EXPECT_EQ(inv[c.in], c.inv) << c.in;
    }
    // A square-root-like curve clipped to 20..200: entry[0] is the lowest value, padding above.
    uint16_t e[256];
    for (int v = 0; v < 256; ++v) e[v] = v < 20 ? 0 : v > 200 ? 0xFFFF : uint16_t((v - 20) * (v - 20) * 2);
    e[0] = 20;
    auto c = BuildGammaLut(e, true, true, false);
    EXPECT_EQ(c[0], 20);
    EXPECT_EQ(c[2 * 100 * 100], 120);
    EXPECT_EQ(c[65535], 200);
}

TEST(ScanEngine, ChipAppliesGammaToEightBitOutput) {
    auto d = Flat();
    SimDriver drv(*d);
    Prog p;
    p.channels = 3;
    p.bits = 8;
    p.start = 2000;  // lit strip at home
    p.lines = 1;
    Program(drv, p, false);
    std::vector<uint8_t> inv(512);
    for (int v = 0; v < 256; ++v) {
        uint16_t w = uint16_t(256 * (255 - v));
        inv[2 * v] = uint8_t(w);
        inv[2 * v + 1] = uint8_t(w >> 8);
    }
    for (uint32_t t = 0; t < 3; ++t) drv.WriteRegion(true, 256 * t, inv);
    drv.Set(0x08, 0x40);
    drv.Set(0x0F, 0xFF);
    auto plain = drv.ReadData(0x45, BytesPerLine(p));
    drv.Set(0x05, 0x48);
    drv.Set24(0x25, 1);
    drv.Set(0x0F, 0xFF);
    auto withGamma = drv.ReadData(0x45, BytesPerLine(p));
    ASSERT_EQ(plain.size(), withGamma.size());
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(withGamma[i], 255 - plain[i]) << i;
}

TEST(ScanEngine, HardwareShadingUsesTheChipLayout) {
    auto d = Flat();
    SimDriver drv(*d);
    Prog p;
    p.start = 600;
    p.pixels = 200;
    p.lines = 1;
    drv.PowerOn();
    for (int ch = 0; ch < 3; ++ch) drv.SetAfe(uint8_t(0x28 + ch), 75);
    Program(drv, p);
    auto plain = Words(drv.ReadData(0x45, BytesPerLine(p)));
    // Gains per merged px m: 1 + (m % 4) / 4, dark 100: six leading pairs, then 6 words per px,
    // two words skipped after every 510.
    int n = p.start + int(p.pixels) + 10;
    std::vector<uint16_t> image;
    auto put = [&](uint16_t w) {
        if (image.size() % 512 == 510) {
            image.push_back(0);
            image.push_back(0);
        }
        image.push_back(w);
    };
    for (int i = 0; i < 6; ++i) put(0), put(0xFFFF);
    for (int m = 0; m < n; ++m)
        for (int ch = 0; ch < 3; ++ch) put(100), put(uint16_t(16384 * (1 + (m % 4) / 4.0)));
    drv.WriteWords(0, image);
    drv.Set(0x01, 0x21);
    drv.Set24(0x25, 1);
    drv.Set(0x0F, 0xFF);
    auto shaded = Words(drv.ReadData(0x45, BytesPerLine(p)));
    ASSERT_EQ(shaded.size(), plain.size());
    for (uint32_t i = 0; i < p.pixels; ++i) {
        int m = p.start + int(i);
        for (int ch = 0; ch < 3; ++ch) {
            double want = std::min(65535.0, std::floor((plain[i * 3 + ch] - 100) * (1 + (m % 4) / 4.0)));
            EXPECT_NEAR(shaded[i * 3 + ch], want, 1) << "px " << i;
        }
    }
}

namespace {
// One 1200-dpi grey line at carriage y (stationary, the carriage placed there).
std::vector<uint8_t> GreyLine(SimDevice& d, double y, int start, uint32_t pixels, int mono = 1) {
    SimDriver drv(d);
    d.Chip().CarriageMotor().Place(y);
    drv.PowerOn();
    for (int ch = 0; ch < 3; ++ch) {
        drv.SetAfe(uint8_t(0x28 + ch), 160);  // the lamp-check gain
        drv.SetAfe(uint8_t(0x20 + ch), 95);   // black near 0
    }
    Prog p;
    p.channels = 1;
    p.mono = mono;
    p.bits = 8;
    p.start = start;
    p.pixels = pixels;
    p.lines = 1;
    p.lineReg = 11600;
    Program(drv, p);
    auto b = drv.ReadData(0x45, pixels);
    d.Close(drv.h);
    return b;
}
}  // namespace

TEST(Optics, CalibrationAreaMarkAndGlass) {
    auto d = Flat();
    struct Case {
        double y;
        int x;
        bool dark;
    } cases[] = {
        {100, 200, true},     // reference mark
        {100, 400, false},    // strip
        {300, 200, false},    // below the mark: strip
        {540, 2000, true},    // frame between strip and glass
        {700, 300, true},     // frame left of the glass
    };
    for (const auto& c : cases) {
        auto line = GreyLine(*d, c.y, c.x, 4);
        ASSERT_EQ(line.size(), 4u);
        if (c.dark)
            EXPECT_LT(line[1], 90) << c.y << "," << c.x;
        else
            EXPECT_GT(line[1], 150) << c.y << "," << c.x;
    }
    auto noMark = Flat([](ScenarioConfig& s) { s.mark = false; });
    EXPECT_GT(GreyLine(*noMark, 100, 200, 4)[1], 150);
    // Dust specks darken a few pixels of the strip somewhere.
    auto dusty = Flat([](ScenarioConfig& s) { s.dust = 40; });
    int dark = 0;
    for (double y = 0; y < 480; y += 4) {
        auto l = GreyLine(*dusty, y, 300, 2000);
        for (uint8_t v : l) dark += v < 150;
    }
    EXPECT_GT(dark, 0);
}

TEST(Optics, ColourRowsAreOffsetAndTheChartIsThere) {
    auto d = Flat();
    // The registration square's top edge (chart y 70 mm) seen by each colour row.
    double edgeY = geometry::kGlassY + (chart::kYMm + chart::kSquareY0) * 1200 / 25.4;
    int x = int(geometry::kGlassX + (chart::kXMm + chart::kSquareX0 + 20) * 1200 / 25.4);
    auto firstDark = [&](int mono) {
        for (double y = edgeY - 60; y < edgeY + 60; y += 1)
            if (GreyLine(*d, y, x, 2, mono)[0] < 60) return y;
        return -1.0;
    };
    double r = firstDark(0), g = firstDark(1), b = firstDark(2);
    EXPECT_NEAR(g, edgeY, 7);  // within one chart pixel
    EXPECT_NEAR(r, g - 24, 1);
    EXPECT_NEAR(b, g + 24, 1);
    // Pure patches: red patch is bright in red only.
    double py = geometry::kGlassY + (chart::kYMm + 20) * 1200 / 25.4;
    int px = int(geometry::kGlassX + (chart::kXMm + chart::kPatchX0 + 10) * 1200 / 25.4);
    EXPECT_GT(GreyLine(*d, py - 24, px, 2, 0)[0], 150);
    EXPECT_LT(GreyLine(*d, py, px, 2, 1)[0], 60);
    EXPECT_LT(GreyLine(*d, py + 24, px, 2, 2)[0], 60);
}

TEST(Optics, DocumentFromBmpAndPatternMode) {
    // A 2 x 1 BMP at 10 dpi: a black and a white pixel at the glass origin.
    const char* path = "usbscan_doc_test.bmp";
    {
        uint8_t bmp[62] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24};
        uint8_t pixels[8] = {0, 0, 0, 255, 255, 255, 0, 0};
        FILE* f = fopen(path, "wb");
        ASSERT_TRUE(f);
        fwrite(bmp, 1, 54, f);
        fwrite(pixels, 1, 8, f);
        fclose(f);
    }
    auto d = Flat([&](ScenarioConfig& s) {
        s.docs.push_back({path, 0, 0, 10});
    });
    double y = geometry::kGlassY + 60;
    EXPECT_LT(GreyLine(*d, y, int(geometry::kGlassX) + 30, 2)[0], 40);
    EXPECT_GT(GreyLine(*d, y, int(geometry::kGlassX) + 220, 2)[0], 200);
    std::remove(path);
    // Broken documents are reported.
    RgbImage im;
    std::string err;
    uint8_t junk[60] = {'B', 'M'};
    EXPECT_FALSE(DecodeBmp24(junk, sizeof junk, im, err));
    EXPECT_FALSE(LoadBmp24("/nonexistent.bmp", im, err));
    ScenarioConfig bad;
    bad.docs.push_back({"/nonexistent.bmp", 0, 0, 100});
    SimDevice dev;
    EXPECT_FALSE(dev.LoadConfig(bad, err));
    // Pattern mode: inside the glass every sample is (line, column) in 1200-dpi units.
    auto pat = Flat([](ScenarioConfig& s) { s.pattern = true; });
    SimDriver drv(*pat);
    pat->Chip().CarriageMotor().Place(geometry::kGlassY + 300);
    Prog p;
    p.channels = 3;
    p.start = int(geometry::kGlassX) + 10;
    p.pixels = 4;
    p.lines = 1;
    Program(drv, p);
    auto w = Words(drv.ReadData(0x45, BytesPerLine(p)));
    for (uint32_t i = 0; i < p.pixels; ++i) {
        int col = 10 + int(i);
        int line = 300 - ((col & 1) ? sensor::kStagger : 0);
        EXPECT_EQ(w[i * 3 + 1], uint16_t(((line & 0xFF) << 8) | (col & 0xFF))) << i;
        EXPECT_EQ(w[i * 3 + 0], uint16_t((((line + 24) & 0xFF) << 8) | (col & 0xFF))) << i;
    }
}

TEST(Lamp, WarmUpCoolingAndTimer) {
    auto d = Flat([](ScenarioConfig& s) {
        s.warm = false;
        s.tauOn = 2;
    });
    SimDriver drv(*d);
    drv.PowerOn();
    auto luminance = [&] {
        auto l = GreyLine(*d, 50, 3000, 8);
        return l[3];
    };
    drv.Set(0x03, 0x10);
    int cold = luminance();
    d->Clock().Advance(20000);
    int warm = luminance();
    EXPECT_GT(warm, cold * 1.5);
    // Brief off/on gaps barely cool it.
    drv.Set(0x03, 0x00);
    d->Clock().Advance(50);
    drv.Set(0x03, 0x10);
    EXPECT_NEAR(luminance(), warm, 1);
    // The actual-lamp bit follows power and selection.
    EXPECT_EQ(drv.Reg(0x41) & 0x04, 0x04);
    drv.Set(0x03, 0x30);  // transparency lamp selected and on
    EXPECT_EQ(drv.Reg(0x41) & 0x04, 0x04);
    drv.Set(0x03, 0x20);
    EXPECT_EQ(drv.Reg(0x41) & 0x04, 0);
    // Lamp-off timer: 2 minutes x multiplier 1.
    drv.Write({0x05, 0x40, 0x03, 0x92});
    d->Clock().Advance(119000);
    EXPECT_EQ(drv.Reg(0x41) & 0x04, 0x04);
    d->Clock().Advance(2000);
    EXPECT_EQ(drv.Reg(0x41) & 0x04, 0);
    // Dead lamp: nearly no light on the strip.
    auto dead = Flat([](ScenarioConfig& s) { s.brightness = 20; });
    SimDriver dd(*dead);
    EXPECT_LT(GreyLine(*dead, 50, 3000, 4)[1], 40);
}

TEST(SimDevice, SoakOfShortOpenScanCloseCycles) {
    auto d = Flat();
    for (int i = 0; i < 300; ++i) {
        SimDriver drv(*d);
        ASSERT_NE(drv.h, 0u);
        Prog p;
        p.lines = 3;
        p.pixels = 64;
        p.motor = (i % 2) == 0;
        Program(drv, p);
        bool ok;
        // Every third cycle stops in the middle of the scan.
        uint32_t n = (i % 3 == 0) ? BytesPerLine(p) : BytesPerLine(p) * p.lines;
        drv.ReadData(0x45, n, &ok);
        ASSERT_TRUE(ok);
        drv.Write({0x01, 0, 0x0D, 1});
        drv.Reg24(0x4B);
        ASSERT_TRUE(d->Close(drv.h));
    }
    EXPECT_EQ(d->WarningCount(), 0);
    EXPECT_NE(d->StateJson().find("\"handles\":0"), std::string::npos);
}

TEST(ScanEngine, BulkReadFaultDuringAScan) {
    auto d = Flat();
    SimDriver drv(*d);
    Prog p;
    p.lines = 40;
    p.pixels = 100;
    Program(drv, p);
    std::string err;
    ASSERT_TRUE(d->SetFault("bulk_read_fail_at=5000", err));
    uint32_t b = BytesPerLine(p);
    bool ok = true;
    auto first = drv.ReadData(0x45, 8 * b, &ok);  // 4800 bytes
    EXPECT_TRUE(ok);
    auto second = drv.ReadData(0x45, 8 * b, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(second.size(), 200u);
}

TEST(ScanEngine, CalibrationPassesOfTheDefaultSceneLandOnTarget) {
    // The default scenario (non-uniformity on), read the way the calibration passes read it.
    auto d = std::make_unique<SimDevice>();
    ScenarioConfig cfg;
    cfg.warm = true;
    std::string err;
    ASSERT_TRUE(d->LoadConfig(cfg, err));
    SimDriver drv(*d);
    drv.PowerOn();
    auto afe = [&](int gain, int offset) {
        for (int ch = 0; ch < 3; ++ch) {
            drv.SetAfe(uint8_t(0x28 + ch), uint16_t(gain));
            drv.SetAfe(uint8_t(0x20 + ch), uint16_t(offset));
        }
    };
    // Dark levels: 16 px colour 16-bit at 300 dpi (q 4), optical black at merged px 5..13.
    afe(160, 0);
    Prog dark;
    dark.q = 4;
    dark.start = 0;
    dark.pixels = 16;
    dark.lines = 5;
    Program(drv, dark);
    auto w = Words(drv.ReadData(0x45, BytesPerLine(dark) * dark.lines));
    // The one-shot offset search: t = round((dark - 768) / g / 44.547), then the dark is at 768.
    double g = afe::Gain(160);
    int t[3];
    for (int ch = 0; ch < 3; ++ch) {
        double level = w[(4 * 16 + 8) * 3 + ch];
        ASSERT_GE(level, 768);
        t[ch] = int(std::lround((level - 768) / g / 44.547));
        EXPECT_GE(t[ch], 1);
        EXPECT_LE(t[ch], 254);
        drv.SetAfe(uint8_t(0x20 + ch), uint16_t(t[ch]));
    }
    drv.Set24(0x25, dark.lines);
    drv.Set(0x0F, 0xFF);
    w = Words(drv.ReadData(0x45, BytesPerLine(dark) * dark.lines));
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(w[(4 * 16 + 8) * 3 + ch], 768, g * 44.547 / 2 + 1) << ch;
    // Luminance: green 16-bit at 50 dpi (dpi register 200, q 4), 452 px, the centre 82 %.
    afe(160, 100);
    Prog lum;
    lum.channels = 1;
    lum.mono = 1;
    lum.q = 4;
    lum.dpiReg = 200;
    lum.start = int(geometry::kGlassX) / 4;
    lum.pixels = 452;
    lum.lines = 2;
    Program(drv, lum);
    auto lw = Words(drv.ReadData(0x45, BytesPerLine(lum) * lum.lines));
    double sum = 0;
    int n = 0;
    for (int i = 40; i < 412; ++i, ++n) sum += lw[452 + i];
    double luminance = sum / n / 256;
    EXPECT_GT(luminance, 120);
    EXPECT_LT(luminance, 256);
    // Reference mark: 8-bit green at 300 dpi, gain 213, moving 4 steps per line from step 8;
    // the dark-to-white edges sit near output px (278 - 64) / 4 and line (265 - 8) / 4.
    afe(213, 100);
    Prog mark;
    mark.channels = 1;
    mark.mono = 1;
    mark.bits = 8;
    mark.q = 4;
    mark.start = 16;
    mark.pixels = 300;
    mark.lines = 106;
    mark.motor = true;
    mark.lineReg = 25600;
    mark.top = 3200;
    mark.feed = 12;  // (12 + 4) / 2 = 8 steps to the first line
    Program(drv, mark);
    auto m = drv.ReadData(0x45, 300 * 106);
    ASSERT_EQ(m.size(), 300u * 106);
    int edgeX = -1, edgeY = -1;
    for (int x = 1; x < 300 && edgeX < 0; ++x)
        if (m[10 * 300 + x] >= m[10 * 300 + x - 1] + 20 && m[10 * 300 + x] > 128) edgeX = x;
    for (int y = 1; y < 106 && edgeY < 0; ++y)
        if (m[y * 300 + 20] >= m[(y - 1) * 300 + 20] + 20 && m[y * 300 + 20] > 128) edgeY = y;
    EXPECT_NEAR(edgeX, (geometry::kMarkX - 64) / 4, 2);
    EXPECT_NEAR(edgeY, (geometry::kMarkY - 8) / 4, 2);
    EXPECT_EQ(d->WarningCount(), 0);
}

TEST(Optics, FilmHolderAndTransparencyUnit) {
    // Centre of the holder opening, and a point of its black frame.
    double fy = geometry::kGlassY + (geometry::kFilmY0 + geometry::kFilmY1) / 2 * 1200;
    int fx = int(geometry::kGlassX + (geometry::kFilmX0 + geometry::kFilmX1) / 2 * 1200);
    int frameX = int(geometry::kGlassX + geometry::kFilmX0 * 1200) - 100;
    struct Case {
        bool holder, tpu, transparencyLamp;
        int x;
        bool bright;
    } cases[] = {
        {false, false, false, fx, true},    // lid backing
        {true, false, false, fx, true},     // reflector behind the film (its centre is light)
        {true, false, false, frameX, false},
        {true, true, true, fx, true},       // the light box shines through the film
        {true, true, true, frameX, false},  // nothing but the light box is lit
        {true, false, true, fx, false},     // no kit: no light
    };
    for (const auto& c : cases) {
        auto d = Flat([&](ScenarioConfig& s) {
            s.filmHolder = c.holder;
            s.tpuAttached = c.tpu;
            s.defaultChart = false;
        });
        SimDriver drv(*d);
        d->Chip().CarriageMotor().Place(fy);
        drv.PowerOn();
        for (int ch = 0; ch < 3; ++ch) {
            drv.SetAfe(uint8_t(0x28 + ch), 160);
            drv.SetAfe(uint8_t(0x20 + ch), 95);
        }
        Prog p;
        p.channels = 1;
        p.bits = 8;
        p.start = c.x;
        p.pixels = 2;
        p.lines = 1;
        Program(drv, p, false);
        drv.Set(0x03, c.transparencyLamp ? 0x30 : 0x10);
        drv.Set(0x0F, 0xFF);
        uint8_t v = drv.ReadData(0x45, 2)[0];
        if (c.bright)
            EXPECT_GT(v, 120) << c.holder << c.tpu << c.transparencyLamp << " x " << c.x;
        else
            EXPECT_LT(v, 60) << c.holder << c.tpu << c.transparencyLamp << " x " << c.x;
    }
}

TEST(ScanEngine, PacedOnTheRealClockReadsWaitForTheirLines) {
    auto d = Flat([](ScenarioConfig& s) {
        s.paced = true;
        s.warp = false;
    });
    SimDriver drv(*d);
    Prog p;
    p.lines = 10;
    p.lineReg = 10000;  // 5 ms per line
    Program(drv, p);
    auto t0 = std::chrono::steady_clock::now();
    bool ok;
    EXPECT_EQ(drv.ReadData(0x45, 10 * BytesPerLine(p), &ok).size(), 10u * BytesPerLine(p));
    EXPECT_TRUE(ok);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(ms, 45);
}

TEST(SimDevice, ThreadedReaderWithButtonPollsOnTheControllerThread) {
    auto d = Flat();
    for (int cycle = 0; cycle < 50; ++cycle) {
        SimDriver ctl(*d);
        Prog p;
        p.lines = 48;
        p.pixels = 200;
        Program(ctl, p);
        uint32_t b = BytesPerLine(p);
        std::atomic<bool> ok{true};
        std::thread reader([&] {
            SimDriver r(*d, false);
            r.h = ctl.h;
            r.tid = 2;
            for (int piece = 0; piece < 2; ++piece) {
                bool good;
                if (r.ReadData(0x45, 24 * b, &good).size() != 24 * b || !good) ok = false;
            }
            r.Reg24(0x4B);
        });
        // Button queries select nothing, so they may run beside the reader.
        for (int i = 0; i < 20; ++i) {
            uint8_t gpi = 0, ev = 0;
            ctl.VRead(kSelGpi, gpi);
            if (gpi != 0x7E) ok = false;
            d->Ioctl(1, ctl.h, kIoctlWaitEvent, nullptr, 0, nullptr, &ev, 1, 0);
            ctl.Setup(0x19, 0x10);
        }
        reader.join();
        EXPECT_TRUE(ok) << cycle;
        ctl.Write({0x01, 0x00});
        d->Close(ctl.h);
    }
    EXPECT_EQ(d->WarningCount(), 0) << d->GetTrace().Warnings().front();
}

TEST(ScanEngine, RepeatedBlocksCarryFreshNoise) {
    for (double noise : {0.0, 2.0}) {
        auto d = Flat([&](ScenarioConfig& s) { s.noise = noise; });
        SimDriver drv(*d);
        Prog p;
        p.start = 3000;
        p.pixels = 64;
        p.lines = 1;
        Program(drv, p);
        auto a = drv.ReadData(0x45, BytesPerLine(p));
        drv.Set24(0x25, 1);
        drv.Set(0x0F, 0xFF);
        auto b = drv.ReadData(0x45, BytesPerLine(p));
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(a == b, noise == 0) << noise;
    }
}
