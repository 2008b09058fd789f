/*
 * Keeps the latest port bytes with their direction in a ring and formats them, and also builds the
 * lines of the port log and the fax history. Add overwrites the oldest entry once the ring is
 * full; TakeBack and Format recover the order of arrival from m_next and m_count. Nothing here
 * locks, so callers on several threads must take turns on one trace.
 */
#include "PortTrace.h"

#include <algorithm>
#include <cstdio>

namespace fxl {

std::string EscapeBytes(const uint8_t* data, size_t size) {
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        // '[' is escaped as well, so that a bracket in the output always starts a hex code: "A["
        // and a CR give "A[5B][0D]".
        if (b >= 0x20 && b <= 0x7E && b != '[') {
            s += static_cast<char>(b);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "[%02X]", b);
            s += hex;
        }
    }
    return s;
}

void PortTrace::Add(bool sent, const uint8_t* data, size_t size) {
    if (m_capacity == 0) return;
    // The ring gets its memory with the first Add and has its full size from then on, as the
    // modulo steps need.
    if (m_ring.size() < m_capacity) m_ring.resize(m_capacity);
    for (size_t i = 0; i < size; ++i) {
        m_ring[m_next] = static_cast<uint16_t>(data[i] | (sent ? 0x100 : 0));
        m_next = (m_next + 1) % m_capacity;
        if (m_count < m_capacity) ++m_count;
        else m_dropped = true;
    }
}

void PortTrace::TakeBack(size_t n) {
    if (m_count == 0 || n == 0) return;
    // Until the ring is full the oldest entry is at 0; after that it is the one that m_next would
    // overwrite next.
    const size_t start = m_count < m_capacity ? 0 : m_next;
    std::vector<uint16_t> kept;  // newest first
    kept.reserve(m_capacity);
    for (size_t k = m_count; k-- > 0;) {
        const uint16_t e = m_ring[(start + k) % m_capacity];
        // Walks from the newest entry back. After sent A, sent B and received x, taking back 1
        // drops B and keeps A and x.
        if (n && (e & 0x100)) --n;
        else kept.push_back(e);
    }
    std::reverse(kept.begin(), kept.end());
    m_count = kept.size();
    // The kept entries are laid out again from index 0, which makes the rule for start hold once
    // more, and the ring is brought back to full size for Add.
    m_next = m_count % m_capacity;
    kept.resize(m_capacity);
    m_ring = std::move(kept);
}

void PortTrace::Clear() {
    m_ring.clear();
    m_next = m_count = 0;
    m_dropped = false;
}

std::string PortTrace::Format(const std::string& stamp, const std::string& port) const {
    std::string out = "Quillax port trace " + stamp + " port " + port + " entries " + std::to_string(m_count) +
                      (m_dropped ? " (earlier entries dropped)" : "") + "\r\n";
    const size_t start = m_count < m_capacity ? 0 : m_next;
    std::vector<uint8_t> run;
    bool runSent = false;
    auto flush = [&]() {
        if (run.empty()) return;
        out += runSent ? "T: " : "R: ";
        out += EscapeBytes(run.data(), run.size());
        out += "\r\n";
        run.clear();
    };
    for (size_t k = 0; k < m_count; ++k) {
        const uint16_t e = m_ring[(start + k) % m_capacity];
        const bool sent = (e & 0x100) != 0;
        // The old run is written before runSent changes, because flush takes the line's prefix
        // from it.
        if (!run.empty() && (sent != runSent || run.size() == 64)) flush();
        runSent = sent;
        run.push_back(static_cast<uint8_t>(e & 0xFF));
    }
    flush();
    return out;
}

std::string HistoryLine(const std::string& stamp, const FaxRecord& r) {
    // A tab or line break inside a field would shift the columns or split the record, so each
    // becomes a space.
    auto clean = [](std::string s) {
        for (char& c : s)
            if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        return s;
    };
    return stamp + "\t" + r.event + "\t" + clean(r.phone) + "\t" + clean(r.headerRecipient) + "\t" + clean(r.faxFile) +
           "\t" + clean(r.remoteId) + "\t" + std::to_string(r.pages) + "\t" + clean(r.classRate) + "\t" +
           std::to_string(r.errorCode) + "\t" + ErrorMsg(r.errorCode) + "\r\n";
}

std::string PortLogLine(const std::string& clock, uint64_t elapsedMs, const std::string& event,
                        const std::string& details) {
    char el[32];
    // Seconds, then milliseconds padded to three digits: 65005 gives "+65.005".
    std::snprintf(el, sizeof el, "+%llu.%03llu", static_cast<unsigned long long>(elapsedMs / 1000),
                  static_cast<unsigned long long>(elapsedMs % 1000));
    return clock + " " + el + " " + event + (details.empty() ? "" : " " + details) + "\r\n";
}

}  // namespace fxl
