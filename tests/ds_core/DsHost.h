// Test hosts for the data source: a private module folder (the .ds with the fake driver adapter
// beside it), direct calls of DS_Entry, and a host window that goes through the stand-in
// Source Manager.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "LogLines.h"
#include "ProductFolder.h"
#include "twain.h"

namespace dstest {

using z58test::ProgramFolder;

// A fresh folder with "KOVALTE Z58.ds" (English build), the fake TOLMDRV.dll and whatever the
// module needs beside it; removed at the end. The environment of the stand-ins points into it.
class DsFolder {
public:
    explicit DsFolder(const char* language = "en");
    ~DsFolder();
    DsFolder(const DsFolder&) = delete;
    DsFolder& operator=(const DsFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string DsPath() const { return m_path + "KOVALTE Z58.ds"; }
    std::string DsmLog() const { return m_path + "dsm.log"; }
    std::string StiLog() const { return m_path + "sti.log"; }
    std::string DriverLog() const { return m_path + "TOLMDRV.log"; }
    // Writes key=value into the fake adapter's script.
    void Script(const char* key, int value) const;
    void RemoveDriver() const;

private:
    std::string m_path;
};

using z58test::CountLines;

// The host's identity (Id 1 unless told otherwise).
TW_IDENTITY HostIdentity(TW_UINT32 id = 1, TW_UINT16 protocolMinor = 8, const char* product = "Test Host");

// Loads the module directly and calls DS_Entry.
class DirectDs {
public:
    explicit DirectDs(const DsFolder& folder);
    ~DirectDs();
    DirectDs(const DirectDs&) = delete;
    DirectDs& operator=(const DirectDs&) = delete;

    bool Loaded() const { return m_entry != nullptr; }
    TW_UINT16 Call(TW_UINT16 dat, TW_UINT16 msg, void* data, TW_UINT32 dg = DG_CONTROL);
    TW_UINT16 CallFrom(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    // Condition code through DAT_STATUS (which resets it).
    TW_UINT16 Status();
    TW_UINT16 Open();
    TW_UINT16 Enable(TW_BOOL showUI, HWND parent = nullptr);
    TW_UINT16 Disable() { return Call(DAT_USERINTERFACE, MSG_DISABLEDS, nullptr); }
    TW_UINT16 Close() { return Call(DAT_IDENTITY, MSG_CLOSEDS, nullptr); }

    TW_IDENTITY app;
    TW_IDENTITY source;

private:
    HMODULE m_module = nullptr;
    DSENTRYPROC m_entry = nullptr;
};

// A top-level window on the calling thread; the parent handed to the source.
class HostWindow {
public:
    HostWindow();
    ~HostWindow();
    HWND Handle() const { return m_hwnd; }

private:
    HWND m_hwnd = nullptr;
};

// A host that reaches the source through the stand-in Source Manager (TWAIN_32.DLL) from the
// given window, running its message loop through MSG_PROCESSEVENT.
class SourceManagerHost {
public:
    explicit SourceManagerHost(HWND window);
    ~SourceManagerHost();
    SourceManagerHost(const SourceManagerHost&) = delete;
    SourceManagerHost& operator=(const SourceManagerHost&) = delete;

    bool Ready() const { return m_entry != nullptr; }
    TW_UINT16 Dsm(TW_UINT16 dat, TW_UINT16 msg, void* data) { return m_entry(&app, nullptr, DG_CONTROL, dat, msg, data); }
    TW_UINT16 Ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return m_entry(&app, &source, dg, dat, msg, data);
    }
    TW_UINT16 OpenSource();
    TW_UINT16 Enable(TW_BOOL showUI);
    // Runs the loop for a while; every message goes through MSG_PROCESSEVENT first. Returns the
    // notifications the events carried.
    std::vector<TW_UINT16> Loop(DWORD ms);
    // Runs the loop until everything queued before the call has been handled (or the time-out).
    std::vector<TW_UINT16> Drain(DWORD timeoutMs = 3000);

    TW_IDENTITY app;
    TW_IDENTITY source{};

private:
    // One pass over the queue; true when the marker message came by.
    bool RunQueue(std::vector<TW_UINT16>& notes, UINT marker);

    HWND m_window;
    HMODULE m_dsm = nullptr;
    DSMENTRYPROC m_entry = nullptr;
};

// The main dialog of the source among this thread's windows (control 10015 inside), or null.
HWND FindMainDialog();

// Pumps this thread's messages for a while.
void Pump(DWORD ms);

}  // namespace dstest
