// Runs a program of the bench as a child process with its standard output and error in files.
#pragma once
#include <windows.h>

#include <string>

#include "DsmHost.h"
#include "ProcessStart.h"

namespace bench {

struct ChildResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out, err;
};

inline ChildResult RunChild(const std::string& commandLine, const TempFolder& tmp, DWORD timeoutMs = 60000) {
    ChildResult r;
    const std::string outPath = tmp / "child.out", errPath = tmp / "child.err";
    const z58test::StartedProcess child = z58test::StartProcess(commandLine, outPath, errPath);
    if (child.process) {
        if (WaitForSingleObject(child.process, timeoutMs) != WAIT_OBJECT_0) TerminateProcess(child.process, 99);
        GetExitCodeProcess(child.process, &r.exitCode);
        CloseHandle(child.process);
    }
    r.out = ReadText(outPath);
    r.err = ReadText(errPath);
    for (std::string* s : {&r.out, &r.err}) {  // text-mode line ends
        std::string t;
        for (char c : *s)
            if (c != '\r') t += c;
        *s = t;
    }
    return r;
}

}  // namespace bench
