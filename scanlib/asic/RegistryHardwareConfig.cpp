/*
 * Fills the sensors, motors and asics lists from the registry. Load opens the "Hardware Property"
 * key, empties the lists and runs the sensor, motor and ASIC section readers in that order,
 * stopping at the first that fails. A section reader turns each subkey into one record named after
 * it and appends the record once it is complete, so a failure leaves earlier records in the lists.
 * The helpers build on one another, from bytes to text to numbers, and return false for a missing
 * or malformed value; the caller decides whether that is an error or the record keeps its default.
 */
#include "RegistryHardwareConfig.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

namespace {

// Owns one registry handle and closes it when the scope ends, also on an early return or an
// exception. Copying is deleted because two owners would close the same handle twice. A failed
// open leaves a null handle, on which later queries and enumerations simply fail.
class Key {
public:
    Key() = default;
    Key(HKEY parent, const char* name) {
        // Resetting the handle after a failed open keeps the destructor from closing something
        // that was never opened.
        if (parent && name && RegOpenKeyExA(parent, name, 0, KEY_READ, &h_) != ERROR_SUCCESS) h_ = nullptr;
    }
    ~Key() {
        if (h_) RegCloseKey(h_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    explicit operator bool() const { return h_ != nullptr; }
    HKEY get() const { return h_; }

private:
    HKEY h_ = nullptr;
};

// Lists the direct subkeys. Any error ends the loop, not just the end of the enumeration, so a
// null key gives an empty list.
std::vector<std::string> Subkeys(HKEY key) {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // The call overwrites size with the length of the name it found, so the full capacity must
        // be set again in each round.
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    return names;
}

// A value's bytes; false when it is missing.
bool ReadBytes(HKEY key, const char* name, std::vector<uint8_t>& out, DWORD* type = nullptr) {
    DWORD t = 0, size = 0;
    // The first query asks only for type and size, the second fetches the data. Values above 65536
    // bytes are refused before anything is allocated.
    if (RegQueryValueExA(key, name, nullptr, &t, nullptr, &size) != ERROR_SUCCESS || size > 65536) return false;
    out.assign(size, 0);
    if (RegQueryValueExA(key, name, nullptr, &t, out.data(), &size) != ERROR_SUCCESS) return false;
    // The second query reports the bytes really delivered. If the value shrank in between, the
    // surplus zeros are cut off; if it grew, that query fails.
    out.resize(size);
    if (type) *type = t;
    return true;
}

// A text value, always terminated; DWORD values read as their decimal text.
bool ReadText(HKEY key, const char* name, std::string& out, size_t maxChars = 260) {
    std::vector<uint8_t> bytes;
    DWORD type = 0;
    if (!ReadBytes(key, name, bytes, &type)) return false;
    // A DWORD of 300 becomes "300", so the number readers accept both ways of storing a number.
    if (type == REG_DWORD && bytes.size() == 4) {
        uint32_t v;
        memcpy(&v, bytes.data(), 4);
        out = std::to_string(v);
        return true;
    }
    // Registry text need not end in a zero, so the search is bounded by the data size. Text stops
    // at the first zero byte.
    size_t n = strnlen(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (n > maxChars) return false;
    out.assign(reinterpret_cast<const char*>(bytes.data()), n);
    return true;
}

// An integer stored as text: optional sign and digits, surrounding spaces allowed.
bool ParseInteger(const std::string& text, int64_t& value) {
    const char* s = text.c_str();
    while (*s == ' ') ++s;
    char* end = nullptr;
    long long v = strtoll(s, &end, 10);
    // No digits were consumed, as with an empty text or one of spaces only.
    if (end == s) return false;
    while (*end == ' ') ++end;
    if (*end) return false;
    // The range covers both signed and unsigned 32-bit settings: -1 and 4294967295 pass,
    // 4294967296 does not. strtoll saturates on overflow, and its limits also lie outside this
    // range.
    if (v < INT32_MIN || v > UINT32_MAX) return false;
    value = v;
    return true;
}

bool ReadInt(HKEY key, const char* name, int64_t& value) {
    std::string text;
    return ReadText(key, name, text) && ParseInteger(text, value);
}

bool ReadUint(HKEY key, const char* name, uint32_t& value) {
    int64_t v;
    // Negative numbers are refused before the cast, which would wrap them. On failure value stays
    // untouched, and callers that ignore the result rely on this to keep their defaults.
    if (!ReadInt(key, name, v) || v < 0) return false;
    value = uint32_t(v);
    return true;
}

bool ReadFloat(HKEY key, const char* name, float& value) {
    std::string text;
    if (!ReadText(key, name, text)) return false;
    char* end = nullptr;
    // Unlike ParseInteger, this accepts text after the number: "12.5 kHz" reads as 12.5.
    float v = strtof(text.c_str(), &end);
    if (end == text.c_str()) return false;
    value = v;
    return true;
}

// A register list of 2-byte records (3-byte records reduced to those whose third byte is set).
bool ReadRegisterList(HKEY key, const char* name, uint32_t recordSize, std::vector<RegisterPair>& out) {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(key, name, bytes)) return false;
    out.clear();
    const size_t step = recordSize == 3 ? 3 : 2;
    // A partial record rejects the whole list: 7 bytes in records of 3 leave a remainder of 1. An
    // empty value passes and gives an empty list.
    if (bytes.size() % step) return false;
    for (size_t i = 0; i + step <= bytes.size(); i += step) {
        // With records of 3, the bytes 10 20 1 30 40 0 give the single pair (10, 20). Dropped
        // records do not count towards the limit tested at the end.
        if (step == 3 && bytes[i + 2] == 0) continue;
        out.push_back({bytes[i], bytes[i + 1]});
    }
    return out.size() <= kMaxRegisterPairs;
}

// A set name stored as data or text.
bool ReadName(HKEY key, const char* name, std::string& out) { return ReadText(key, name, out, 63); }

// True means that the file could be opened; a read error ends the text just as the end of the file
// does.
bool ReadFileText(const std::string& path, std::string& out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
        if (out.size() > 4u * 1024 * 1024) break;  // no acceleration file is that long
    }
    fclose(f);
    return true;
}

}  // namespace

uint32_t RegistryHardwareConfig::Load(const char* path) {
    if (!path || !*path) return kConfigReadFailure;
    std::string full = std::string(path) + "\\Hardware Property";
    Key property(HKEY_LOCAL_MACHINE, full.c_str());
    if (!property) return kConfigReadFailure;
    // The lists are emptied after the key has opened, so a wrong path leaves the previous
    // configuration in place.
    sensors.clear();
    asics.clear();
    motors.clear();
    uint32_t count = 0;
    try {
        // Any nonzero status of a section reader, including kConfigMissingCode, reaches the caller
        // of Load as kConfigReadFailure.
        if (ReadSensorConfigurations(property.get(), "Sensor Control Configure", &count) != 0 ||
            ReadMotorConfigurations(property.get(), "Motor Control Configure", &count) != 0 ||
            ReadAsicConfigurations(property.get(), "ASIC Configure", &count) != 0)
            return kConfigReadFailure;
    } catch (const std::bad_alloc&) {
        return kConfigOutOfMemory;
    }
    return 0;
}

uint32_t RegistryHardwareConfig::ReadSensorConfigurations(void* parent, const char* name, uint32_t* count) {
    Key section(static_cast<HKEY>(parent), name);
    if (!section) return kConfigReadFailure;
    for (const std::string& sub : Subkeys(section.get())) {
        Key k(section.get(), sub.c_str());
        SensorConfigRecord s;
        s.name = sub;
        // These seven values are mandatory. The type and the merge list below are optional, but a
        // type that is present must be one of the two known words, in upper or lower case.
        if (!ReadUint(k.get(), "Stagger Pixel Align First", s.staggerAlignFirst) ||
            !ReadUint(k.get(), "Sensor Resolution", s.sensorResolution) ||
            !ReadUint(k.get(), "Shading Pixel Offset", s.shadingPixelOffset) ||
            !ReadUint(k.get(), "BGR Line Sequence", s.bgrLineSequence) ||
            !ReadUint(k.get(), "Line Difference", s.lineDifference) ||
            !ReadUint(k.get(), "Stagger Difference", s.staggerDifference) ||
            !ReadUint(k.get(), "Stagger Sensor", s.staggerSensor))
            return kConfigMissingCode;
        std::string type;
        if (ReadText(k.get(), "Sensor Type", type)) {
            if (_stricmp(type.c_str(), "CCD") == 0) s.sensorType = 0;
            else if (_stricmp(type.c_str(), "CIS") == 0) s.sensorType = 1;
            else return kConfigReadFailure;
        }
        std::string merge;
        if (ReadText(k.get(), "Pixel Merge Resolution", merge)) s.pixelMergeResolutions = ParseConfigList(merge.c_str());
        // The subkeys of a sensor are its modes, and here every value must be present. One bad
        // mode ends the whole section.
        for (const std::string& modeName : Subkeys(k.get())) {
            Key mk(k.get(), modeName.c_str());
            SensorModeRecord m;
            m.name = modeName;
            int64_t dummy = 0;
            if (!ReadRegisterList(mk.get(), "AFE Setting", 2, m.afeList) ||
                !ReadRegisterList(mk.get(), "Control Setting", 2, m.controlList) ||
                !ReadUint(mk.get(), "Pixel Merge", m.pixelMerge) ||
                !ReadUint(mk.get(), "Scanner Controller Speed", m.controllerSpeed) ||
                !ReadInt(mk.get(), "Dummy Pixel Reparation", dummy))
                return kConfigMissingCode;
            // Read through the signed reader because this value may be negative.
            m.dummyPixelReparation = int32_t(dummy);
            s.modes.push_back(std::move(m));
        }
        sensors.push_back(std::move(s));
    }
    if (count) *count = uint32_t(sensors.size());
    return 0;
}

// Reads one motor per subkey. The resolution and the three subkeys are required, while the results
// of the plain ReadUint calls are ignored so that missing values keep their defaults.
uint32_t RegistryHardwareConfig::ReadMotorConfigurations(void* parent, const char* name, uint32_t* count) {
    Key section(static_cast<HKEY>(parent), name);
    if (!section) return kConfigReadFailure;
    for (const std::string& sub : Subkeys(section.get())) {
        Key k(section.get(), sub.c_str());
        MotorConfigRecord m;
        m.name = sub;
        if (!ReadUint(k.get(), "Mechanistic Resolution", m.mechanisticResolution)) return kConfigMissingCode;
        ReadUint(k.get(), "Decreased Voltage Control", m.decreasedVoltage);
        ReadUint(k.get(), "Self Start Speed", m.selfStartSpeed);
        ReadUint(k.get(), "Quick Move Speed", m.quickMoveSpeed);
        ReadUint(k.get(), "Motor Trigger Delay", m.triggerDelay);

        Key accel(k.get(), "Accelerated Table");
        Key rollback(k.get(), "Rollback Steps");
        Key vref(k.get(), "Reference Voltage");
        if (!accel || !rollback || !vref) return kConfigReadFailure;

        std::string file, text;
        if (!ReadText(accel.get(), "AccelerationTableFile", file, 260) || !ReadFileText(file, text))
            return kConfigReadFailure;
        std::vector<AccelTable> tables = ParseAccelTableText(text);
        if (tables.empty()) return kConfigReadFailure;
        // Each subkey assigns a curve from the file to one use. The curve is found by its exact,
        // case-sensitive name, and an unknown name fails the section. The rates are copied, so
        // entries sharing a curve stay independent.
        for (const std::string& use : Subkeys(accel.get())) {
            Key u(accel.get(), use.c_str());
            std::string table;
            if (!ReadText(u.get(), "Table", table, 63)) return kConfigReadFailure;
            auto it = std::find_if(tables.begin(), tables.end(), [&](const AccelTable& t) { return t.name == table; });
            if (it == tables.end()) return kConfigReadFailure;
            AccelEntry e;
            e.rates = it->values;
            // The top speed is the last rate of the curve, not the result of a search for the
            // largest.
            e.topSpeed = e.rates.back();
            e.table = table;
            ReadUint(u.get(), "Phase Style", e.phaseStyle);
            ReadName(u.get(), "Rollback Steps", e.rollbackSet);
            ReadName(u.get(), "Vref Control", e.vrefSet);
            m.accel.push_back(std::move(e));
        }

        for (const std::string& setName : Subkeys(rollback.get())) {
            Key r(rollback.get(), setName.c_str());
            RollbackSet set;
            set.name = setName;
            for (DWORD i = 0;; ++i) {
                char valueName[64];
                DWORD nameSize = sizeof valueName;
                if (RegEnumValueA(r.get(), i, valueName, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                    break;
                int64_t speed = 0, steps = 0;
                // The value's name is the speed and its data the step count: a value named "1200"
                // holding "40" gives the pair (1200, 40).
                if (!ParseInteger(valueName, speed) || speed <= 0 || !ReadInt(r.get(), valueName, steps) || steps < 0)
                    return kConfigReadFailure;  // a speed of 0 (or no number) makes the set invalid
                set.pairs.push_back({float(speed), uint32_t(steps)});
            }
            // Enumeration does not follow numeric order, so the pairs are sorted by rising speed.
            std::sort(set.pairs.begin(), set.pairs.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            m.rollbackSets.push_back(std::move(set));
        }

        // Reference voltage sets are plain values rather than subkeys: the value's name is the set
        // name, its text the list of thresholds.
        for (DWORD i = 0;; ++i) {
            char valueName[64];
            DWORD nameSize = sizeof valueName;
            if (RegEnumValueA(vref.get(), i, valueName, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            std::string list;
            if (!ReadText(vref.get(), valueName, list)) return kConfigReadFailure;
            VrefSet set;
            set.name = valueName;
            for (uint32_t v : ParseConfigList(list.c_str())) set.thresholds.push_back(float(v));
            // One zero per threshold keeps both lists the same length.
            set.values.assign(set.thresholds.size(), 0);
            m.vrefSets.push_back(std::move(set));
        }
        // Sorting needs all entries in place and must come before the record is moved into the
        // list.
        SortAccelEntries(m.accel.data(), uint32_t(m.accel.size()));
        motors.push_back(std::move(m));
    }
    if (count) *count = uint32_t(motors.size());
    return 0;
}

uint32_t RegistryHardwareConfig::ReadAsicConfigurations(void* parent, const char* name, uint32_t* count) {
    Key section(static_cast<HKEY>(parent), name);
    if (!section) return kConfigReadFailure;
    for (const std::string& sub : Subkeys(section.get())) {
        Key k(section.get(), sub.c_str());
        AsicConfigRecord a;
        a.name = sub;
        // The record size must be read before the register list, because it decides how those
        // bytes are split.
        ReadUint(k.get(), "Asic Register Record Size", a.registerRecordSize);
        // Missing items are accepted; a register list that is present must be sound.
        std::vector<uint8_t> present;
        // ReadRegisterList returns false for a missing list as well as for a malformed one.
        // Reading the bytes first tells the two apart.
        if (ReadBytes(k.get(), "Default Register Setting", present) &&
            !ReadRegisterList(k.get(), "Default Register Setting", a.registerRecordSize, a.registers))
            return kConfigReadFailure;
        ReadUint(k.get(), "External Crystal", a.externalCrystal);
        ReadUint(k.get(), "Scan Watch Dog Timer", a.watchdogTimer);
        ReadUint(k.get(), "Scanner Controller Speed", a.controllerSpeed);
        ReadUint(k.get(), "System Clock Speed", a.systemClockSpeed);
        ReadFloat(k.get(), "Lamp PWM Frequency", a.lampPwmFrequency);
        std::string res;
        if (ReadText(k.get(), "Available Hardware Resolutions", res)) {
            std::vector<uint32_t> items = ParseConfigList(res.c_str());
            a.hardwareResolutionCount = uint32_t(items.size());
            for (size_t i = 0; i < items.size(); ++i) a.hardwareResolutions[i] = items[i];
        }
        std::vector<uint8_t> keyMap;
        // A key map of any length other than 8 bytes is ignored and the default stays.
        if (ReadBytes(k.get(), "Key Map", keyMap) && keyMap.size() == 8) memcpy(a.keyMap, keyMap.data(), 8);
        Key maps(k.get(), "Scan Resolution Map");
        if (maps) {
            for (const std::string& mapName : Subkeys(maps.get())) {
                Key mk(maps.get(), mapName.c_str());
                ResolutionMap map;
                map.name = mapName;
                for (DWORD i = 0;; ++i) {
                    char valueName[64];
                    DWORD nameSize = sizeof valueName;
                    if (RegEnumValueA(mk.get(), i, valueName, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
                        ERROR_SUCCESS)
                        break;
                    int64_t from = 0, to = 0;
                    // A pair that is not two non-negative numbers is skipped, whereas a bad
                    // rollback pair fails its section. A value named "300" holding "600" maps 300
                    // to 600.
                    if (ParseInteger(valueName, from) && ReadInt(mk.get(), valueName, to) && from >= 0 && to >= 0)
                        map.pairs.push_back({uint32_t(from), uint32_t(to)});
                }
                a.maps.push_back(std::move(map));
            }
        }
        asics.push_back(std::move(a));
    }
    // The count is written on success only; after a failure the caller's variable is unchanged.
    if (count) *count = uint32_t(asics.size());
    return 0;
}
