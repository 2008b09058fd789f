// Starting a program of the bench as a child process with its standard output and error in files
// (the child inherits the environment).
#pragma once
#include <windows.h>

#include <string>

namespace z58test {

struct StartedProcess {
    HANDLE process = nullptr;  // the caller closes it
    DWORD id = 0;
};

// Empty paths leave the stream as it is; folder: the child's current folder (null: this one's).
StartedProcess StartProcess(const std::string& commandLine, const std::string& outPath, const std::string& errPath,
                            const char* folder = nullptr);

// Removes a folder with everything below it.
void RemoveTree(const std::string& folderWithSlash);

}  // namespace z58test
