// Starting a program of the bench as a child process with its standard output and error in files
// (the child inherits the environment), and the per-process temporary folders tests work in.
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

// A new empty folder <temp>\<prefix>-<process id>-<n>\ (n counts this process's calls), with
// whatever an earlier process of the same id left there removed; the path ends in a backslash.
std::string FreshTempFolder(const char* prefix);

}  // namespace z58test
