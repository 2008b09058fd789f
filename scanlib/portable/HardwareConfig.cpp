/*
 * Answers questions about sensors, chips and motors from configuration records held in memory. A
 * getter finds its record by name, narrows it down by mode, set or rate where needed, and copies
 * out values or hands out a pointer into the record. Output pointers may be null, and when the
 * named record doesn't exist they are left unwritten. Two result conventions live side by side:
 * some getters return kConfigFound or kConfigMissing, others 0 or kConfigMissingCode, so a caller
 * must test for the one its getter uses.
 */
#include "HardwareConfig.h"

#include <string.h>

#include <utility>

namespace {
// A null name matches nothing, which lets the getters pass their name arguments on unchecked.
bool Same(const std::string& a, const char* b) { return b && a == b; }
}  // namespace

// With duplicate names the first record wins. The result points into the configuration itself, so
// it must not outlive the record.
const SensorConfigRecord* HardwareConfig::FindSensor(const char* name) const {
    for (const auto& s : sensors)
        if (Same(s.name, name)) return &s;
    return nullptr;
}
const AsicConfigRecord* HardwareConfig::FindAsic(const char* name) const {
    for (const auto& a : asics)
        if (Same(a.name, name)) return &a;
    return nullptr;
}
// The writable twin is there for GetAsicRegisterList, which hands out a list the caller can
// modify.
AsicConfigRecord* HardwareConfig::FindAsic(const char* name) {
    for (auto& a : asics)
        if (Same(a.name, name)) return &a;
    return nullptr;
}
const MotorConfigRecord* HardwareConfig::FindMotor(const char* name) const {
    for (const auto& m : motors)
        if (Same(m.name, name)) return &m;
    return nullptr;
}

uint32_t HardwareConfig::Load(const char*) { return 0; }
uint32_t HardwareConfig::Reserved1(uint32_t) { return 0; }
uint32_t HardwareConfig::Reserved2(uint32_t, uint32_t) { return 0; }
uint32_t HardwareConfig::Reserved3(uint32_t* value) {
    if (value) *value = 0;
    return 0;
}
uint32_t HardwareConfig::Reserved4(uint32_t* value) {
    if (value) *value = 0;
    return 0;
}

uint32_t HardwareConfig::GetSensorGeometry(const char* sensor, uint32_t* lineDifference, uint32_t* bgrSequence,
                                           uint32_t* staggerLines, uint32_t* alignFirst) {
    const SensorConfigRecord* s = FindSensor(sensor);
    if (!s) return kConfigMissing;
    if (lineDifference) *lineDifference = s->lineDifference;
    if (bgrSequence) *bgrSequence = s->bgrLineSequence;
    // The stored difference counts only when the sensor is marked as staggered; otherwise 0 is
    // reported.
    if (staggerLines) *staggerLines = s->staggerSensor ? s->staggerDifference : 0;
    if (alignFirst) *alignFirst = s->staggerAlignFirst;
    return kConfigFound;
}

// Picks the first threshold that reaches the rate, so thresholds must ascend for this to be the
// closest one. With {100, 200, 400}, a rate of 150 gives index 1, and 500 falls back to the last,
// 2.
uint32_t HardwareConfig::GetVrefIndex(const char* motor, const char* vrefSet, float rate, uint32_t* index) {
    const MotorConfigRecord* m = FindMotor(motor);
    if (!m) return kConfigMissing;
    for (const auto& set : m->vrefSets) {
        if (!Same(set.name, vrefSet)) continue;
        uint32_t count = uint32_t(set.thresholds.size());
        // An empty set has to leave here, since count - 1 would wrap around.
        if (count == 0) return kConfigMissing;
        uint32_t k = count - 1;
        for (uint32_t i = 0; i < count; ++i)
            if (set.thresholds[i] >= rate) {
                k = i;
                break;
            }
        // decreasedVoltage reverses the numbering: of three thresholds, position 2 becomes 3 - 2 -
        // 1 = 0.
        if (index) *index = m->decreasedVoltage ? count - k - 1 : k;
        return kConfigFound;
    }
    return kConfigMissing;
}

