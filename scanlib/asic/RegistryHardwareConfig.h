// The hardware-configuration provider that reads the chip maker's registry key
// (HKEY_LOCAL_MACHINE\<path>\"Hardware Property") and the acceleration-table file it names.
// Used only with the setting UseProjectConfiguration on.
#pragma once
#include "HardwareConfig.h"

class RegistryHardwareConfig : public HardwareConfig {
public:
    // Loads every record; 0, or 0x80000001 when the key or one of its three sections cannot be
    // read (or a configuration in it is malformed), 0x80000002 when memory runs out.
    uint32_t Load(const char* path) override;
    uint32_t ReadSensorConfigurations(void* key, const char* name, uint32_t* count) override;
    uint32_t ReadAsicConfigurations(void* key, const char* name, uint32_t* count) override;
    uint32_t ReadMotorConfigurations(void* key, const char* name, uint32_t* count);
};
