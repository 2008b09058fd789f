// Counting the lines of a text log (the stand-ins' and the fake adapter's) that mention something.
#pragma once
#include <string>
#include <vector>

namespace z58test {

// Lines of the file that contain every one of the parts (0 when the file is missing).
int CountLines(const std::string& path, const std::vector<std::string>& parts);

}  // namespace z58test