// Returns the first entry whose top speed reaches the rate, which is the slowest sufficient one
// only if the entries ascend as SortAccelEntries leaves them.
uint32_t HardwareConfig::GetAccelEntry(const char* motor, float rate, const AccelEntry** entry) {
    const MotorConfigRecord* m = FindMotor(motor);
    if (!m || m->accel.empty()) return kConfigMissing;
    for (const auto& e : m->accel)
        if (e.topSpeed >= rate) {
            if (entry) *entry = &e;
            return kConfigFound;
        }
    // A rate above the whole table still delivers the last entry, but with kConfigMissing. Without
    // a motor or entries the result is the same code and entry stays untouched, so a caller
    // wanting the fallback should preset entry to null.
    if (entry) *entry = &m->accel.back();
    return kConfigMissing;
}

uint32_t HardwareConfig::GetRollbackSteps(const char* motor, const char* set, float rate, uint32_t* steps) {
    const MotorConfigRecord* m = FindMotor(motor);
    if (!m) return kConfigMissing;
    for (const auto& r : m->rollbackSets) {
        if (!Same(r.name, set)) continue;
        if (r.pairs.empty()) return kConfigMissing;
        // Starts from the last pair as the answer for rates beyond the table. With (500, 10) and
        // (1000, 30), a rate of 400 gives 10, while 800 and 2000 both give 30. Unlike
        // GetAccelEntry, the fallback counts as found.
        uint32_t value = r.pairs.back().second;
        for (const auto& p : r.pairs)
            if (p.first >= rate) {
                value = p.second;
                break;
            }
        if (steps) *steps = value;
        return kConfigFound;
    }
    return kConfigMissing;
}

// Needs an exact match of the value; there is no rounding to a neighbour.
uint32_t HardwareConfig::MapResolution(const char* asic, const char* map, uint32_t value, uint32_t* result) {
    const AsicConfigRecord* a = FindAsic(asic);
    if (!a) return kConfigMissing;
    for (const auto& m : a->maps) {
        if (!Same(m.name, map)) continue;
        for (const auto& p : m.pairs)
            if (p.first == value) {
                if (result) *result = p.second;
                return kConfigFound;
            }
        // Only the first map of that name is searched.
        return kConfigMissing;
    }
    return kConfigMissing;
}

namespace {
// Accepts a null sensor so that the result of FindSensor can go straight in; callers therefore
// can't tell a missing sensor from a missing mode.
const SensorModeRecord* FindMode(const SensorConfigRecord* s, const char* mode) {
    if (!s) return nullptr;
    for (const auto& m : s->modes)
        if (Same(m.name, mode)) return &m;
    return nullptr;
}
}  // namespace

uint32_t HardwareConfig::GetModeControlList(const char* sensor, const char* mode, const RegisterPair** list,
                                            uint32_t* bytes) {
    const SensorModeRecord* m = FindMode(FindSensor(sensor), mode);
    if (!m) return kConfigMissingCode;
    if (list) *list = m->controlList.data();
    // The length is in bytes, at two per register pair: 3 pairs give 6. An empty list still
    // succeeds, with length 0.
    if (bytes) *bytes = uint32_t(m->controlList.size() * 2);
    return 0;
}

uint32_t HardwareConfig::GetModeSpeed(const char* sensor, const char* mode, uint32_t* controllerSpeed,
                                      uint32_t* pixelMerge) {
    const SensorModeRecord* m = FindMode(FindSensor(sensor), mode);
    if (!m) return kConfigMissingCode;
    if (controllerSpeed) *controllerSpeed = m->controllerSpeed;
    if (pixelMerge) *pixelMerge = m->pixelMerge;
    return 0;
}

uint32_t HardwareConfig::GetModeAfeList(const char* sensor, const char* mode, const RegisterPair** list,
                                        uint32_t* bytes) {
    const SensorModeRecord* m = FindMode(FindSensor(sensor), mode);
    if (!m) return kConfigMissingCode;
    // The pointer refers to the record's own storage and becomes invalid when the list is resized.
    if (list) *list = m->afeList.data();
    if (bytes) *bytes = uint32_t(m->afeList.size() * 2);
    return 0;
}

uint32_t HardwareConfig::GetAsicRegisterList(const char* asic, RegisterPair** list, uint32_t* bytes) {
    AsicConfigRecord* a = FindAsic(asic);
    if (!a) return kConfigMissingCode;
    // Writes through this pointer change the stored configuration, and later calls see them.
    if (list) *list = a->registers.data();
    if (bytes) *bytes = a->RegisterListBytes();
    return 0;
}

uint32_t HardwareConfig::GetControllerClock(const char* asic, uint32_t* mhz) {
    const AsicConfigRecord* a = FindAsic(asic);
    if (!a) return kConfigMissingCode;
    if (mhz) *mhz = a->controllerSpeed;
    return 0;
}

