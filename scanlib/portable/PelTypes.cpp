/*
 * Defines the status-code texts and the two resolution lists that other code indexes. PelCodeKind
 * and PelCodeText read the same table by the numeric code, so its order has to follow
 * PelErrorCode. The resolution lists are separate index spaces: one numbers mask bits, the other
 * numbers calibration, exposure and start-of-scan slots.
 */
#include "PelTypes.h"

namespace {
struct CodeEntry {
    char kind;
    const char* text;
};
// Entry n belongs to code n, so a new code needs its entry at the same position and a matching
// kPelCodeCount. An entry left out at the end would have kind 0 and a null text. Keep texts to 69
// characters so that they fit kPelCodeTextSlot with the NUL.
const CodeEntry kCodes[kPelCodeCount] = {
    {'S', "None error."},
    {'E', "Failed to find/open the specific scanner device."},
    {'E', "Failed to close the specific scanner device."},
    {'E', "The target device model is not supported or don't exist."},
    {'E', "The Asic version ID is not identical to the name of DLL."},
    {'E', "Command is not acceptable because of last error condition."},
    {'E', "The argument(s) is not defined constant(s)."},
    {'E', "The filled value of structure size argument is incorrect."},
    {'E', "The scanning parameter(s) is illegal or invalid."},
    {'E', "Check if the accessary device has being connected."},
    {'E', "Unknown optional device model found, operation aborted."},
    {'W', "The Asic HW/FW might had corrupted."},
    {'E', "The content of data cache in Asic has corrupted."},
    {'E', "The light luminance is very weak for a couple of seconds."},
    {'E', "The light luminance is under lower criteria of scanning."},
    {'E', "The motor/home-sensor may being malfunction."},
    {'E', "Check if the carriage lock had been opened."},
    {'E', "The paper couldn't be fed/rejected normally."},
    {'E', "Scanning had been terminated unexpectedly!"},
    {'E', "Make sure the cover is positioned correctly."},
    {'E', "Failed to find the home sensor and return the carriage."},
    {'E', "The carriage isn't at home position, it might be locked."},
    {'E', "The home sensor position is too close to reference position."},
    {'W', "Failed to find reference mark, use default values."},
    {'E', "Check if the transparency kit is setuped & placed correctly."},
    {'W', "Failed to adjust the AFE DAC offset due to abnormal dark level."},
    {'W', "Failed to adjust the AFE PGA gain due to abnormal bright level."},
    {'W', "The motor table size isn't enough, final speed will be reduced."},
    {'S', "The end of scan page has been met before scanning over."},
    {'E', "Failed to find the project information file/registry."},
    {'W', "The version of Pelcore registry and library aren't identical."},
    {'E', "Failed to load related asic low module."},
    {'E', "The internal programming problem occurred."},
    {'W', "The internal Lamp Instant Warmup States aren't consistent."},
};
}  // namespace

// The argument is unsigned, so a negative value converted on the way in becomes very large and
// yields 0 like any other unknown code.
char PelCodeKind(unsigned code) { return code < kPelCodeCount ? kCodes[code].kind : 0; }
// Unknown codes get an empty string rather than null, so callers can print the result directly.
// The pointer refers to a literal and must not be freed.
const char* PelCodeText(unsigned code) { return code < kPelCodeCount ? kCodes[code].text : ""; }

// Changing the order changes the meaning of the resolution masks: 300 is entry 8, mask bit 0x100,
// and 1200 is entry 14, bit 0x4000.
const uint16_t kResolutionTable[kResolutionTableSize] = {25,   50,   75,   100,  125,  150,  200,  250,
                                                         300,  400,  500,  600,  800,  1000, 1200, 1600,
                                                         2000, 2400, 3200, 4000, 4800, 6400, 8000, 9600};
// Slot numbers differ from mask bits: 300 is slot 5 here but bit 8 in kResolutionTable. Each value
// here also occurs in that table.
const uint16_t kResolutionSlots[kResolutionSlotCount] = {50,  75,   100,  150,  200,  300,  400,
                                                         600, 800, 1200, 1600, 2400, 3200, 4800};
