/*
 * Counts the lines of a file that contain all the given substrings; with an empty list every line
 * counts.
 */
#include "LogLines.h"

#include <fstream>

namespace z58test {

int CountLines(const std::string& path, const std::vector<std::string>& parts) {
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        bool all = true;
        for (const std::string& p : parts) all = all && line.find(p) != std::string::npos;
        n += all ? 1 : 0;
    }
    return n;
}

}  // namespace z58test
