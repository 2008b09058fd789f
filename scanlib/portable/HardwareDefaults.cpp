// The built-in hardware configuration of the served model.
#include <math.h>

#include "HardwareConfig.h"

namespace {

// Pairs of register number and value, in rising register order but with gaps: 0x0A is followed by
// 0x0D. An entry's index is therefore not its register number, and a lookup has to compare `reg`.
const RegisterPair kDefaultRegisters[] = {
    {0x01, 0x22}, {0x02, 0x38}, {0x03, 0x9D}, {0x04, 0x10}, {0x05, 0x40}, {0x06, 0xB0}, {0x07, 0x00}, {0x08, 0x00},
    {0x09, 0x10}, {0x0A, 0x00}, {0x0D, 0x01}, {0x10, 0x00}, {0x11, 0x00}, {0x12, 0x00}, {0x13, 0x00}, {0x14, 0x00},
    {0x15, 0x00}, {0x16, 0x33}, {0x17, 0x0C}, {0x18, 0x10}, {0x19, 0x2A}, {0x1A, 0x04}, {0x1B, 0x00}, {0x1C, 0x00},
    {0x1D, 0x03}, {0x1E, 0x10}, {0x1F, 0x01}, {0x20, 0x20}, {0x21, 0x05}, {0x22, 0x20}, {0x23, 0x20}, {0x24, 0x05},
    {0x25, 0x00}, {0x26, 0x04}, {0x27, 0xC8}, {0x29, 0xFF}, {0x2E, 0x80}, {0x2F, 0x80}, {0x30, 0x00}, {0x31, 0x49},
    {0x32, 0x53}, {0x33, 0xB9}, {0x34, 0x12}, {0x35, 0x00}, {0x36, 0x3B}, {0x37, 0xC6}, {0x38, 0x55}, {0x39, 0xF8},
    {0x3D, 0x00}, {0x3E, 0x00}, {0x3F, 0x01}, {0x52, 0x01}, {0x53, 0x04}, {0x54, 0x07}, {0x55, 0x0A}, {0x56, 0x0D},
    {0x57, 0x10}, {0x58, 0x0A}, {0x5A, 0x40}, {0x5E, 0x63}, {0x5F, 0x05}, {0x67, 0x7F}, {0x68, 0x7F}, {0x69, 0x05},
    {0x6A, 0x05}, {0x6B, 0x30}, {0x6C, 0x00}, {0x6D, 0x00}, {0x6E, 0x0C}, {0x6F, 0x01}, {0x70, 0x07}, {0x71, 0x09},
    {0x72, 0x09}, {0x73, 0x0A}, {0x74, 0x00}, {0x75, 0x00}, {0x76, 0x00}, {0x77, 0x00}, {0x78, 0x00}, {0x79, 0x00},
    {0x7A, 0x00}, {0x7B, 0x00}, {0x7C, 0x00}, {0x7D, 0x00}, {0x7E, 0x00}, {0x7F, 0x00}, {0x80, 0xFF}, {0x81, 0x00},
    {0x82, 0x00}, {0x83, 0x00}, {0x84, 0x00}, {0x85, 0x00}, {0x86, 0x00}, {0x87, 0x00},
};
// Pins the table at 94 pairs, so a pair lost or added by accident stops the build. A deliberate
// change has to update the number as well.
static_assert(sizeof(kDefaultRegisters) / sizeof(kDefaultRegisters[0]) == 94);

// Feeds three modes: "Speed 0" and "Speed 1" take it as it stands, and ControlB derives the list
// of "Speed 2" from it. A value changed here reaches all three, except for the six registers that
// ControlB overwrites.
const RegisterPair kControlA[] = {
    {0x16, 0x33}, {0x18, 0x10}, {0x1A, 0x04}, {0x1C, 0x00}, {0x1D, 0x03}, {0x70, 0x07}, {0x71, 0x09},
    {0x72, 0x0A}, {0x73, 0x0B}, {0x58, 0x13}, {0x52, 0x02}, {0x53, 0x05}, {0x54, 0x07}, {0x55, 0x09},
    {0x56, 0x0C}, {0x57, 0x0E}, {0x80, 0x0F}, {0x74, 0x00}, {0x75, 0x00}, {0x76, 0x00}, {0x77, 0x00},
    {0x78, 0x00}, {0x79, 0x00}, {0x7A, 0x00}, {0x7B, 0x00}, {0x7C, 0x00}, {0x5A, 0xC0},
};
// Sets the same registers in the same order as kControlA, with values of its own, for "Speed 4"
// alone.
const RegisterPair kControlC[] = {
    {0x16, 0x33}, {0x18, 0x13}, {0x1A, 0x34}, {0x1C, 0x00}, {0x1D, 0x03}, {0x70, 0x05}, {0x71, 0x0B},
    {0x72, 0x0C}, {0x73, 0x0D}, {0x58, 0x03}, {0x52, 0x00}, {0x53, 0x02}, {0x54, 0x05}, {0x55, 0x07},
    {0x56, 0x0A}, {0x57, 0x0C}, {0x80, 0x0F}, {0x74, 0x00}, {0x75, 0x07}, {0x76, 0x1F}, {0x77, 0x00},
    {0x78, 0x7F}, {0x79, 0x81}, {0x7A, 0x00}, {0x7B, 0x03}, {0x7C, 0x80}, {0x5A, 0x40},
};
// Compares lengths only: a register replaced by another one in either list would still pass.
static_assert(sizeof(kControlA) / sizeof(kControlA[0]) == 27 && sizeof(kControlC) / sizeof(kControlC[0]) == 27);

// Copies kControlA and overwrites six values, found by register number, so the order of the source
// list does not matter. A case for a register that kControlA lacks would have no effect, because
// nothing is appended here.
std::vector<RegisterPair> ControlB() {
    std::vector<RegisterPair> list(std::begin(kControlA), std::end(kControlA));
    for (auto& p : list) {
        switch (p.reg) {
        case 0x18: p.value = 0x11; break;
        case 0x70: p.value = 0x08; break;
        case 0x71: p.value = 0x0A; break;
        case 0x72: p.value = 0x0B; break;
        case 0x73: p.value = 0x0C; break;
        case 0x80: p.value = 0x0A; break;
        default: break;
        }
    }
    return list;
}

// Builds one sensor mode from the parts that differ between speeds. The first two AFE pairs and
// the controller speed are common to the modes, while `afe3` supplies the value of the third pair.
SensorModeRecord Mode(const char* name, std::vector<RegisterPair> control, uint8_t afe3, int32_t dummy,
                      uint32_t merge) {
    SensorModeRecord m;
    m.name = name;
    // `control` is this function's own copy, so moving it leaves the caller's list intact; `listA`
    // can thus serve two modes.
    m.controlList = std::move(control);
    m.afeList = {{0x01, 0x23}, {0x02, 0x24}, {0x03, afe3}};
    m.dummyPixelReparation = dummy;
    m.controllerSpeed = 40;
    m.pixelMerge = merge;
    return m;
}

// A steadily rising curve: the first values as given, then an ease-out rise to the top speed.
AccelEntry Curve(const char* name, uint32_t count, std::vector<float> first, float top) {
    AccelEntry e;
    e.rates = first;
    // `first` must hold at least one value, since its last one is the starting point of the
    // computed part.
    float from = first.back();
    // `count` is the length of the whole curve, the given values included: 289 with six given
    // values leaves 283 to compute. It must not be below the size of `first`, or this unsigned
    // difference wraps to a huge loop count.
    uint32_t rest = count - uint32_t(first.size());
    for (uint32_t i = 1; i <= rest; ++i) {
        float t = float(i) / float(rest);
        // The steps shrink towards the end: halfway (t = 0.5) the curve has already covered 75
        // percent of the rise. For KQ945 the first computed rate is 68 + 937 x 0.00706, about
        // 74.6.
        e.rates.push_back(from + (top - from) * (1.0f - (1.0f - t) * (1.0f - t)));
    }
    // Float rounding could leave the last computed rate slightly off, so it is set outright and
    // equals `topSpeed` exactly.
    e.rates.back() = top;
    e.topSpeed = top;
    // Both names equal those of the vref and rollback sets that FillBuiltinHardwareConfig adds to
    // the motor; rename them together.
    e.vrefSet = "default";
    e.rollbackSet = "default";
    e.table = name;
    e.phaseStyle = 4;
    return e;
}

}  // namespace

