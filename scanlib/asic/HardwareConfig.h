// Hardware-configuration provider: named ASIC, sensor and motor configurations that the scanner
// object asks for by name. The built-in provider holds one record of each kind; the registry
// reader fills records of the same layout and overrides the load operations.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct RegisterPair {
    uint8_t reg;
    uint8_t value;
};

struct ResolutionMap {
    std::string name;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;  // (from, to)
};

struct AsicConfigRecord {
    std::vector<RegisterPair> registers;  // "Default Register Setting"
    uint8_t keyMap[8] = {};               // "Key Map"
    uint32_t externalCrystal = 0;         // "External Crystal"
    uint32_t controllerSpeed = 0;         // "Scanner Controller Speed", MHz
    uint32_t systemClockSpeed = 0;        // "System Clock Speed", MHz
    uint32_t watchdogTimer = 0;           // "Scan Watch Dog Timer"
    uint32_t hardwareResolutions[16] = {};  // "Available Hardware Resolutions"
    uint32_t hardwareResolutionCount = 0;
    uint32_t registerRecordSize = 0;      // "Asic Register Record Size"
    float lampPwmFrequency = 0;           // "Lamp PWM Frequency"
    std::string name;
    std::vector<ResolutionMap> maps;      // "Scan Resolution Map"
    uint32_t RegisterListBytes() const { return uint32_t(registers.size() * 2); }
};

struct SensorModeRecord {
    std::string name;
    std::vector<RegisterPair> controlList;  // "Control Setting"
    std::vector<RegisterPair> afeList;      // "AFE Setting"
    int32_t dummyPixelReparation = 0;       // "Dummy Pixel Reparation"
    uint32_t controllerSpeed = 0;           // "Scanner Controller Speed"
    uint32_t pixelMerge = 0;                // "Pixel Merge"
};

struct SensorConfigRecord {
    std::string name;
    uint32_t bgrLineSequence = 0;   // "BGR Line Sequence"
    uint32_t lineDifference = 0;    // "Line Difference"
    uint32_t staggerSensor = 0;     // "Stagger Sensor"
    uint32_t staggerDifference = 0; // "Stagger Difference"
    uint32_t staggerAlignFirst = 0; // "Stagger Pixel Align First"
    uint32_t shadingPixelOffset = 0;  // "Shading Pixel Offset"
    std::vector<uint32_t> pixelMergeResolutions;  // "Pixel Merge Resolution"
    uint32_t sensorResolution = 0;  // "Sensor Resolution"
    uint32_t sensorType = 0;        // "Sensor Type": 0 CCD, 1 CIS
    uint32_t further = 0;
    std::vector<SensorModeRecord> modes;
};

struct AccelEntry {
    std::vector<float> rates;    // rising step rates, steps per second
    float topSpeed = 0;          // the last rate
    std::string vrefSet;         // "Vref Control"
    std::string rollbackSet;     // "Rollback Steps"
    std::string table;           // "Table"
    uint32_t phaseStyle = 0;     // "Phase Style"
    uint32_t Count() const { return uint32_t(rates.size()); }
};

struct VrefSet {
    std::string name;
    std::vector<float> thresholds;
    std::vector<uint32_t> values;
};

struct RollbackSet {
    std::string name;
    std::vector<std::pair<float, uint32_t>> pairs;  // (speed, steps), rising speed
};

struct MotorConfigRecord {
    std::string name;
    std::vector<AccelEntry> accel;      // "Accelerated Table"
    std::vector<VrefSet> vrefSets;      // "Reference Voltage"
    std::vector<RollbackSet> rollbackSets;  // "Rollback Steps"
    uint32_t decreasedVoltage = 0;      // "Decreased Voltage Control"
    uint32_t quickMoveSpeed = 0;        // "Quick Move Speed"
    uint32_t mechanisticResolution = 0; // "Mechanistic Resolution"
    uint32_t selfStartSpeed = 0;        // "Self Start Speed"
    uint32_t triggerDelay = 0;          // "Motor Trigger Delay"
};

constexpr uint32_t kConfigFound = 0xFFFFFFFFu;
constexpr uint32_t kConfigMissing = 0;
constexpr uint32_t kConfigMissingCode = 0x80000000u;
// Codes of the registry reader's steps.
constexpr uint32_t kConfigReadFailure = 0x80000001u;
constexpr uint32_t kConfigOutOfMemory = 0x80000002u;

// Bounds of what the scanner can hold.
constexpr uint32_t kMaxCurveValues = 510;
constexpr uint32_t kMaxRegisterPairs = 256;
constexpr uint32_t kMaxListItems = 16;

class HardwareConfig {
public:
    HardwareConfig() = default;
    virtual ~HardwareConfig() = default;