uint32_t HardwareConfig::GetSystemClock(const char* asic, uint32_t* mhz) {
    const AsicConfigRecord* a = FindAsic(asic);
    if (!a) return kConfigMissingCode;
    if (mhz) *mhz = a->systemClockSpeed;
    return 0;
}

// Counts from the end of the list to the first resolution that is high enough. With {1200, 600,
// 300}, a request for 300 gives 1, 600 gives 2 and 1000 gives 3; 2400 finds none and gives 1, as
// does an unknown sensor.
uint32_t HardwareConfig::GetPixelMergeLevel(const char* sensor, uint32_t resolution) {
    const SensorConfigRecord* s = FindSensor(sensor);
    if (!s) return 1;
    const auto& list = s->pixelMergeResolutions;
    uint32_t position = 1;
    for (size_t i = list.size(); i-- > 0; ++position)
        if (list[i] >= resolution) return position;
    return 1;
}

uint32_t HardwareConfig::GetLampPwmFrequency(const char* asic, float* value) {
    const AsicConfigRecord* a = FindAsic(asic);
    if (!a) return kConfigMissingCode;
    if (value) *value = a->lampPwmFrequency;
    return 0;
}

// This and the next four motor getters return the value itself, so 0 can mean an unknown motor as
// well as a stored zero.
uint32_t HardwareConfig::GetMotorResolution(const char* motor) {
    const MotorConfigRecord* m = FindMotor(motor);
    return m ? m->mechanisticResolution : 0;
}
uint32_t HardwareConfig::GetSelfStartSpeed(const char* motor) {
    const MotorConfigRecord* m = FindMotor(motor);
    return m ? m->selfStartSpeed : 0;
}
uint32_t HardwareConfig::GetMotorTriggerDelay(const char* motor) {
    const MotorConfigRecord* m = FindMotor(motor);
    return m ? m->triggerDelay : 0;
}
uint32_t HardwareConfig::GetDecreasedVoltage(const char* motor) {
    const MotorConfigRecord* m = FindMotor(motor);
    return m ? m->decreasedVoltage : 0;
}
uint32_t HardwareConfig::GetQuickMoveSpeed(const char* motor) {
    const MotorConfigRecord* m = FindMotor(motor);
    return m ? m->quickMoveSpeed : 0;
}

uint32_t HardwareConfig::GetSensorType(const char* sensor, uint32_t* type) {
    const SensorConfigRecord* s = FindSensor(sensor);
    if (!s) return kConfigMissing;
    if (type) *type = s->sensorType;
    return kConfigFound;
}

uint32_t HardwareConfig::GetSensorResolution(const char* sensor, uint32_t* resolution) {
    const SensorConfigRecord* s = FindSensor(sensor);
    if (!s) return kConfigMissing;
    if (resolution) *resolution = s->sensorResolution;
    return kConfigFound;
}

uint32_t HardwareConfig::GetKeyMap(const char* asic, uint32_t* low, uint32_t* high) {
    const AsicConfigRecord* a = FindAsic(asic);
    if (!a) return kConfigMissingCode;
    uint32_t lo, hi;
    // Copies the eight key-map bytes as two words in the machine's byte order; memcpy avoids
    // alignment demands on the array.
    memcpy(&lo, a->keyMap, 4);
    memcpy(&hi, a->keyMap + 4, 4);
    if (low) *low = lo;
    if (high) *high = hi;
    return 0;
}

uint32_t HardwareConfig::ReadSensorConfigurations(void*, const char*, uint32_t*) { return 0; }
uint32_t HardwareConfig::ReadAsicConfigurations(void*, const char*, uint32_t*) { return 0; }

// Exchange sort in place, ascending by top speed, the order GetAccelEntry relies on. {300, 100,
// 200} becomes {100, 300, 200} and then {100, 200, 300}. Entries of equal speed may change places.
void HardwareConfig::SortAccelEntries(AccelEntry* entries, uint32_t count) {
    if (!entries) return;
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t j = i + 1; j < count; ++j)
            if (entries[j].topSpeed < entries[i].topSpeed) SwapAccelEntries(&entries[i], &entries[j]);
}

// Swaps whole entries, so the other fields travel with their top speed. Null pointers or the same
// entry twice do nothing.
void HardwareConfig::SwapAccelEntries(AccelEntry* a, AccelEntry* b) {
    if (a && b && a != b) std::swap(*a, *b);
}
