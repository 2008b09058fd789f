// The stand-ins load under Wine in place of Wine's own modules and answer as specified:
// sti.dll, TWAIN_32.DLL, Vexmura.dll and the scripted fake TOLMDRV.dll.
#include <windows.h>
#include <initguid.h>
#include <sti.h>

#include <gtest/gtest.h>

#include <cstring>

#include "DsmHost.h"
#include "FakePattern.h"
#include "VexmuraRecord.h"

using bench::ScopedEnv;
using bench::TempFolder;

namespace {

// Resolves against the current directory, so the tests have to be run from the folder that holds
// the modules and the fakes folder.
std::string Full(const char* rel) {
    char buf[MAX_PATH];
    GetFullPathNameA(rel, MAX_PATH, buf, nullptr);
    return buf;
}

std::string ModulePath(HMODULE m) {
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(m, buf, MAX_PATH);
    return std::string(buf, n);
}

// name may also be an ordinal made with MAKEINTRESOURCEA. A missing export gives a null pointer,
// which callers have to check before the call.
template <class F>
F Proc(HMODULE m, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

TEST(StandIns, LoadInPlaceOfWinesOwn) {
    for (const char* name : {"sti.dll", "twain_32.dll"}) {
        HMODULE m = LoadLibraryA(name);
        ASSERT_NE(nullptr, m) << name;
        // Loading alone proves nothing, since Wine's own module would load as well; the path shows
        // which one it was. The comparison ignores case because Windows paths do.
        EXPECT_EQ(0, _stricmp(ModulePath(m).c_str(), Full(name).c_str())) << ModulePath(m);
        FreeLibrary(m);
    }
}

// ---- sti.dll ----

using CreateProc = HRESULT(WINAPI*)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);

// Loads sti.dll anew for each test and looks up its create function. List makes an instance of its
// own on each call, so one test can list several times under different environment variables while
// the module stays loaded.
class StiTest : public ::testing::Test {
protected:
    void SetUp() override {
        module = LoadLibraryA("sti.dll");
        ASSERT_NE(nullptr, module);
        create = Proc<CreateProc>(module, "StiCreateInstanceW");
        ASSERT_NE(nullptr, create);
    }
    void TearDown() override { FreeLibrary(module); }

    // The local names and descriptions of the listed devices; the HRESULTs of create and list.
    std::vector<std::string> List(HRESULT& createResult, HRESULT& listResult, DWORD& count) {
        std::vector<std::string> names;
        IStillImageW* sti = nullptr;
        createResult = create(GetModuleHandleA(nullptr), 2, &sti, nullptr);
        // These are the values the caller sees when creation fails and the list is never asked
        // for; the "fail" case expects exactly them.
        listResult = E_UNEXPECTED;
        count = 0;
        if (FAILED(createResult)) return names;
        void* buffer = nullptr;
        listResult = sti->GetDeviceList(0, 0, &count, &buffer);
        auto* info = static_cast<STI_DEVICE_INFORMATIONW*>(buffer);
        // The count can't be trusted without the buffer: in the "listfail" case the call reports 1
        // device but leaves the buffer null, and no name may be read.
        for (DWORD i = 0; buffer && i < count; ++i) {
            char local[129], desc[129];
            WideCharToMultiByte(CP_ACP, 0, info[i].pszLocalName, -1, local, sizeof local, nullptr, nullptr);
            WideCharToMultiByte(CP_ACP, 0, info[i].pszDeviceDescription, -1, desc, sizeof desc, nullptr, nullptr);
            EXPECT_STREQ(local, desc);
            EXPECT_EQ(sizeof(STI_DEVICE_INFORMATIONW), info[i].dwSize);
            names.push_back(local);
        }
        if (buffer) {
            // The list belongs to the caller. LocalFree returns null when it succeeds.
            EXPECT_EQ(nullptr, LocalFree(buffer));
        }
        // A count of 0 shows that this was the last reference, so neither creating nor listing
        // kept one, whether or not the listing worked.
        EXPECT_EQ(0u, sti->Release());
        return names;
    }

