// A small TWAIN host for the bench's tests: loads a Source Manager module, keeps one window for
// DAT_PARENT and sends triplets.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "twain.h"

namespace bench {

// A length in inches or a resolution as TWAIN's fixed-point value, rounded to the nearest 1/65536.
inline TW_FIX32 Fix32(double v) {
    const int32_t value = int32_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5));
    TW_FIX32 f;
    f.Whole = TW_INT16(value >> 16);
    f.Frac = TW_UINT16(value & 0xFFFF);
    return f;
}

// Sets a capability of the source to one value, in a container the host makes and frees.
inline TW_UINT16 SetOneValue(DSMENTRYPROC entry, pTW_IDENTITY app, pTW_IDENTITY src, TW_UINT16 cap, TW_UINT16 type,
                             TW_UINT32 item) {
    TW_CAPABILITY c = {cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    auto* one = c.hContainer ? static_cast<pTW_ONEVALUE>(GlobalLock(c.hContainer)) : nullptr;
    if (!one) return TWRC_FAILURE;
    one->ItemType = type;
    one->Item = item;
    GlobalUnlock(c.hContainer);
    const TW_UINT16 rc = entry(app, src, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
    GlobalFree(c.hContainer);
    return rc;
}

class DsmHost {
public:
    explicit DsmHost(const std::string& dsmPath) {
        m_module = LoadLibraryA(dsmPath.c_str());
        if (m_module)
            m_entry = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(m_module, "DSM_Entry")));
        m_wnd = CreateWindowExA(0, "STATIC", "bench host", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        std::memset(&app, 0, sizeof app);
        app.Version.MajorNum = 1;
        app.ProtocolMajor = 1;
        app.ProtocolMinor = 8;
        app.SupportedGroups = DG_CONTROL | DG_IMAGE;
        std::strcpy(app.Manufacturer, "Bench");
        std::strcpy(app.ProductFamily, "Bench");
        std::strcpy(app.ProductName, "Bench Host");
    }
    ~DsmHost() {
        if (m_module) FreeLibrary(m_module);
        if (m_wnd) DestroyWindow(m_wnd);
    }
    DsmHost(const DsmHost&) = delete;
    DsmHost& operator=(const DsmHost&) = delete;

    bool Loaded() const { return m_entry != nullptr; }
    HWND Window() const { return m_wnd; }

    TW_UINT16 Call(pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return m_entry(&app, dest, dg, dat, msg, data);
    }
    TW_UINT16 SetOne(pTW_IDENTITY src, TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item) {
        return SetOneValue(m_entry, &app, src, cap, type, item);
    }
    TW_UINT16 OpenDsm() { return Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &m_wnd); }
    // A host that gives the Source Manager no parent window.
    TW_UINT16 OpenDsmWithoutParent() {
        HWND none = nullptr;
        return Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &none);
    }
    // What a source sends to announce a transfer or ask to be closed.
    TW_UINT16 NotifyAs(pTW_IDENTITY src, TW_UINT16 msg) { return m_entry(src, &app, DG_CONTROL, DAT_NULL, msg, nullptr); }
    TW_UINT16 CloseDsm() { return Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &m_wnd); }
    TW_UINT16 Identity(TW_UINT16 msg, TW_IDENTITY* id) { return Call(nullptr, DG_CONTROL, DAT_IDENTITY, msg, id); }
    // The Source Manager's own condition code (pDest null) or the source's.
    TW_UINT16 Condition(pTW_IDENTITY dest = nullptr) {
        TW_STATUS st = {0xFFFF, 0};
        if (Call(dest, DG_CONTROL, DAT_STATUS, MSG_GET, &st) != TWRC_SUCCESS) return 0xFFFF;
        return st.ConditionCode;
    }
    TW_UINT16 Enable(pTW_IDENTITY src, bool showUI) {
        TW_USERINTERFACE ui = {TW_BOOL(showUI ? 1 : 0), 0, m_wnd};
        return Call(src, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    }
    // One MSG_PROCESSEVENT with a harmless message; returns the code and the TWMessage.
    TW_UINT16 ProcessEvent(pTW_IDENTITY src, TW_UINT16* twMessage) {
        MSG msg = {};
        msg.hwnd = m_wnd;
        msg.message = WM_NULL;
        TW_EVENT ev = {&msg, MSG_NULL};
        TW_UINT16 rc = Call(src, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev);
        *twMessage = ev.TWMessage;
        return rc;
    }

    TW_IDENTITY app;

private:
    HMODULE m_module = nullptr;
    DSMENTRYPROC m_entry = nullptr;
    HWND m_wnd = nullptr;
};

// A fresh folder under the temporary folder, removed with its files (one level of subfolders).
class TempFolder {
public:
    explicit TempFolder(const char* tag) {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        static unsigned counter;
        m_path = std::string(base) + "z58-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(++counter);
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~TempFolder() { Remove(m_path, 3); }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

private:
    static void Remove(const std::string& dir, int depth) {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::string n = fd.cFileName;
                if (n == "." || n == "..") continue;
                std::string full = dir + "\\" + n;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    if (depth > 0) Remove(full, depth - 1);
                } else {
                    DeleteFileA(full.c_str());
                }
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryA(dir.c_str());
    }
    std::string m_path;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        char buf[4096];
        DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
        m_had = n && n < sizeof buf;
        if (m_had) m_old = buf;
        SetEnvironmentVariableA(name, value);
    }
    ~ScopedEnv() { SetEnvironmentVariableA(m_name.c_str(), m_had ? m_old.c_str() : nullptr); }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

inline std::string ReadText(const std::string& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

}  // namespace bench
