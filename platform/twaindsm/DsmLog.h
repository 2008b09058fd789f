// Optional call log of the Source Manager: Z58_DSM_LOG names a file; one line per event,
// "<seq> <text>", where seq continues the file's own count (the module may be loaded afresh for
// every notification, so the count cannot live in its memory).
#pragma once

void DsmLog(const char* fmt, ...);
