// The colour-management library's interface: three ordinals (imported by ordinal) and RGB_Crop,
// all with the C calling convention.
#pragma once
#include "VexmuraRecord.h"

#ifdef _WIN32
#define VEXMURA_CALL __cdecl
#else
#define VEXMURA_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Ordinal 1: converts one line in place; count is always 1, lineIndex counts from 0.
int VEXMURA_CALL MatchLine(void* samples, int count, int lineIndex);
// Ordinal 2: sets up a run from the record; 0 when the profile folder exists.
int VEXMURA_CALL Start(const void* record);
// Ordinal 3: ends the run.
int VEXMURA_CALL End(void);
// By name: bounding box of what differs from the white background, right/bottom exclusive.
int VEXMURA_CALL RGB_Crop(const unsigned char* rgb, int width, int height, int channels, void* rect,
                          int flag);

#ifdef __cplusplus
}
#endif