    virtual uint32_t Load(const char* path);                                        // 0
    virtual uint32_t Reserved1(uint32_t a);                                         // 1
    virtual uint32_t Reserved2(uint32_t a, uint32_t b);                             // 2
    virtual uint32_t Reserved3(uint32_t* value);                                    // 3
    virtual uint32_t Reserved4(uint32_t* value);                                    // 4
    virtual uint32_t GetSensorGeometry(const char* sensor, uint32_t* lineDifference, uint32_t* bgrSequence,
                                       uint32_t* staggerLines, uint32_t* alignFirst);  // 5
    virtual uint32_t GetVrefIndex(const char* motor, const char* vrefSet, float rate, uint32_t* index);  // 6
    virtual uint32_t GetAccelEntry(const char* motor, float rate, const AccelEntry** entry);             // 7
    virtual uint32_t GetRollbackSteps(const char* motor, const char* set, float rate, uint32_t* steps);  // 8
    virtual uint32_t MapResolution(const char* asic, const char* map, uint32_t value, uint32_t* result);  // 9
    virtual uint32_t GetModeControlList(const char* sensor, const char* mode, const RegisterPair** list,
                                        uint32_t* bytes);                           // 10
    virtual uint32_t GetModeSpeed(const char* sensor, const char* mode, uint32_t* controllerSpeed,
                                  uint32_t* pixelMerge);                            // 11
    virtual uint32_t GetModeAfeList(const char* sensor, const char* mode, const RegisterPair** list,
                                    uint32_t* bytes);                               // 12
    // The list is mutable: the scanner's open replaces the value of register 0x03.
    virtual uint32_t GetAsicRegisterList(const char* asic, RegisterPair** list, uint32_t* bytes);  // 13
    virtual uint32_t GetControllerClock(const char* asic, uint32_t* mhz);           // 14
    virtual uint32_t GetSystemClock(const char* asic, uint32_t* mhz);               // 15
    virtual uint32_t GetPixelMergeLevel(const char* sensor, uint32_t resolution);   // 16
    virtual uint32_t GetLampPwmFrequency(const char* asic, float* value);           // 17
    virtual uint32_t GetMotorResolution(const char* motor);                         // 18
    virtual uint32_t GetSelfStartSpeed(const char* motor);                          // 19
    virtual uint32_t GetMotorTriggerDelay(const char* motor);                       // 20
    virtual uint32_t GetDecreasedVoltage(const char* motor);                        // 21
    virtual uint32_t GetQuickMoveSpeed(const char* motor);                          // 22
    virtual uint32_t GetSensorType(const char* sensor, uint32_t* type);             // 23
    virtual uint32_t GetSensorResolution(const char* sensor, uint32_t* resolution); // 24
    virtual uint32_t GetKeyMap(const char* asic, uint32_t* low, uint32_t* high);    // 25
    virtual uint32_t ReadSensorConfigurations(void* key, const char* name, uint32_t* count);  // 26
    virtual uint32_t ReadAsicConfigurations(void* key, const char* name, uint32_t* count);    // 27
    virtual void SortAccelEntries(AccelEntry* entries, uint32_t count);             // 28
    virtual void SwapAccelEntries(AccelEntry* a, AccelEntry* b);                    // 29

    const SensorConfigRecord* FindSensor(const char* name) const;
    const AsicConfigRecord* FindAsic(const char* name) const;
    AsicConfigRecord* FindAsic(const char* name);
    const MotorConfigRecord* FindMotor(const char* name) const;

    std::vector<SensorConfigRecord> sensors;
    std::vector<AsicConfigRecord> asics;
    std::vector<MotorConfigRecord> motors;
};

// The process-wide built-in provider: ASIC "Default", sensor "Default", motor "Flatbed".
HardwareConfig& BuiltinHardwareConfig();
// A fresh copy of the built-in records (for tests and for a reader's defaults).
void FillBuiltinHardwareConfig(HardwareConfig& config);

// Window-free pieces of the registry reader: list values and the acceleration-table file.
// A list value: digits, commas and spaces only (trailing spaces ignored), else empty; items
// separated by commas or spaces; an item reading 0 that does not begin with '0' ends the list;
// at most maxItems items are kept.
std::vector<uint32_t> ParseConfigList(const char* text, uint32_t maxItems = kMaxListItems);

struct AccelTable {
    std::string name;
    std::vector<float> values;
};
// Parses the acceleration-table file's text. Tables longer than maxValues are rejected (dropped),
// tables without values are ignored.
std::vector<AccelTable> ParseAccelTableText(const std::string& text, uint32_t maxValues = kMaxCurveValues);
