// A scenario: the simulated machine and its faults, read from an INI file (or the built-in
// default). Every key has a default; an unknown section or key, or a bad value, is an error.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scanlib/ModelIdentity.h"

namespace usbsim {

struct DocumentLayer {
    std::string file;  // 24-bit BMP
    double xMm = 0, yMm = 0, dpi = 300;
};

struct Faults {
    bool carriageLock = false;      // moves do nothing (busy clears at once)
    bool motorStuckBusy = false;    // busy never clears
    int homeSensor = 0;             // 0 normal, 1 never set, 2 always set
    bool noAck = false;             // write acknowledge bit never set
    int ackLoseNth = 0;             // this accepted write (1-based, since set) is not acknowledged
    bool eventUnsupported = false;  // the device-event request fails at once
    int64_t bulkReadFailAt = -1;    // every bulk read past this many bytes (since set) fails
    int bulkReadFailNth = 0;        // this bulk read (1-based, since set) and every later one fail
    int64_t stallAt = -1;           // bulk reads past this many bytes pend until cancelled
    uint32_t shortRead = 0;         // each bulk read delivers at most this many bytes
    int failIoctlNth = 0;           // this DeviceIoControl (1-based, since set) fails, once
    int recordRead = 0;             // 1: reads of the system block fail, delivering nothing
    // Faults in the middle of a scan that a reader thread reads (not a calibration pass),
    // counted in bytes of that scan's image; each fires once at the byte it is set to.
    int64_t stallImageAt = -1;      // image reads pend from this byte on, until cancelled
    int64_t unplugImageAt = -1;     // the device is unplugged when the image reaches this byte
    int64_t replugAfterMs = -1;     // and plugged in again this long after (-1: it stays out)
    uint32_t shortImageRead = 0;    // each image read delivers at most this many bytes
};

struct ScenarioConfig {
    // [device]
    bool present = true;
    int index = 0;
    uint16_t vid = kZ58UsbVendorId, pid = kZ58UsbProductId, bcd = 0x0100, langId = 0x0409;
    bool fullSpeed = false;
    bool pending = false;
    uint8_t memFill = 0xFF;
    int foreignIndex = -1;
    uint16_t foreignVid = kForeignUsbVendorId, foreignPid = kForeignUsbProductId;
    std::string record = "blank";  // blank | valid | badsum | badtag
    std::string trace;
    std::string stateFile;  // the device outlives the process in this file (empty: it does not)
    // [lamp]
    double brightness = 200;  // luminance figure of a warm lamp (weak < 80, dead < 40)
    double b0 = 0.55, tauOn = 3.0, tauOff = 300.0, lampNoise = 0;
    bool warm = false;  // lamp thermally warm at power-up
    // [chassis]
    double dxPx = 0, dySteps = 0;
    bool mark = true;
    int dust = 0;
    double startY = 0;
    // [sensor]
    double prnu = 0.02, falloff = 0.25, dsnu = 3.0, noise = 0, exposureScaling = 1;
    uint32_t seed = 842;
    // [scene]
    double background = 0.88;
    std::vector<DocumentLayer> docs;
    bool defaultChart = true;  // the built-in chart when no document is given
    bool pattern = false;
    // [film]
    bool filmHolder = false;
    std::string filmImage;  // empty: built-in strip
    double reflector = 0.9;
    // [tpu]
    bool tpuAttached = false;
    double tpuBrightness = 1.0;
    // [timing]
    bool paced = false;
    bool warp = true;  // virtual clock
    // [faults]
    Faults faults;
};

// text: the INI text. Returns false with a message naming the line on a bad entry.
bool ParseScenario(const std::string& text, ScenarioConfig& out, std::string& error);
// path, or "default". A relative document path is taken relative to the scenario's folder.
bool LoadScenario(const std::string& pathOrDefault, ScenarioConfig& out, std::string& error);
// One fault switch, "key=value" as in [faults] (also lamp=dead|weak, pending=0|1, mark=0|1, tpu=0|1).
bool ApplyFault(const std::string& setting, ScenarioConfig& cfg, std::string& error);

}  // namespace usbsim
