/*
 * Reads the INI-style text that sets up the simulated scanner. ParseScenario splits it into
 * sections and keys and passes each pair to SetKey, which converts the value and sends the faults
 * section on to SetFaultKey. Both setters answer 1 for stored, 0 for an unknown key and -1 for a
 * bad value, and the callers turn the last two into messages. LoadScenario adds the file access
 * and resolves relative paths, while ApplyFault sends a single key=value through the same fault
 * setter to change an existing configuration.
 */
#include "Scenario.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace usbsim {
namespace {

// Dropping \r matters for files with CRLF line ends: LoadScenario reads in binary mode and getline
// splits at \n only.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string Lower(std::string s) {
    // The cast is needed because tolower is undefined for negative char values other than EOF.
    for (auto& c : s) c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ToInt(const std::string& v, int64_t& out) {
    if (v.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on failure but does not clear it on success, so an old error would reject
    // a good number.
    errno = 0;
    // Base 0 takes the base from the prefix: 0x1F is 31, and 010 is octal 8.
    long long x = strtoll(v.c_str(), &end, 0);
    // Text after the number fails, as in "12px"; with no digits at all, end stays at the start and
    // fails the same way. out keeps its old value.
    if (errno || *end) return false;
    out = x;
    return true;
}

bool ToDouble(const std::string& v, double& out) {
    if (v.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double x = strtod(v.c_str(), &end);
    if (errno || *end) return false;
    out = x;
    return true;
}

bool ToBool(const std::string& v, bool& out) {
    std::string l = Lower(v);
    // The comma expression stores the flag and returns true for "understood". The result says
    // whether the word was valid, not what it meant.
    if (l == "1" || l == "yes" || l == "true" || l == "on") return out = true, true;
    if (l == "0" || l == "no" || l == "false" || l == "off") return out = false, true;
    return false;
}

template <class T>
bool IntIn(const std::string& v, T& out, int64_t lo, int64_t hi) {
    int64_t x;
    if (!ToInt(v, x) || x < lo || x > hi) return false;
    // The range is checked in 64 bits before narrowing, so a vid of 70000 is refused and does not
    // wrap to 4464. The limits passed in must fit T.
    out = T(x);
    return true;
}

bool DoubleIn(const std::string& v, double& out, double lo, double hi) {
    double x;
    // strtod accepts "nan", and comparisons with it are false; testing for "inside the range" and
    // negating makes it fail here.
    if (!ToDouble(v, x) || !(x >= lo && x <= hi)) return false;
    out = x;
    return true;
}

// Returns 1 when handled, 0 for an unknown key, -1 for a bad value.
int SetFaultKey(const std::string& key, const std::string& v, ScenarioConfig& c) {
    Faults& f = c.faults;
    // Has no starting value, so a new branch must set it or return.
    bool ok;
    if (key == "carriage_lock") ok = ToBool(v, f.carriageLock);
    else if (key == "motor_stuck_busy") ok = ToBool(v, f.motorStuckBusy);
    else if (key == "home_sensor") {
        std::string l = Lower(v);
        ok = true;
        if (l == "normal") f.homeSensor = 0;
        else if (l == "none" || l == "off") f.homeSensor = 1;
        else if (l == "stuck" || l == "on") f.homeSensor = 2;
        else ok = false;
    } else if (key == "no_ack") ok = ToBool(v, f.noAck);
    else if (key == "ack_lose_nth") ok = IntIn(v, f.ackLoseNth, 0, INT32_MAX);
    else if (key == "event_unsupported") ok = ToBool(v, f.eventUnsupported);
    else if (key == "bulk_read_fail_at") ok = IntIn(v, f.bulkReadFailAt, -1, INT64_MAX);
    else if (key == "bulk_read_fail_nth") ok = IntIn(v, f.bulkReadFailNth, 0, INT32_MAX);
    else if (key == "stall_at") ok = IntIn(v, f.stallAt, -1, INT64_MAX);
    else if (key == "short_read") ok = IntIn(v, f.shortRead, 0, UINT32_MAX);
    else if (key == "fail_ioctl_nth") ok = IntIn(v, f.failIoctlNth, 0, INT32_MAX);
    else if (key == "record_read_fails") ok = IntIn(v, f.recordRead, 0, 1);
    else if (key == "stall_image_at") ok = IntIn(v, f.stallImageAt, -1, INT64_MAX);
    else if (key == "unplug_image_at") ok = IntIn(v, f.unplugImageAt, -1, INT64_MAX);
    else if (key == "replug_after_ms") ok = IntIn(v, f.replugAfterMs, -1, INT64_MAX);
    else if (key == "short_image_read") ok = IntIn(v, f.shortImageRead, 0, UINT32_MAX);
    else if (key == "present") ok = ToBool(v, c.present);
    else if (key == "lamp") {
        // This key and present, pending, timing, mark and tpu write general settings, not Faults,
        // which lets ApplyFault change them too. The lamp words set the same field as brightness
        // in the lamp section, so the later line in a file wins.
        std::string l = Lower(v);
        ok = true;
        if (l == "dead") c.brightness = 20;
        else if (l == "weak") c.brightness = 60;
        else if (l == "normal") c.brightness = 200;
        else ok = false;
    } else if (key == "pending") ok = ToBool(v, c.pending);
    else if (key == "timing") {
        std::string l = Lower(v);
        ok = l == "paced" || l == "instant";
        // Stored only after the word is known to be valid, so a bad value leaves the mode as it
        // was.
        if (ok) c.paced = l == "paced";
    } else if (key == "mark") ok = ToBool(v, c.mark);
    else if (key == "tpu") ok = ToBool(v, c.tpuAttached);
    else return 0;
    return ok ? 1 : -1;
}

int SetKey(const std::string& sec, const std::string& key, const std::string& v, ScenarioConfig& c) {
    // Starts true because plain text keys such as trace and state_file take any value and never
    // set it.
    bool ok = true;
    if (sec == "device") {
        if (key == "present") ok = ToBool(v, c.present);
        else if (key == "index") ok = IntIn(v, c.index, 0, 127);
        else if (key == "vid") ok = IntIn(v, c.vid, 0, 0xFFFF);
        else if (key == "pid") ok = IntIn(v, c.pid, 0, 0xFFFF);
        else if (key == "bcd") ok = IntIn(v, c.bcd, 0, 0xFFFF);
        else if (key == "langid") ok = IntIn(v, c.langId, 0, 0xFFFF);
        else if (key == "speed") {
            std::string l = Lower(v);
            if (l == "high") c.fullSpeed = false;
            else if (l == "full") c.fullSpeed = true;
            else ok = false;
        } else if (key == "pending") ok = ToBool(v, c.pending);
        else if (key == "mem_fill") ok = IntIn(v, c.memFill, 0, 255);
        else if (key == "foreign_index") ok = IntIn(v, c.foreignIndex, -1, 127);
        else if (key == "foreign_vid") ok = IntIn(v, c.foreignVid, 0, 0xFFFF);
        else if (key == "foreign_pid") ok = IntIn(v, c.foreignPid, 0, 0xFFFF);
        else if (key == "record") {
            std::string l = Lower(v);
            // Unknown names must be stopped here, as MakeRecordPreset would build a valid record
            // for them without complaint.
            ok = l == "blank" || l == "valid" || l == "badsum" || l == "badtag";
            if (ok) c.record = l;
        } else if (key == "trace") c.trace = v;
        else if (key == "state_file") c.stateFile = v;
        else return 0;
    } else if (sec == "lamp") {
        if (key == "b_w" || key == "brightness") ok = DoubleIn(v, c.brightness, 0, 1000);
        else if (key == "b0") ok = DoubleIn(v, c.b0, 0, 1);
        else if (key == "tau_on") ok = DoubleIn(v, c.tauOn, 0, 1e6);
        else if (key == "tau_off") ok = DoubleIn(v, c.tauOff, 0, 1e6);
        else if (key == "noise") ok = DoubleIn(v, c.lampNoise, 0, 1);
        else if (key == "warm") ok = ToBool(v, c.warm);
        else return 0;
    } else if (sec == "chassis") {
        if (key == "dx_px") ok = DoubleIn(v, c.dxPx, -2000, 2000);
        else if (key == "dy_steps") ok = DoubleIn(v, c.dySteps, -2000, 2000);
        else if (key == "mark") ok = ToBool(v, c.mark);
        else if (key == "dust") ok = IntIn(v, c.dust, 0, 1000);
        else if (key == "start_y") ok = DoubleIn(v, c.startY, 0, 15267);
        else return 0;
    } else if (sec == "sensor") {
        if (key == "prnu") ok = DoubleIn(v, c.prnu, 0, 0.5);
        else if (key == "falloff") ok = DoubleIn(v, c.falloff, 0, 0.9);
        else if (key == "dsnu") ok = DoubleIn(v, c.dsnu, 0, 100);
        else if (key == "noise") ok = DoubleIn(v, c.noise, 0, 100);
        else if (key == "exposure_scaling") ok = DoubleIn(v, c.exposureScaling, 0, 1);
        else if (key == "seed") ok = IntIn(v, c.seed, 0, UINT32_MAX);
        else return 0;
    } else if (sec == "scene") {
        if (key == "background") ok = DoubleIn(v, c.background, 0, 1);
        else if (key == "pattern") ok = ToBool(v, c.pattern);
        else if (key == "chart") ok = ToBool(v, c.defaultChart);
        else if (key.rfind("doc", 0) == 0) {
            // docN = file, x_mm, y_mm, dpi
            std::stringstream ss(v);
            // Only the "doc" prefix of the key counts. Layers are added in file order, and two
            // doc1 lines give two layers.
            std::string part;
            std::vector<std::string> parts;
            while (std::getline(ss, part, ',')) parts.push_back(Trim(part));
            DocumentLayer d;
            // Parts left out keep the defaults of DocumentLayer: "page.png, 10, 20" sets the file
            // and position but not dpi. An empty part in the middle fails as a number, and a file
            // name cannot contain a comma.
            ok = !parts.empty() && !parts[0].empty() && parts.size() <= 4;
            if (ok) d.file = parts[0];
            if (ok && parts.size() > 1) ok = DoubleIn(parts[1], d.xMm, -500, 500);
            if (ok && parts.size() > 2) ok = DoubleIn(parts[2], d.yMm, -500, 500);
            if (ok && parts.size() > 3) ok = DoubleIn(parts[3], d.dpi, 1, 9600);
            // Added only when the whole list is good, so no half-read layer gets in.
            if (ok) c.docs.push_back(d);
        } else return 0;
    } else if (sec == "film") {
        if (key == "holder") ok = ToBool(v, c.filmHolder);
        else if (key == "image") c.filmImage = v;
        else if (key == "reflector") ok = DoubleIn(v, c.reflector, 0, 1);
        else return 0;
    } else if (sec == "tpu") {
        if (key == "attached") ok = ToBool(v, c.tpuAttached);
        else if (key == "brightness") ok = DoubleIn(v, c.tpuBrightness, 0, 10);
        else return 0;
    } else if (sec == "timing") {
        if (key == "mode") {
            std::string l = Lower(v);
            if (l == "instant") c.paced = false;
            else if (l == "paced") c.paced = true;
            else ok = false;
        } else if (key == "warp") ok = ToBool(v, c.warp);
        else return 0;
    } else if (sec == "faults") {
        // SetFaultKey already answers with the same three codes, so its result is passed on as it
        // is.
        return SetFaultKey(key, v, c);
    } else {
        return 0;
    }
    return ok ? 1 : -1;
}

}  // namespace

bool ParseScenario(const std::string& text, ScenarioConfig& out, std::string& error) {
    // Filled from the defaults and copied to out only at the end. A failed parse leaves out
    // untouched, and keys missing from the text get default values, not those out held before.
    ScenarioConfig c;
    std::istringstream in(text);
    std::string raw, sec;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = Trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // The bracket must be the last character, so a comment after a section header is an
            // error; trailing comments work only after values.
            if (line.back() != ']') {
                error = "line " + std::to_string(lineNo) + ": bad section header";
                return false;
            }
            // A lone "[" has failed the test above, so the line has at least two characters and
            // the length cannot go below zero.
            sec = Lower(Trim(line.substr(1, line.size() - 2)));
            // A new section must be added both here and in SetKey. This list lets a misspelled
            // header be reported at its own line, even if no key follows.
            static const char* known[] = {"device", "lamp", "chassis", "sensor", "scene",
                                          "film", "tpu", "timing", "faults"};
            bool found = false;
            for (auto* k : known) found = found || sec == k;
            if (!found) {
                error = "line " + std::to_string(lineNo) + ": unknown section [" + sec + "]";
                return false;
            }
            continue;
        }
        size_t eq = line.find('=');
        // An empty sec means that no header has come yet; keys before the first section are
        // refused.
        if (eq == std::string::npos || sec.empty()) {
            error = "line " + std::to_string(lineNo) + ": expected key = value in a section";
            return false;
        }
        std::string key = Lower(Trim(line.substr(0, eq)));
        std::string val = line.substr(eq + 1);
        // A comment may follow the value after white space: "key = value ; note".
        for (size_t i = 1; i < val.size(); ++i)
            if ((val[i] == ';' || val[i] == '#') && (val[i - 1] == ' ' || val[i - 1] == '\t')) {
                // The mark counts only after a space or tab: "trace = a#1.log # note" keeps
                // a#1.log.
                val.resize(i);
                break;
            }
        val = Trim(val);
        // Values go straight into c, so a repeated key takes its last value, apart from the doc
        // keys, which add up.
        int r = SetKey(sec, key, val, c);
        if (r == 0) {
            error = "line " + std::to_string(lineNo) + ": unknown key '" + key + "' in [" + sec + "]";
            return false;
        }
        if (r < 0) {
            error = "line " + std::to_string(lineNo) + ": bad value for '" + key + "': " + val;
            return false;
        }
    }
    out = c;
    return true;
}