// Empties the three lists before adding one record to each, so a second call on the same object
// replaces the records instead of doubling them.
void FillBuiltinHardwareConfig(HardwareConfig& config) {
    config.asics.clear();
    config.sensors.clear();
    config.motors.clear();

    AsicConfigRecord a;
    a.registers.assign(std::begin(kDefaultRegisters), std::end(kDefaultRegisters));
    a.externalCrystal = 0;
    a.controllerSpeed = 30;
    a.systemClockSpeed = 30;
    a.watchdogTimer = 4;
    const uint32_t res[16] = {1200, 800, 600, 400, 300, 200, 150, 100, 75, 50, 2400, 2400, 1600, 1600, 800, 800};
    // All 16 slots are written, but the count set next is 10 and covers 1200 down to 50. Slots 10
    // to 15 hold the values from 2400 on.
    for (int i = 0; i < 16; ++i) a.hardwareResolutions[i] = res[i];
    a.hardwareResolutionCount = 10;
    a.registerRecordSize = 3;
    a.lampPwmFrequency = 125000.0f;
    a.name = "Default";
    a.maps.push_back({"WenforPlus", {{2400, 2400}, {1600, 1600}, {800, 800}, {600, 600}}});
    config.asics.push_back(std::move(a));

    SensorConfigRecord s;
    s.name = "Default";
    s.bgrLineSequence = 0;
    s.lineDifference = 24;
    s.staggerSensor = 1;
    s.staggerDifference = 4;
    s.staggerAlignFirst = 0;
    s.shadingPixelOffset = 2;
    s.pixelMergeResolutions = {4800, 2400, 800, 400};
    s.sensorResolution = 1200;
    s.sensorType = 0;
    std::vector<RegisterPair> listA(std::begin(kControlA), std::end(kControlA));
    s.modes.push_back(Mode("Speed 0", listA, 0x1F, -3, 1));
    s.modes.push_back(Mode("Speed 1", listA, 0x1F, -3, 1));
    s.modes.push_back(Mode("Speed 2", ControlB(), 0x1F, -3, 2));
    s.modes.push_back(Mode("Speed 4", std::vector<RegisterPair>(std::begin(kControlC), std::end(kControlC)), 0x2F,
                           -1, 4));
    config.sensors.push_back(std::move(s));

    MotorConfigRecord m;
    m.name = "Flatbed";
    m.accel.push_back(Curve("KQ945", 289, {43, 48, 53, 58, 63, 68}, 1005));
    m.accel.push_back(Curve("KQ1751", 333, {18, 28, 37, 46, 55, 64}, 1751));
    m.accel.push_back(Curve("KQ2702", 494, {16, 24, 32, 39, 47, 55}, 2514));
    m.accel.push_back(Curve("KQ3581", 494, {23, 35, 46, 57, 69, 80}, 3144));
    m.accel.push_back(Curve("KQ4168", 495, {25, 38, 56, 81, 117, 171}, 4168));
    m.vrefSets.push_back({"default", {250, 1700, 2500, 10000}, {3, 1, 2, 0}});
    m.rollbackSets.push_back(
        {"default", {{150.0f, 80}, {500.0f, 192}, {1500.0f, 248}, {3000.0f, 160}, {4400.0f, 180}, {5550.0f, 200},
                     {10000.0f, 255}}});
    m.decreasedVoltage = 1;
    m.quickMoveSpeed = 2500;
    m.mechanisticResolution = 1200;
    m.selfStartSpeed = 200;
    m.triggerDelay = 0;
    config.motors.push_back(std::move(m));
}

// The first call builds the configuration and later calls return the same object. The reference is
// not const, so a change made through it is seen by every other user until
// FillBuiltinHardwareConfig is run on it again.
HardwareConfig& BuiltinHardwareConfig() {
    // One for the life of the library: it goes when the library is unloaded.
    static HardwareConfig config = [] {
        HardwareConfig c;
        FillBuiltinHardwareConfig(c);
        return c;
    }();
    return config;
}
