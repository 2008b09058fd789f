// UsbScanSim.dll under Wine, driven through its exports the way the library's driver table does:
// overlapped requests with their own events, the descriptor without one, bulk reads and writes,
// the device event and its release, pending mode, cancel, the virtual clock and the control calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/usbscan/UsbScanSimControl.h"
#include "scanlib/ModelIdentity.h"
#include "scanlib/UsbDriverTable.h"

namespace {

// The pointers without an initialiser hold no usable value until Load has run, so code reaches
// this struct through S(), which loads it first. The table t gathers the calls that stand in for
// the Windows ones; the other pointers steer the simulator and look inside it.
struct Sim {
    HMODULE dll = nullptr;
    UsbDriverTable t{};
    PFN_SimLoadScenario LoadScenario;
    PFN_SimReset Reset;
    PFN_SimSetFault SetFault;
    PFN_SimPressButton PressButton;
    PFN_SimGetRegister GetRegister;
    PFN_SimGetAfe GetAfe;
    PFN_SimReadMemory ReadMemory;
    PFN_SimWriteMemory WriteMemory;
    PFN_SimGetState GetState;
    PFN_SimAdvanceClock AdvanceClock;
    PFN_SimTracePath TracePath;
    PFN_SimIsAttached IsAttached;
    // A failed ASSERT leaves only this function, so Load goes on to the next name and one run
    // reports every missing export. The pointer stays null in that case. The cast goes through
    // void* because the function types have nothing in common.
    template <class T>
    void Get(T& f, const char* name) {
        f = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
        ASSERT_NE(reinterpret_cast<void*>(f), nullptr) << name;
    }
    void Load() {
        // Set before LoadLibraryA, so that the variable is already in the environment when the
        // DLL's start-up code runs.
        SetEnvironmentVariableA("Z58_SIMULATOR", "default");
        dll = LoadLibraryA("UsbScanSim.dll");
        ASSERT_NE(dll, nullptr);
        Get(t.CreateFileA, "SimCreateFileA");
        Get(t.DeviceIoControl, "SimDeviceIoControl");
        Get(t.ReadFile, "SimReadFile");
        Get(t.WriteFile, "SimWriteFile");
        Get(t.GetOverlappedResult, "SimGetOverlappedResult");
        Get(t.CancelIo, "SimCancelIo");
        Get(t.CloseHandle, "SimCloseHandle");
        Get(t.GetTickCount, "SimGetTickCount");
        Get(t.Sleep, "SimSleep");
        Get(LoadScenario, "SimLoadScenario");
        Get(Reset, "SimReset");
        Get(SetFault, "SimSetFault");
        Get(PressButton, "SimPressButton");
        Get(GetRegister, "SimGetRegister");
        Get(GetAfe, "SimGetAfe");
        Get(ReadMemory, "SimReadMemory");
        Get(WriteMemory, "SimWriteMemory");
        Get(GetState, "SimGetState");
        Get(AdvanceClock, "SimAdvanceClock");
        Get(TracePath, "SimTracePath");
        Get(IsAttached, "SimIsAttached");
    }
    std::string State() {
        char buf[2048];
        GetState(buf, sizeof buf);
        return buf;
    }
};

// The DLL is loaded on the first call and shared by all tests here, and it is never unloaded.
// Whatever a test changes inside the simulator therefore outlives that test, unless something puts
// it back.
Sim& S() {
    static Sim* s = [] {
        auto* p = new Sim;
        p->Load();
        return p;
    }();
    return *s;
}

// The input buffer of the register requests, passed as raw bytes, so the order and types of the
// fields are part of the interface. Control puts the selector into offset.
struct IoBlock {
    DWORD offset, length;
    const BYTE* data;
    DWORD index;
};

// One request the way the library issues it: its own manual-reset event, wait, result.
struct Port {
    HANDLE h = INVALID_HANDLE_VALUE;
    const UsbDriverTable& t = S().t;
    Port() {
        h = t.CreateFileA("\\\\.\\UsbScan0", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_SYSTEM,
                          nullptr);
    }
    // A test that closes the handle itself must set h to INVALID_HANDLE_VALUE afterwards, or it is
    // closed a second time here.
    ~Port() {
        if (h != INVALID_HANDLE_VALUE) t.CloseHandle(h);
    }
    // Finishes a request that has just been started. No other call may come between the start and
    // this one, because GetLastError tells a pending request from a failed one. After a timeout
    // the last error is still ERROR_IO_PENDING, and Bulk relies on that to know that it must
    // cancel.
    BOOL Wait(BOOL started, OVERLAPPED& ov, DWORD& n, DWORD ms = 5000) {
        if (!started) {
            if (GetLastError() != ERROR_IO_PENDING) return FALSE;
            if (WaitForSingleObject(ov.hEvent, ms) != WAIT_OBJECT_0) return FALSE;
        }
        return t.GetOverlappedResult(h, &ov, &n, FALSE);
    }
    bool Control(DWORD code, DWORD sel, DWORD index, const std::vector<BYTE>& data, BYTE* out, DWORD outLen) {
        // For a write (0x80002010) the length counts the bytes sent, for other codes the bytes
        // wanted back. Eight bytes of pairs give length 8; the one-byte read in Reg gives length 1
        // and a null data pointer.
        IoBlock b{sel, code == 0x80002010 ? DWORD(data.size()) : outLen, data.empty() ? nullptr : data.data(), index};
        OVERLAPPED ov{};
        ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        DWORD n = 0;
        BOOL ok = Wait(t.DeviceIoControl(h, code, &b, sizeof b, out, outLen, &n, &ov), ov, n);
        CloseHandle(ov.hEvent);
        return ok;
    }
    bool Pairs(const std::vector<BYTE>& p) { return Control(0x80002010, 0x83, 0, p, nullptr, 0); }
    // Takes two requests in this order: a lone register number sent to 0x83 selects the register,
    // then 0x84 reads one byte. The read itself does not name the register, so nothing may select
    // another in between.
    BYTE Reg(BYTE r) {
        BYTE v = 0;
        EXPECT_TRUE(Control(0x80002010, 0x83, 0, {r}, nullptr, 0));
        EXPECT_TRUE(Control(0x8000200C, 0x84, 0, {}, &v, 1));
        return v;
    }
    // Announces a bulk transfer: dir is 1 before a write and 0 before a read. The length goes out
    // low byte first, so 1000 (0x3E8) becomes E8 03 00 00.
    bool Header(BYTE dir, BYTE kind, DWORD len) {
        return Control(0x80002010, 0x82, 0, {dir, 0, kind, 0, BYTE(len), BYTE(len >> 8), BYTE(len >> 16), BYTE(len >> 24)},
                       nullptr, 0);
    }
    BOOL Bulk(bool read, BYTE* buf, DWORD len, DWORD& n, DWORD* err = nullptr, DWORD ms = 5000) {
        OVERLAPPED ov{};
        ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        BOOL started = read ? t.ReadFile(h, buf, len, &n, &ov) : t.WriteFile(h, buf, len, &n, &ov);
        BOOL ok = Wait(started, ov, n, ms);
        if (err) *err = ok ? 0 : GetLastError();
        // True only when Wait ran out of time, as any other failure leaves a different last error.
        // The waiting GetOverlappedResult after the cancel matters: ov and buf belong to the
        // request until it has finished, and this function is about to return. It also replaces
        // the error stored above with the final one, ERROR_OPERATION_ABORTED for a cancelled read.
        if (!ok && !started && GetLastError() == ERROR_IO_PENDING) {
            t.CancelIo(h);
            ok = t.GetOverlappedResult(h, &ov, &n, TRUE);
            if (err) *err = ok ? 0 : GetLastError();
        }
        CloseHandle(ov.hEvent);
        return ok;
    }
};

// Each test starts from the default scenario with no trace path, whatever the one before it loaded
// into the shared DLL.
class UsbScanSimDll : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(S().LoadScenario("default"));
        S().TracePath(nullptr);
    }
};

}  // namespace