bool LoadScenario(const std::string& pathOrDefault, ScenarioConfig& out, std::string& error) {
    // An empty name or "default" in any case means the built-in settings, with no file read. A
    // file of that name needs a path, such as ./default.
    if (pathOrDefault.empty() || Lower(pathOrDefault) == "default") {
        out = ScenarioConfig{};
        return true;
    }
    std::ifstream f(pathOrDefault, std::ios::binary);
    if (!f) {
        error = "cannot open scenario file " + pathOrDefault;
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    if (!ParseScenario(ss.str(), out, error)) {
        // The parser's message starts with the line number, so the path goes in front of it.
        error = pathOrDefault + ": " + error;
        return false;
    }
    size_t slash = pathOrDefault.find_last_of("/\\");
    // The slash stays in dir: for "cfg/a.ini" it is "cfg/", and "p.png" becomes "cfg/p.png". A
    // bare file name gives an empty dir, which leaves paths relative to the working directory.
    std::string dir = slash == std::string::npos ? "" : pathOrDefault.substr(0, slash + 1);
    auto absolute = [](const std::string& p) {
        // A colon in second place counts as a drive letter, so "C:page.png" is left alone too.
        return !p.empty() && (p[0] == '/' || p[0] == '\\' || (p.size() > 1 && p[1] == ':'));
    };
    for (auto& d : out.docs)
        if (!absolute(d.file)) d.file = dir + d.file;
    // The empty test keeps an unset path unset; otherwise it would turn into the directory itself.
    // The trace setting is not resolved here.
    if (!out.filmImage.empty() && !absolute(out.filmImage)) out.filmImage = dir + out.filmImage;
    if (!out.stateFile.empty() && !absolute(out.stateFile)) out.stateFile = dir + out.stateFile;
    return true;
}

// Changes cfg in place, one setting per call; a refused setting leaves it as it was. error is
// written only on failure.
bool ApplyFault(const std::string& setting, ScenarioConfig& cfg, std::string& error) {
    size_t eq = setting.find('=');
    if (eq == std::string::npos) {
        error = "fault must be key=value: " + setting;
        return false;
    }
    std::string key = Lower(Trim(setting.substr(0, eq)));
    // Unlike in a scenario file, no trailing comment is cut off, so "stall_at=5 ; note" is a bad
    // value.
    std::string val = Trim(setting.substr(eq + 1));
    int r = SetFaultKey(key, val, cfg);
    if (r == 0) error = "unknown fault '" + key + "'";
    if (r < 0) error = "bad value for fault '" + key + "': " + val;
    return r > 0;
}

}  // namespace usbsim
