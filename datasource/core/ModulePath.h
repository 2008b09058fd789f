// Where the data source module itself lives (settings, adapter and profiles sit beside it).
#pragma once
#include <windows.h>

#include <string>

// The module that holds this code (the data source), not the host executable.
HMODULE DsModuleHandle();
// Folder of the module file, up to and including the last backslash.
std::string DsModuleFolder();