TEST_F(UsbScanSimDll, OpenDescriptorAndClose) {
    Port p;
    ASSERT_NE(p.h, INVALID_HANDLE_VALUE);
    // The descriptor request comes without an OVERLAPPED structure.
    BYTE d[8] = {};
    DWORD n = 0;
    ASSERT_TRUE(S().t.DeviceIoControl(p.h, 0x80002018, d, 8, d, 8, &n, nullptr));
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(d[0] | d[1] << 8, kZ58UsbVendorId);
    EXPECT_EQ(d[2] | d[3] << 8, kZ58UsbProductId);
    // Cleared first, so that the code checked below must come from this open and not from an
    // earlier call.
    SetLastError(0);
    HANDLE none = S().t.CreateFileA("\\\\.\\UsbScan1", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    EXPECT_EQ(none, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(S().IsAttached());
    // The value is kept after p.h is reset, because the last two checks need a handle that was
    // valid once and is now closed.
    HANDLE h = p.h;
    EXPECT_TRUE(S().t.CloseHandle(h));
    p.h = INVALID_HANDLE_VALUE;
    EXPECT_FALSE(S().t.CloseHandle(h));
    EXPECT_FALSE(S().t.DeviceIoControl(h, 0x80002018, d, 8, d, 8, &n, nullptr));
}

TEST_F(UsbScanSimDll, RegistersMemoryAndBulkFraming) {
    Port p;
    // The last three pairs make one write to the analog front end: 0x51 takes its register number,
    // 0x28, then 0x3A and 0x3B take the high and low byte of the value. 0 and 160 give the 160
    // checked below.
    ASSERT_TRUE(p.Pairs({0x03, 0x9D, 0x51, 0x28, 0x3A, 0, 0x3B, 160}));
    EXPECT_EQ(p.Reg(0x03), 0x9D);
    EXPECT_EQ(S().GetRegister(0x03), 0x9D);
    EXPECT_EQ(S().GetAfe(0x28), 160);
    // Memory write of 1000 bytes padded to 1024, read back: 1002 announced, 1024 asked.
    std::vector<BYTE> data(1024, 0xEE);
    for (int i = 0; i < 1000; ++i) data[i] = BYTE(i);
    // 0x2A and 0x2B take the high and low byte of the memory address: 0x0100 is the 256 that
    // ReadMemory is given further down.
    ASSERT_TRUE(p.Pairs({0x2A, 0x01, 0x2B, 0x00}));
    ASSERT_TRUE(p.Control(0x80002010, 0x83, 0, {0x3C}, nullptr, 0));
    ASSERT_TRUE(p.Header(1, 0x82, 1000));
    DWORD n = 0;
    ASSERT_TRUE(p.Bulk(false, data.data(), 1024, n));
    ASSERT_TRUE(p.Control(0x80002010, 0x83, 0, {0x45}, nullptr, 0));
    // The read port sends two bytes ahead of the data, hence 1002 for 1000 and the offset of 2 in
    // the comparison. The address is not written again, yet the data must come back from its
    // start.
    ASSERT_TRUE(p.Header(0, 0x82, 1002));
    std::vector<BYTE> back(1024, 0);
    ASSERT_TRUE(p.Bulk(true, back.data(), 1024, n));
    EXPECT_EQ(n, 1002u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(back[2 + i], BYTE(i)) << i;
    BYTE direct[1000];
    EXPECT_EQ(S().ReadMemory(256, direct, 1000), 1000u);
    // BYTE(999) is 231, since the pattern repeats after 256 bytes.
    EXPECT_EQ(direct[999], BYTE(999));
    BYTE preset[4] = {1, 2, 3, 4};
    // The flag joined to the address picks the table space instead of the main memory, so this 512
    // is an offset within the tables.
    EXPECT_TRUE(S().WriteMemory(USBSIM_TABLE_SPACE | 512, preset, 4));
    EXPECT_EQ(S().ReadMemory(USBSIM_TABLE_SPACE | 512, direct, 4), 4u);
    EXPECT_EQ(direct[3], 4);
    EXPECT_NE(S().State().find("\"warnings\":0"), std::string::npos) << S().State();
}

TEST_F(UsbScanSimDll, DeviceEventCompletesOnReleaseOrButton) {
    Port p;
    // The round with 0 ends the waiting request through a setup write, the round with 0x08 through
    // a button press.
    for (BYTE button : {BYTE(0), BYTE(0x08)}) {
        BYTE ev = 0xAA;
        OVERLAPPED ov{};
        ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        DWORD n = 0;
        ASSERT_FALSE(S().t.DeviceIoControl(p.h, 0x80002008, nullptr, 0, &ev, 1, &n, &ov));
        ASSERT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
        // Shows that the request really waits: without this check, one that completed by itself
        // would pass for one ended by the release or the button.
        EXPECT_EQ(WaitForSingleObject(ov.hEvent, 32), DWORD(WAIT_TIMEOUT));
        if (button) {
            S().PressButton(button);
        } else {
            ASSERT_TRUE(p.Control(0x80002010, 0x8C, 0x19, {0x10}, nullptr, 0));
        }
        ASSERT_EQ(WaitForSingleObject(ov.hEvent, 1000), DWORD(WAIT_OBJECT_0));
        ASSERT_TRUE(S().t.GetOverlappedResult(p.h, &ov, &n, FALSE));
        // A release completes the request successfully but with no data, so ev means something
        // only in the button round.
        EXPECT_EQ(n, button ? 1u : 0u);
        if (button) {
            EXPECT_EQ(ev, button);
        }
        CloseHandle(ov.hEvent);
    }
    BYTE gpi = 0;
    p.Control(0x8000200C, 0x8A, 0, {}, &gpi, 1);
    // A pressed button reads as a cleared bit: 0x7E without 0x08 is 0x76.
    EXPECT_EQ(gpi, 0x7E & ~0x08);
    S().PressButton(0);
}

TEST_F(UsbScanSimDll, PendingModeStallAndCancel) {
    // Set before the port is opened, so that the requests below all run with it. Port::Wait takes
    // both immediate and pending completion, which is why the helpers work unchanged.
    ASSERT_TRUE(S().SetFault("pending=1"));
    Port p;
    // Every overlapped request reports pending and completes through its event.
    ASSERT_TRUE(p.Pairs({0x2A, 0x0F, 0x2B, 0xE0}));
    ASSERT_TRUE(p.Control(0x80002010, 0x83, 0, {0x45}, nullptr, 0));
    ASSERT_TRUE(p.Header(0, 0x82, 514));
    std::vector<BYTE> buf(1024);
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // A start value that cannot be taken for the expected 514, which is 512 bytes of data and the
    // two bytes ahead of them.
    DWORD n = 77;
    EXPECT_FALSE(S().t.ReadFile(p.h, buf.data(), 1024, &n, &ov));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
    ASSERT_TRUE(S().t.GetOverlappedResult(p.h, &ov, &n, TRUE));
    EXPECT_EQ(n, 514u);
    CloseHandle(ov.hEvent);
    // A stalled read stays pending until cancelled.
    ASSERT_TRUE(S().SetFault("stall_at=0"));
    ASSERT_TRUE(p.Control(0x80002010, 0x83, 0, {0x45}, nullptr, 0));
    ASSERT_TRUE(p.Header(0, 0x82, 514));
    DWORD err = 0;
    // The 100 ms limit sends Bulk down its cancel path; the state is then searched to see that no
    // read is left waiting.
    EXPECT_FALSE(p.Bulk(true, buf.data(), 1024, n, &err, 100));
    EXPECT_EQ(err, DWORD(ERROR_OPERATION_ABORTED));
    EXPECT_NE(S().State().find("\"pending_reads\":0"), std::string::npos);
}

TEST_F(UsbScanSimDll, VirtualClockAndControlCalls) {
    DWORD t0 = S().t.GetTickCount();
    DWORD real0 = GetTickCount();
    S().t.Sleep(150000);
    S().AdvanceClock(1000);
    DWORD t1 = S().t.GetTickCount();
    // 150000 ms slept and 1000 ms advanced make 151000. The check allows more, as the clock may
    // also move between the calls. Unsigned subtraction stays right even if the tick count wraps
    // around. The real clock, read next, must have moved by less than two seconds.
    EXPECT_GE(t1 - t0, 151000u);
    EXPECT_LT(GetTickCount() - real0, 2000u);
    // A bad scenario file is refused with a message; the one in force stays.
    EXPECT_FALSE(S().LoadScenario("Z:\\nonexistent\\scenario.ini"));
    EXPECT_NE(S().State().find("cannot open"), std::string::npos);
    EXPECT_FALSE(S().SetFault("nonsense"));
    EXPECT_TRUE(S().IsAttached());
    // A scenario without the device: nothing opens, and the stand-in device list agrees.
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::string ini = std::string(path) + "usbscan_absent.ini";
    FILE* f = fopen(ini.c_str(), "w");
    ASSERT_TRUE(f);
    fputs("[device]\npresent = 0\n", f);
    // Closed before the scenario is loaded, since the text may sit in the stream's buffer until
    // then.
    fclose(f);
    ASSERT_TRUE(S().LoadScenario(ini.c_str()));
    EXPECT_FALSE(S().IsAttached());
    Port none;
    EXPECT_EQ(none.h, INVALID_HANDLE_VALUE);
    DeleteFileA(ini.c_str());
}

TEST_F(UsbScanSimDll, TraceFileHasRawRequests) {
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::string trace = std::string(path) + "usbscan_trace.jsonl";
    ASSERT_TRUE(S().TracePath(trace.c_str()));
    {
        // The inner scope closes the port while the trace is still on. Tracing is then stopped
        // before the file is read and deleted.
        Port p;
        p.Pairs({0x01, 0x00, 0x0D, 0x01});
        p.Reg(0x41);
    }
    S().TracePath(nullptr);
    FILE* f = fopen(trace.c_str(), "r");
    ASSERT_TRUE(f);
    std::string all;
    char line[4096];
    while (fgets(line, sizeof line, f)) all += line;
    fclose(f);
    DeleteFileA(trace.c_str());
    // The bytes appear as lower-case hex without separators, so 01 00 0D 01 is searched for as
    // 01000d01. The 0x84 below comes from the second request that Reg makes.
    EXPECT_NE(all.find("\"data\":\"01000d01\""), std::string::npos) << all;
    EXPECT_NE(all.find("\"sel\":\"0x84\""), std::string::npos);
    EXPECT_NE(all.find("\"op\":\"open\""), std::string::npos);
}
