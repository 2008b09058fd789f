// Runs a program of the bench as a child process with its standard output and error in files.
#pragma once
#include <windows.h>

#include <string>

#include "DsmHost.h"

namespace bench {

struct ChildResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out, err;
};

inline ChildResult RunChild(const std::string& commandLine, const TempFolder& tmp, DWORD timeoutMs = 60000) {
    ChildResult r;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    const std::string outPath = tmp / "child.out", errPath = tmp / "child.err";
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi = {};
    std::string cmd = commandLine;
    if (CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        if (WaitForSingleObject(pi.hProcess, timeoutMs) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
        GetExitCodeProcess(pi.hProcess, &r.exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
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
