/*
 * Builds trace lines as JSON objects and sends them to an optional file and an optional in-memory
 * list. Callers pass Line the members they want recorded, with Hex and JsonEscape preparing the
 * values. Warn counts and stores a warning before it goes through Line, so warnings are registered
 * even while tracing is off.
 */
#include "Trace.h"

namespace usbsim {

std::string Hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

std::string JsonEscape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char b[8];
            snprintf(b, sizeof b, "\\u%04x", c);
            o += b;
        } else {
            o += c;
        }
    }
    return o;
}

Trace::~Trace() { Close(); }

bool Trace::Open(const std::string& path) {
    Close();
    if (path.empty()) return true;
    file_ = fopen(path.c_str(), "wb");
    if (!file_) return false;
    path_ = path;
    return true;
}

void Trace::Close() {
    if (file_) fclose(file_);
    file_ = nullptr;
    path_.clear();
}

void Trace::Line(double timeMs, uint32_t tid, const std::string& body) {
    if (!Enabled()) return;
    char head[64];
    snprintf(head, sizeof head, "{\"t\":%.3f,\"tid\":%u,", timeMs, tid);
    std::string line = head + body + "}";
    if (file_) {
        fputs(line.c_str(), file_);
        fputc('\n', file_);
        // Flushing after each line keeps the file readable up to the last request if the process
        // ends abruptly.
        fflush(file_);
    }
    if (capture_) captured_.push_back(line);
}

void Trace::Warn(double timeMs, uint32_t tid, const std::string& what) {
    ++warningCount_;
    // Texts stop being stored at 200, while the count goes on rising.
    if (warnings_.size() < 200) warnings_.push_back(what);
    Line(timeMs, tid, "\"op\":\"warning\",\"what\":\"" + JsonEscape(what) + "\"");
}

void Trace::ClearWarnings() {
    warningCount_ = 0;
    warnings_.clear();
}

}  // namespace usbsim
