// The modem simulator's folder (FAXSIM_DIR, set by tests/fax_modem/with-modem): its scenario
// file and the events it logged since a point in the test.
#pragma once
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace faxtest {

// Gives an empty path when the variable is unset, so opening it fails and Read() then finds no
// events.
inline std::string SimPath(const std::string& name) {
    const char* d = std::getenv("FAXSIM_DIR");
    if (!d) return "";
#ifdef _WIN32
    return std::string("Z:") + d + "/" + name;  // the Unix root is drive Z: under Wine
#else
    return std::string(d) + "/" + name;
#endif
}

// The temporary stream is destroyed at the end of the statement, so the file is written and closed
// on return. Opening it this way replaces the previous scenario.
inline void Scenario(const std::string& json) { std::ofstream(SimPath("scenario.json")) << json; }

class SimEvents {
public:
    // Counts the lines already logged. Construct the object before the action under test, or that
    // action's events are skipped.
    SimEvents() { m_start = Read().size(); }
    std::vector<std::string> Lines() const {
        auto all = Read();
        // The clamp keeps the range valid if the log has become shorter than it was at
        // construction.
        return std::vector<std::string>(all.begin() + std::min(m_start, all.size()), all.end());
    }
    std::vector<std::string> Of(const std::string& event) const {
        std::vector<std::string> out;
        for (const auto& l : Lines())
            if (l.find("\"event\": \"" + event + "\"") != std::string::npos) out.push_back(l);
        return out;
    }
    // Returns a string value without its quotes and other values as their raw text: for {"n": 5}
    // the field n gives "5". A missing field gives an empty string.
    static std::string Field(const std::string& line, const std::string& name) {
        const std::string key = "\"" + name + "\": ";
        size_t i = line.find(key);
        if (i == std::string::npos) return "";
        i += key.size();
        if (line[i] == '"') {
            const size_t e = line.find('"', i + 1);
            return line.substr(i + 1, e - i - 1);
        }
        const size_t e = line.find_first_of(",}", i);
        return line.substr(i, e - i);
    }

private:
    static std::vector<std::string> Read() {
        std::ifstream in(SimPath("events.jsonl"));
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    size_t m_start;
};

}  // namespace faxtest
