// The port's trace (a ring of the last bytes with their direction, written out at close) and
// the line formats of the trace, the port log and the fax history.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FaxEngine.h"

namespace fxl {

// Bytes 0x20-0x7E as themselves except '['; everything else, and '[', as "[hh]".
std::string EscapeBytes(const uint8_t* data, size_t size);

class PortTrace {
public:
    explicit PortTrace(size_t capacity) : m_capacity(capacity) {}
    void Add(bool sent, const uint8_t* data, size_t size);
    // Removes the newest n sent bytes (traced as handed to the port, which did not take them);
    // the bytes received since stay, in their order.
    void TakeBack(size_t n);
    size_t Count() const { return m_count; }
    bool Dropped() const { return m_dropped; }
    // Header line, then one line per run of bytes in one direction ("T: " sent, "R: " received),
    // at most 64 bytes a line; CRLF line ends. stamp is "YYYY-MM-DD HH:MM:SS".
    std::string Format(const std::string& stamp, const std::string& port) const;
    void Clear();

private:
    size_t m_capacity;
    std::vector<uint16_t> m_ring;  // byte | 0x100 when sent
    size_t m_next = 0, m_count = 0;
    bool m_dropped = false;
};

// One history line (tab-separated, CRLF-ended); stamp "YYYY-MM-DD HH:MM:SS".
std::string HistoryLine(const std::string& stamp, const FaxRecord& record);

// One port log line: "<HH:MM:SS.mmm> <+s.mmm> <EVENT> <details>" with CRLF.
std::string PortLogLine(const std::string& clock, uint64_t elapsedMs, const std::string& event,
                        const std::string& details);

}  // namespace fxl
