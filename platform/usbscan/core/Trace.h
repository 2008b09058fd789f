// The request trace: one JSON object per line (time, thread, raw request bytes, decoded meaning),
// and the protocol warnings, which are also counted and kept for SimGetState and the tests.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace usbsim {

std::string Hex(const uint8_t* p, size_t n);
std::string JsonEscape(const std::string& s);

class Trace {
public:
    ~Trace();
    bool Open(const std::string& path);  // empty path: tracing off
    void Close();
    const std::string& Path() const { return path_; }
    bool Enabled() const { return file_ != nullptr || capture_; }
    // Keeps every line in memory as well (tests of the core).
    void SetCapture(bool on) { capture_ = on; }
    const std::vector<std::string>& Captured() const { return captured_; }

    // body: the JSON members after time and thread, without braces.
    void Line(double timeMs, uint32_t tid, const std::string& body);
    void Warn(double timeMs, uint32_t tid, const std::string& what);
    int WarningCount() const { return warningCount_; }
    const std::vector<std::string>& Warnings() const { return warnings_; }
    void ClearWarnings();

private:
    FILE* file_ = nullptr;
    std::string path_;
    bool capture_ = false;
    std::vector<std::string> captured_;
    int warningCount_ = 0;
    std::vector<std::string> warnings_;
};

}  // namespace usbsim
