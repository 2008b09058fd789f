// Text formats of the chip maker's configuration: list values and the acceleration-table file.
#include <stdlib.h>
#include <string.h>

#include "HardwareConfig.h"

// Works in two passes: the first rejects the whole text for one foreign character, the second
// collects the numbers. "600, 300 150 " gives {600, 300, 150}, since a blank separates as well as
// a comma.
std::vector<uint32_t> ParseConfigList(const char* text, uint32_t maxItems) {
    std::vector<uint32_t> items;
    if (!text) return items;
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    for (size_t i = 0; i < n; ++i) {
        char ch = text[i];
        if (!(ch == ',' || ch == ' ' || (ch >= '0' && ch <= '9'))) return items;  // malformed: no items
    }
    size_t p = 0;
    while (p < n) {
        while (p < n && text[p] == ' ') ++p;
        if (p >= n) break;
        // "1,,2" stops at the second comma and returns {1}; items already read are kept.
        if (text[p] < '0' || text[p] > '9') break;  // an empty item reads as 0: the list ends
        uint64_t value = 0;
        while (p < n && text[p] >= '0' && text[p] <= '9') {
            value = value * 10 + uint64_t(text[p] - '0');
            // Checking after every digit keeps value small enough that the next multiplication by
            // 10 can't overflow 64 bits.
            if (value > 0xFFFFFFFFu) return {};  // out of range: malformed
            ++p;
        }
        if (items.size() >= maxItems) return {};  // longer than the configuration can hold
        items.push_back(uint32_t(value));
        while (p < n && text[p] == ' ') ++p;
        if (p < n && text[p] == ',') ++p;
    }
    return items;
}

// Reads sections of the form [name] followed by lines of numbers; a table may span several lines,
// and blank lines don't end it.
std::vector<AccelTable> ParseAccelTableText(const std::string& text, uint32_t maxValues) {
    std::vector<AccelTable> tables;
    AccelTable* current = nullptr;
    bool overflow = false;
    // Closes the open table and drops it if it is empty or too long. pop_back removes the right
    // one because current is the last element whenever it is set.
    auto finish = [&] {
        if (current && (overflow || current->values.empty())) tables.pop_back();
        current = nullptr;
        overflow = false;
    };
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            if (end == text.size()) break;
            continue;
        }
        size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '[') {
            size_t close = line.find(']', first + 1);
            if (close != std::string::npos) {
                finish();
                tables.push_back({line.substr(first + 1, close - first - 1), {}});
                // push_back may move the elements, so the pointer is taken again for every new
                // table.
                current = &tables.back();
                continue;
            }
        }
        // A bracket line that is no complete header ends the table; numbers after it are ignored
        // until the next header.
        if (line[0] == '[' || line[0] == ']') {
            finish();
            continue;
        }
        char c0 = line[0];
        if (!current || !((c0 >= '0' && c0 <= '9') || c0 == ',' || c0 == '.' || c0 == ' ')) continue;
        const char* s = line.c_str();
        while (*s) {
            while (*s == ' ' || *s == ',') ++s;
            if (!*s) break;
            char* next = nullptr;
            float v = strtof(s, &next);
            if (next == s) {  // not a number: read as 0
                v = 0;
                next = const_cast<char*>(s) + strcspn(s, " ,");
            }
            s = next;
            // A zero discards the values gathered so far and the rest of its line, and later lines
            // start afresh: "5 6", "0 7", "8" leaves {8}.
            if (v == 0.0f) {
                current->values.clear();
                overflow = false;
                break;
            }
            if (current->values.size() >= maxValues) {
                // Reading goes on after an overflow because a later zero can still clear the table
                // and make it valid again.
                overflow = true;
                continue;
            }
            current->values.push_back(v);
        }
        if (end == text.size()) break;
    }
    finish();
    return tables;
}