    TempFolder tmp{"sti"};
    HMODULE module = nullptr;
    CreateProc create = nullptr;
};

TEST_F(StiTest, ListsWhatItIsToldTo) {
    struct Case {
        const char* mode;
        HRESULT create, list;
        DWORD count;
        std::vector<std::string> names;
    } cases[] = {
        {"list:KOVALTE Z58", S_OK, S_OK, 1, {"KOVALTE Z58"}},
        {"list:Other Scanner,KOVALTE Z58", S_OK, S_OK, 2, {"Other Scanner", "KOVALTE Z58"}},
        {"empty", S_OK, S_OK, 0, {}},
        {"listfail", S_OK, E_FAIL, 1, {}},
        {"fail", STIERR_NOT_INITIALIZED, E_UNEXPECTED, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The module is loaded before the mode is set and stays loaded through all cases, so the
        // test also requires that sti.dll doesn't fix the mode at load time.
        ScopedEnv mode("Z58_STI_MODE", c.mode);
        HRESULT cr, lr;
        DWORD count;
        auto names = List(cr, lr, count);
        EXPECT_EQ(c.create, cr);
        EXPECT_EQ(c.list, lr);
        EXPECT_EQ(c.count, count);
        EXPECT_EQ(c.names, names);
    }
}

TEST_F(StiTest, ListsTheScannerExactlyWhenTheSimulatorIsAttached) {
    // With a mode set, the list would be scripted; unset, it depends on the simulator.
    ScopedEnv mode("Z58_STI_MODE", nullptr);
    ScopedEnv dll("Z58_STI_SIMDLL", Full("fakes\\simstub\\UsbScanSim.dll").c_str());
    struct Case {
        const char* simulator;
        const char* attached;
        size_t count;
    } cases[] = {{nullptr, "1", 0}, {"default", "0", 0}, {"default", "1", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.simulator ? c.simulator : "(unset)") + " attached=" + c.attached);
        ScopedEnv sim("Z58_SIMULATOR", c.simulator);
        ScopedEnv att("FAKE_SIM_ATTACHED", c.attached);
        HRESULT cr, lr;
        DWORD count;
        auto names = List(cr, lr, count);
        EXPECT_EQ(S_OK, lr);
        ASSERT_EQ(c.count, names.size());
        if (c.count) {
            EXPECT_EQ("KOVALTE Z58", names[0]);
        }
    }
    ScopedEnv sim("Z58_SIMULATOR", "default");
    // Points into the test's temporary folder, where no such library was put.
    ScopedEnv missing("Z58_STI_SIMDLL", (tmp / "UsbScanSim.dll").c_str());
    HRESULT cr, lr;
    DWORD count;
    EXPECT_TRUE(List(cr, lr, count).empty()) << "no simulator library, no scanner";
}

TEST_F(StiTest, HardwareNotificationsAreSwitchedAndLogged) {
    ScopedEnv mode("Z58_STI_MODE", "list:KOVALTE Z58");
    ScopedEnv log("Z58_STI_LOG", (tmp / "sti.log").c_str());
    IStillImageW* sti = nullptr;
    ASSERT_EQ(S_OK, create(GetModuleHandleA(nullptr), 2, &sti, nullptr));
    DWORD count = 0;
    void* buffer = nullptr;
    ASSERT_EQ(S_OK, sti->GetDeviceList(0, 0, &count, &buffer));
    ASSERT_EQ(1u, count);
    // The name is copied because the structure it stands in is freed on the next line.
    std::wstring name = static_cast<STI_DEVICE_INFORMATIONW*>(buffer)->szDeviceInternalName;
    LocalFree(buffer);
    BOOL state = FALSE;
    EXPECT_EQ(S_OK, sti->GetHwNotificationState(name.c_str(), &state));
    EXPECT_TRUE(state) << "on until switched off";
    EXPECT_EQ(S_OK, sti->EnableHwNotifications(name.c_str(), FALSE));
    EXPECT_EQ(S_OK, sti->GetHwNotificationState(name.c_str(), &state));
    EXPECT_FALSE(state);
    EXPECT_EQ(S_OK, sti->EnableHwNotifications(name.c_str(), TRUE));
    // An unknown device has to be refused, not ignored, and the log has to show it as "unknown".
    EXPECT_TRUE(FAILED(sti->EnableHwNotifications(L"no such device", FALSE)));
    EXPECT_EQ(E_POINTER, sti->GetDeviceList(0, 0, nullptr, &buffer));
    sti->Release();
    // Read after Release, as the log is also searched for the "release" entry.
    std::string text = bench::ReadText(tmp / "sti.log");
    EXPECT_NE(std::string::npos, text.find("create version=2")) << text;
    EXPECT_NE(std::string::npos, text.find("\\0000 on=0 -> ok")) << text;
    EXPECT_NE(std::string::npos, text.find("\\0000 on=1 -> ok")) << text;
    EXPECT_NE(std::string::npos, text.find("name=no such device on=0 -> unknown")) << text;
    EXPECT_NE(std::string::npos, text.find("release")) << text;
}

// ---- Vexmura.dll ----

using StartProc = int(__cdecl*)(const void*);
using LineProc = int(__cdecl*)(void*, int, int);
using EndProc = int(__cdecl*)();
using CropProc = int(__cdecl*)(const unsigned char*, int, int, int, RECT*, int);

// The test writes the fields by byte offset with memcpy: flags at 12, pixels at 16, the format
// bytes at 28 and 29, the profile folder's pointer at 32 and kind at 36. The pointer gets 4 bytes,
// so this holds for a 32-bit build only.
struct CoreRecord {  // the data source's record, with pointers
    uint8_t bytes[48];
};

TEST(Vexmura, OrdinalsCorrectLinesWithTheProfileFoldersTables) {
    TempFolder tmp("vx");
    std::string folder = tmp / "ColorICM";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string lut(768, '\0');
    // Three tables of 256 bytes, one per channel. The first inverts and the other two leave values
    // alone, so a corrected pixel differs in its first byte only, and a mix-up of channels would
    // show.
    for (int i = 0; i < 256; ++i) lut[i] = char(255 - i), lut[256 + i] = char(i), lut[512 + i] = char(i);
    FILE* f = std::fopen((folder + "\\vexmura.lut").c_str(), "wb");
    std::fwrite(lut.data(), 1, lut.size(), f);
    std::fclose(f);
    ScopedEnv log("VEXMURA_LOG", (tmp / "vx.log").c_str());

    HMODULE m = LoadLibraryA("Vexmura.dll");
    ASSERT_NE(nullptr, m);
    auto line = Proc<LineProc>(m, MAKEINTRESOURCEA(1));
    auto start = Proc<StartProc>(m, MAKEINTRESOURCEA(2));
    auto end = Proc<EndProc>(m, MAKEINTRESOURCEA(3));
    ASSERT_TRUE(line && start && end);
    // Ordinal 4 and the name RGB_Crop have to lead to the same function.
    EXPECT_EQ(Proc<CropProc>(m, MAKEINTRESOURCEA(4)), Proc<CropProc>(m, "RGB_Crop"));

    uint8_t px[6] = {10, 20, 30, 40, 50, 60};
    line(px, 1, 0);  // before any run: unchanged
    EXPECT_EQ(10, px[0]);

    CoreRecord rec = {};
    int32_t pixels = 2, flags = 18, kind = 3;
    std::memcpy(rec.bytes + 12, &flags, 4);
    std::memcpy(rec.bytes + 16, &pixels, 4);
    rec.bytes[28] = rec.bytes[29] = 2;
    std::memcpy(rec.bytes + 36, &kind, 4);
    const char* path = folder.c_str();
    std::memcpy(rec.bytes + 32, &path, 4);
    EXPECT_EQ(0, start(&rec));
    line(px, 1, 0);
    // The first byte of each pixel went through 255 - i: 10 became 245 and 40 became 215. The
    // other four bytes are as they were.
    EXPECT_EQ((std::vector<uint8_t>{245, 20, 30, 215, 50, 60}), std::vector<uint8_t>(px, px + 6));
    end();
    // Another pass through the table would turn 245 back into 10, so the unchanged value proves
    // that none took place. The index 1 is used only here, which lets the log check below find
    // this call.
    line(px, 1, 1);  // after the end: unchanged
    EXPECT_EQ(245, px[0]);

    const char* missing = "C:\\no\\such\\folder";
    std::memcpy(rec.bytes + 32, &missing, 4);
    // The return value 1 reports the missing folder, yet lines can still be passed through and
    // come out unchanged.
    EXPECT_EQ(1, start(&rec)) << "a missing profile folder";
    line(px, 1, 0);
    EXPECT_EQ(245, px[0]) << "identity without a profile";
    end();
    EXPECT_EQ(1, start(nullptr));
    end();
    end();  // an end without a run is harmless

    std::string text = bench::ReadText(tmp / "vx.log");
    EXPECT_NE(std::string::npos, text.find("start pixels=2 format=2 out=2 flags=18 kind=3 descreen=0/0 valid=1 lut=1"))
        << text;
    // The logged first pixel is 0a141e, which is 10, 20, 30: the values before the correction.
    EXPECT_NE(std::string::npos, text.find("line index=0 count=1 run=1 callback=none first=0a141e")) << text;
    EXPECT_NE(std::string::npos, text.find("line index=1 count=1 run=0")) << text;
    EXPECT_NE(std::string::npos, text.find("result=1")) << text;
    FreeLibrary(m);
}

TEST(Vexmura, CropFillsAllFourEdges) {
    HMODULE m = LoadLibraryA("Vexmura.dll");
    ASSERT_NE(nullptr, m);
    auto crop = Proc<CropProc>(m, "RGB_Crop");
    ASSERT_NE(nullptr, crop);
    std::vector<uint8_t> img(266 * 364 * 3, 250);
    // Only the first channel of the block is darkened; the other two stay at 250, so the crop has
    // to find an area that stands out in a single channel.
    for (int y = 100; y < 200; ++y)
        for (int x = 50; x < 120; ++x) img[(y * 266 + x) * 3] = 0;
    // No edge can really be -1, so one that the call left unwritten would show.
    RECT r = {-1, -1, -1, -1};
    crop(img.data(), 266, 364, 3, &r, 0);
    EXPECT_EQ(50, r.left);
    EXPECT_EQ(100, r.top);
    // Right and bottom lie one past the block: its last dark column is 119 and its last dark row
    // 199.
    EXPECT_EQ(120, r.right);
    EXPECT_EQ(200, r.bottom);
    EXPECT_EQ(1, crop(img.data(), 266, 364, 3, nullptr, 0));
    FreeLibrary(m);
}

// ---- fake TOLMDRV.dll ----

#pragma pack(push, 1)
struct ScanBlock {
    uint8_t flag, reserved1;
    uint16_t xres, yres, left, top, width, height, ppl, lines;
    uint8_t pixelType, source, bits, reserved2;
};
#pragma pack(pop)
// The driver takes the block as raw bytes, so padding would shift its fields: 2 single bytes, 8
// words of 2 bytes and 4 single bytes make 22. SetScanParameter writes ppl and lines back into it.
static_assert(sizeof(ScanBlock) == 22, "block");

// Gives each test its own copy of the fake adapter in a temporary folder, with its script next to
// it and its log written there, so tests don't see each other's settings. The folder is kept by
// reference and has to outlive the adapter. Tests declare it first, so the library is unloaded
// before the folder object is destroyed.
class FakeAdapter {
public:
    FakeAdapter(const TempFolder& tmp, const char* script) : m_tmp(tmp) {
        CopyFileA(Full("fakes\\TOLMDRV.dll").c_str(), (tmp / "TOLMDRV.dll").c_str(), FALSE);
        // The script is in place before the library is loaded, so it is there from the first
        // moment the library could read it.
        if (FILE* f = std::fopen((tmp / "TOLMDRV.ini").c_str(), "w")) {
            std::fprintf(f, "[fake]\n%s", script);
            std::fclose(f);
        }
        m = LoadLibraryA((tmp / "TOLMDRV.dll").c_str());
    }
    ~FakeAdapter() {
        if (m) FreeLibrary(m);
    }
    template <class F>
    F Get(const char* name) {
        return Proc<F>(m, name);
    }
    std::string Log() const { return bench::ReadText(m_tmp / "TOLMDRV.log"); }
    HMODULE m = nullptr;

private:
    const TempFolder& m_tmp;
};

using Void = DWORD(WINAPI*)();
using Ptr = DWORD(WINAPI*)(void*);
using Read = DWORD(WINAPI*)(BYTE*, BYTE*, DWORD);
using Three = DWORD(WINAPI*)(DWORD, DWORD, DWORD);
using Gamma = DWORD(WINAPI*)(const WORD*, DWORD, DWORD);

TEST(FakeTolmdrv, ScansLinesThatEncodeColumnAndLine) {
    TempFolder tmp("lld");
    FakeAdapter a(tmp, "");
    ASSERT_NE(nullptr, a.m);
    EXPECT_EQ(1u, a.Get<Ptr>("FindScannerEx")(const_cast<char*>("Corvex Brisonvale")));
    EXPECT_EQ(1u, a.Get<Void>("InitializeDriver")());
    // Success isn't the same number everywhere: InitializeScanner, StartScan and a ReadScan with
    // data return 0, while InitializeDriver and most of the others here return 1.
    EXPECT_EQ(0u, a.Get<Void>("InitializeScanner")());
    BYTE tpu[13];
    // Filled with 0xEE so that a byte the call didn't write can be told from a zero it wrote.
    // calib and state start the same way.
    std::memset(tpu, 0xEE, sizeof tpu);
    EXPECT_EQ(1u, a.Get<Ptr>("GetTPUMode")(tpu));
    EXPECT_EQ(0, tpu[12]);
    tpu[0] = 1;
    EXPECT_EQ(1u, a.Get<Ptr>("SetTPUMode")(tpu)) << "ready at once by default";
    std::vector<WORD> table(65536);
    for (size_t i = 0; i < table.size(); ++i) table[i] = WORD(i);
    // The size is in bytes: 65536 words of 2 bytes are 131072. As entry i holds i, the log can
    // show that the table arrived whole: 0,1,2,3 at the start, 32768 in the middle and 65535 at
    // the end.
    EXPECT_EQ(1u, a.Get<Gamma>("SetSecondGamma")(table.data(), 2, 131072));

    ScanBlock p = {0, 0, 300, 300, 0, 0, 10200, 14040, 0, 0, 4, 0, 24, 0};
    EXPECT_EQ(1u, a.Get<Ptr>("SetScanParameter")(&p));
    // Width and height are in 1/1200 inch, and the results are rounded down to a multiple of 4:
    // 10200 * 300 / 1200 = 2550 becomes 2548, and 14040 * 300 / 1200 = 3510 becomes 3508.
    EXPECT_EQ(2548, p.ppl);
    EXPECT_EQ(3508, p.lines);
    BYTE calib = 0xEE;
    EXPECT_EQ(1u, a.Get<Ptr>("GetCalibrationStatus")(&calib));
    EXPECT_EQ(0, calib);
    EXPECT_EQ(0u, a.Get<Void>("StartScan")());
    const size_t stride = size_t(p.ppl) * 3;
    std::vector<BYTE> buf(stride * 2 + stride / 2), want(stride);
    BYTE state = 0xEE;
    EXPECT_EQ(0u, a.Get<Read>("ReadScan")(&state, buf.data(), DWORD(buf.size()))) << "two whole lines fit";
    EXPECT_EQ(0xEE, state) << "the state byte is written only for a byte count of 0";
    fakelld::FillLine(want.data(), p.ppl, 24, 1);
    EXPECT_EQ(0, std::memcmp(want.data(), buf.data() + stride, stride));
    EXPECT_EQ(0x13, buf[stride + 0x13 * 3]) << "R = column";
    // Column 0x113 is 275, and 275 / 256 = 1. A column below 256 would have 0 here and prove
    // nothing.
    EXPECT_EQ(1, buf[stride + 0x113 * 3 + 1]) << "G = column / 256";
    EXPECT_EQ(1, buf[stride + 2]) << "B = line";
    // A byte count of 0 asks for the state instead of lines; the answer is then 1 and the state
    // byte is written.
    EXPECT_EQ(1u, a.Get<Read>("ReadScan")(&state, buf.data(), 0));
    EXPECT_EQ(0, state);
    EXPECT_EQ(1u, a.Get<Void>("StopScan")());
    EXPECT_EQ(5u, a.Get<Read>("ReadScan")(&state, buf.data(), DWORD(stride))) << "no scan running";
    a.Get<Void>("TerminateDriver")();

    std::string log = a.Log();
    // The raw entry shows the block as it came in, low byte first: 2c01 is 300, d827 is 10200 and
    // d836 is 14040, while ppl and lines are still 0.
    for (const char* entry :
         {"1 attach", "FindScannerEx name=\"Corvex Brisonvale\" -> 1", "SetTPUMode mode=01000000000000000000000000 -> 1", "SetSecondGamma channel=2 bytes=131072",
          "first=0,1,2,3 mid=32768 last=65535", "SetScanParameter flag=0 xres=300 yres=300 left=0 top=0 width=10200 height=14040 type=4 source=0 bits=24 raw=00002c012c0100000000d827d8360000000004001800",
          "-> 1 ppl=2548 lines=3508", "ReadScan bytes=", "lines=0..1 -> 0", "TerminateDriver -> 1"})
        EXPECT_NE(std::string::npos, log.find(entry)) << entry << "\n" << log;
}

TEST(FakeTolmdrv, AnswersAsScripted) {
    TempFolder tmp("lld");
    FakeAdapter a(tmp,
                  "FindScannerEx=0\nInitializeScanner=224\nWarmupCalls=2\nCalibrationStatus=2\nDoCalibration=0\n"
                  "StartScan=9\nReadScanFailLine=3\nReadScanFailCode=17\n");
    ASSERT_NE(nullptr, a.m);
    EXPECT_EQ(0u, a.Get<Ptr>("FindScannerEx")(nullptr));
    EXPECT_EQ(224u, a.Get<Void>("InitializeScanner")());
    BYTE tpu[13] = {1}, status = 0;
    EXPECT_EQ(0u, a.Get<Ptr>("SetTPUMode")(tpu));
    EXPECT_EQ(1u, a.Get<Ptr>("GetScannerStatus")(&status));
    EXPECT_EQ(0xA4, status) << "warming up";
    EXPECT_EQ(0u, a.Get<Ptr>("SetTPUMode")(tpu));
    // WarmupCalls=2 makes two SetTPUMode calls answer 0 and the third 1. The GetScannerStatus call
    // in between doesn't count as one of them, but its status goes from 0xA4 to 0 once the warm-up
    // is over.
    EXPECT_EQ(1u, a.Get<Ptr>("SetTPUMode")(tpu)) << "ready after two calls";
    EXPECT_EQ(1u, a.Get<Ptr>("GetScannerStatus")(&status));
    EXPECT_EQ(0, status);
    BYTE calib = 0;
    a.Get<Ptr>("GetCalibrationStatus")(&calib);
    EXPECT_EQ(2, calib);
    EXPECT_EQ(0u, a.Get<Three>("DoCalibration")(0, 1, 300));
    ScanBlock p = {0, 0, 100, 100, 0, 0, 1200, 1200, 0, 0, 2, 0, 8, 0};
    a.Get<Ptr>("SetScanParameter")(&p);
    EXPECT_EQ(100, p.ppl);
    EXPECT_EQ(100, p.lines);
    EXPECT_EQ(9u, a.Get<Void>("StartScan")());
    a.Get<Void>("StopScan")();
    // StopScan starts the warm-up count afresh, so a lamp that was ready a moment ago is not ready
    // now.
    EXPECT_EQ(0u, a.Get<Ptr>("SetTPUMode")(tpu)) << "warming up again after StopScan";
    std::string log = a.Log();
    EXPECT_NE(std::string::npos, log.find("DoCalibration arg=0 colour=1 resolution=300 -> 0")) << log;
    EXPECT_NE(std::string::npos, log.find("GetScannerStatus status=164 -> 1")) << log;
}

TEST(FakeTolmdrv, ReadFailsAtTheScriptedLineAndEndsAfterTheLast) {
    TempFolder tmp("lld");
    FakeAdapter a(tmp, "ReadScanFailLine=3\nReadScanFailCode=17\n");
    ASSERT_NE(nullptr, a.m);
    struct Geometry {
        uint8_t type, bits;
        uint16_t ppl, stride;
    } shapes[] = {{0, 1, 32, 4}, {2, 16, 36, 72}, {4, 48, 36, 216}};
    // The shapes cover 1, 16 and 48 bits. 36 pixels take 36 * 2 = 72 or 36 * 6 = 216 bytes; at 1
    // bit the line is cut to 32 pixels, which fill 4 bytes.
    for (const Geometry& g : shapes) {
        SCOPED_TRACE(int(g.bits));
        ScanBlock p = {0, 0, 30, 30, 0, 0, 1440, 600, 0, 0, g.type, 0, g.bits, 0};  // 36 x 15 -> 12 lines
        a.Get<Ptr>("SetScanParameter")(&p);
        EXPECT_EQ(g.ppl, p.ppl);
        EXPECT_EQ(12, p.lines);
        ASSERT_EQ(0u, a.Get<Void>("StartScan")());
        std::vector<BYTE> line(g.stride), want(g.stride);
        BYTE state = 0;
        for (uint32_t y = 0; y < 3; ++y) {
            ASSERT_EQ(0u, a.Get<Read>("ReadScan")(&state, line.data(), g.stride));
            fakelld::FillLine(want.data(), p.ppl, g.bits, y);
            EXPECT_EQ(want, line);
        }
        EXPECT_EQ(17u, a.Get<Read>("ReadScan")(&state, line.data(), g.stride));
        a.Get<Void>("StopScan")();
    }
    ScopedEnv script("FAKE_TOLMDRV_SCRIPT", (tmp / "none.ini").c_str());
    ScanBlock p = {0, 0, 30, 30, 0, 0, 160, 160, 0, 0, 2, 0, 8, 0};  // 4 x 4
    a.Get<Ptr>("SetScanParameter")(&p);
    ASSERT_EQ(0u, a.Get<Void>("StartScan")());
    std::vector<BYTE> all(4 * 4 + 4);
    BYTE state = 0;
    // One read takes the whole page: 4 lines of 4 bytes at 8 bits. The buffer has 4 bytes more for
    // the read past the end, which returns 5, the same code as a read with no scan running.
    EXPECT_EQ(0u, a.Get<Read>("ReadScan")(&state, all.data(), 16));
    EXPECT_EQ(5u, a.Get<Read>("ReadScan")(&state, all.data(), 4)) << "after the last line";
    EXPECT_EQ(fakelld::Sample8(2, 3, 0, 1), all[3 * 4 + 2]);
}

}  // namespace
