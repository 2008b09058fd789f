// Open, close and scanning against the simulated scanner: the library's exports (Pelcore.dll) and
// the scanner object itself, with the simulator's request trace and protocol checker.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "SystemRecord.h"
#include "Tl842Scanner.h"
#include "UsbScanPort.h"
#include "UsbScanSimControl.h"

namespace {

// Runs tests against a simulated scanner, either through the exported functions of Pelcore.dll or
// through the scanner object and its port directly. Both DLLs are loaded once per process from the
// folder of the test program, and their function pointers are kept in static structs. A test loads
// a scenario, which also starts a request trace, performs device calls, then compares return
// values with the text lines of that trace. Scenario, faults, warnings and trace live in the
// simulator and are shared by the whole process, so the scenario has to be loaded before the
// device is opened. Reading the trace stops it, and more recording needs a new start.
struct Sim {
    HMODULE dll = nullptr;
    PFN_SimLoadScenario load = nullptr;
    PFN_SimSetFault fault = nullptr;
    PFN_SimReadMemory readMemory = nullptr;
    PFN_SimWriteMemory writeMemory = nullptr;
    PFN_SimGetState state = nullptr;
    PFN_SimTracePath trace = nullptr;
    PFN_SimGetRegister reg = nullptr;
};

struct Pel {
    HMODULE dll = nullptr;
    uint8_t(__cdecl* open)() = nullptr;
    uint8_t(__cdecl* close)() = nullptr;
    uint8_t(__cdecl* find)() = nullptr;
    uint8_t(__cdecl* lightState)(uint8_t, uint8_t*) = nullptr;
};

std::string BinFolder() {
    char path[MAX_PATH];
    // A null module handle asks for the path of the running program. The text is then cut at its
    // last backslash, so the result has no trailing separator and callers add one before the DLL
    // name.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    *strrchr(path, '\\') = '\0';
    return path;
}

// The static local runs its initializer once, on the first call, so every test shares one loaded
// simulator. If the DLL does not load, the pointers stay null, and SetUp stops the test on that.
Sim& TheSim() {
    static Sim s = [] {
        // Set before the library is loaded, so that the variable is already in the process
        // environment when DLL start-up code or a later driver lookup reads it.
        SetEnvironmentVariableA("Z58_SIMULATOR", "default");
        Sim r;
        r.dll = LoadLibraryA((BinFolder() + "\\UsbScanSim.dll").c_str());
        if (!r.dll) return r;
        r.load = reinterpret_cast<PFN_SimLoadScenario>(GetProcAddress(r.dll, "SimLoadScenario"));
        r.fault = reinterpret_cast<PFN_SimSetFault>(GetProcAddress(r.dll, "SimSetFault"));
        r.readMemory = reinterpret_cast<PFN_SimReadMemory>(GetProcAddress(r.dll, "SimReadMemory"));
        r.writeMemory = reinterpret_cast<PFN_SimWriteMemory>(GetProcAddress(r.dll, "SimWriteMemory"));
        r.state = reinterpret_cast<PFN_SimGetState>(GetProcAddress(r.dll, "SimGetState"));
        r.trace = reinterpret_cast<PFN_SimTracePath>(GetProcAddress(r.dll, "SimTracePath"));
        r.reg = reinterpret_cast<PFN_SimGetRegister>(GetProcAddress(r.dll, "SimGetRegister"));
        return r;
    }();
    return s;
}

// Loads the library once and keeps its exports. A failed load leaves the pointers null, so the
// first test asserts on them before calling.
Pel& ThePel() {
    static Pel p = [] {
        // Called for its side effect: the simulator variable is set and UsbScanSim.dll is loaded
        // before Pelcore.dll comes in.
        TheSim();
        Pel r;
        r.dll = LoadLibraryA((BinFolder() + "\\Pelcore.dll").c_str());
        if (!r.dll) return r;
        r.open = reinterpret_cast<uint8_t(__cdecl*)()>(GetProcAddress(r.dll, "Pel_OpenDevice"));
        r.close = reinterpret_cast<uint8_t(__cdecl*)()>(GetProcAddress(r.dll, "Pel_CloseDevice"));
        r.find = reinterpret_cast<uint8_t(__cdecl*)()>(GetProcAddress(r.dll, "Pel_FindDevice"));
        r.lightState = reinterpret_cast<uint8_t(__cdecl*)(uint8_t, uint8_t*)>(GetProcAddress(r.dll, "Pel_GetLightState"));
        return r;
    }();
    return p;
}

// Picks the warning count out of the simulator's state text. A missing field gives -1 rather than
// 0, so a comparison with 0 fails instead of passing by accident.
int Warnings() {
    char buf[4096] = {};
    TheSim().state(buf, sizeof buf);
    const char* w = strstr(buf, "\"warnings\":");
    // The searched key, with its quotes and colon, is 11 characters long, so w + 11 points at the
    // number, and atoi stops at the first character that is not a digit.
    return w ? atoi(w + 11) : -1;
}

std::vector<std::string> TraceLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Raw data bytes of the vendor writes (selector in hex as the trace writes it).
std::vector<std::string> WritesOf(const std::vector<std::string>& lines, const char* selector) {
    // A line counts when it has both the vendor write code and the selector. The order of the
    // trace is kept, so callers may test which write came first.
    std::vector<std::string> out;
    const std::string sel = std::string("\"sel\":\"") + selector + "\"";
    for (const std::string& l : lines) {
        if (l.find("\"code\":\"0x80002010\"") == std::string::npos || l.find(sel) == std::string::npos) continue;
        size_t d = l.find("\"data\":\"");
        // The key with its opening quote is 8 characters, so the data starts at d + 8 and runs to
        // the next quote. A write without data adds an empty string, which keeps one entry per
        // matching write.
        out.push_back(d == std::string::npos ? "" : l.substr(d + 8, l.find('"', d + 8) - d - 8));
    }
    return out;
}

// Counts lines that contain the text, not occurrences: two hits in one line add 1.
size_t Count(const std::vector<std::string>& lines, const std::string& text) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
}

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TheSim().dll && TheSim().load) << "UsbScanSim.dll beside the test";
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        // The process id in the folder name keeps test programs that run at the same time from
        // writing to each other's trace and scenario files.
        folder_ = std::string(tmp) + "pel2sim" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder_.c_str(), nullptr);
        tracePath_ = folder_ + "\\trace.jsonl";
    }
    void TearDown() override {
        // Every run ends with no protocol warnings (a test that provokes one checks it and reloads).
        char state[4096] = {};
        if (TheSim().state) TheSim().state(state, sizeof state);
        EXPECT_EQ(Warnings(), 0) << "protocol warnings: " << state;
        // An empty path ends the trace and closes its file. This comes before the deletions
        // because Windows does not normally delete a file that is still open, and RemoveDirectoryA
        // removes only an empty folder.
        if (TheSim().trace) TheSim().trace("");
        DeleteFileA(tracePath_.c_str());
        DeleteFileA((folder_ + "\\scenario.ini").c_str());
        RemoveDirectoryA(folder_.c_str());
    }
    // Loads a scenario from INI text ("" for the default) and starts a fresh trace.
    void Scenario(const std::string& ini) {
        std::string path = "default";
        if (!ini.empty()) {
            path = folder_ + "\\scenario.ini";
            // The unnamed stream is destroyed at the end of this statement, which flushes and
            // closes the file before the simulator is told to read it.
            std::ofstream(path) << ini;
        }
        ASSERT_TRUE(TheSim().load(path.c_str())) << ini;
        ASSERT_TRUE(TheSim().trace(tracePath_.c_str()));
    }
    // Ends the recording and returns what was written so far. Requests made afterwards are not
    // recorded until the trace is started again with tracePath_.
    std::vector<std::string> Trace() {
        TheSim().trace("");  // flush and close
        return TraceLines(tracePath_);
    }
    std::string folder_, tracePath_;
};

TEST_F(SimTest, FindDeviceAcrossScenarios) {
    Pel& pel = ThePel();
    ASSERT_TRUE(pel.find && pel.open && pel.close);
    // The expected open count separates the ways a search can go. With the foreign device at index
    // 0 and the right one at index 1, two paths are opened, while index 5 costs one open because
    // the empty paths before it are not counted.
    const struct {
        const char* ini;
        uint8_t found;
        size_t opens;  // device paths opened
    } cases[] = {
        {"", 0, 1},
        {"[device]\npresent=0\n", 1, 0},
        {"[device]\nindex=1\nforeign_index=0\n", 0, 2},  // the foreign device is closed and skipped
        {"[device]\nindex=5\n", 0, 1},
    };
    for (const auto& c : cases) {
        Scenario(c.ini);
        EXPECT_EQ(pel.find(), c.found) << c.ini;
        uint8_t state = 0;
        EXPECT_EQ(pel.lightState(0, &state), 5) << "Pel_FindDevice leaves the library not opened";
        auto lines = Trace();
        // Opens are the sum of matching and foreign results, and closes must reach the same
        // number. A handle left open on either kind of device therefore fails the case, also when
        // the search itself returned the right result.
        EXPECT_EQ(Count(lines, "\"result\":\"device\"") + Count(lines, "\"result\":\"foreign\""), c.opens) << c.ini;
        EXPECT_EQ(Count(lines, "\"op\":\"close\""), c.opens) << c.ini;
    }
}

TEST_F(SimTest, OpenRebuildsABlankRecordAndReopenReadsItIntact) {
    Pel& pel = ThePel();
    Scenario("[device]\nrecord=blank\n");
    ASSERT_EQ(pel.open(), 0);
    auto lines = Trace();
    // The pending device event released, clock setup 30/30 MHz, the pixel offset, then the record
    // read at 4064 and its rebuild.
    auto setups = WritesOf(lines, "0x8C");
    ASSERT_GE(setups.size(), 2u);
    EXPECT_EQ(setups[0], "10");
    EXPECT_NE(std::find(setups.begin(), setups.end(), "a4"), setups.end());
    auto pairs = WritesOf(lines, "0x83");
    bool offset = false, address = false;
    for (const std::string& p : pairs) {
        // Register and value stand side by side in hex: 34 then 12, and 0x12 is 18. The length of
        // 4 digits demands a request that carries this single pair.
        offset |= p.find("3412") != std::string::npos && p.size() == 4;
        // 4064 is 0x0FE0, so the value 0F in this pair is the high byte of the record's address.
        address |= p == "2a0f";
    }
    EXPECT_TRUE(offset) << "0x34 <- 18";
    EXPECT_TRUE(address) << "system block address 4064";
    // Front end: gains from 1.0 (code 75) and offsets 10, each one request of three pairs.
    for (const char* afe : {"51283a003b4b", "51293a003b4b", "512a3a003b4b", "51203a003b0a", "51223a003b0a"})
        EXPECT_NE(std::find(pairs.begin(), pairs.end(), afe), pairs.end()) << afe;
    auto headers = WritesOf(lines, "0x82");
    // A bulk header is 8 bytes: a direction byte (0 read, 1 write), then 00 82 00, then the length
    // with its low byte first. 02020000 is therefore 0x0202 = 514 bytes and 00020000 is 0x0200 =
    // 512 bytes. The adjacent literals are joined by the compiler before the comparison.
    int reads514 = 0, writes512 = 0;
    for (const std::string& h : headers) {
        reads514 += h == "00008200" "02020000";
        writes512 += h == "01008200" "00020000";
    }
    EXPECT_EQ(reads514, 2) << "read, rebuild, read again";
    EXPECT_EQ(writes512, 1);
    EXPECT_EQ(Warnings(), 0);

    uint8_t rec[512] = {};
    // Reads the simulator's memory directly instead of going through the library, so the checks
    // below see what was really stored and not a copy held by the driver side.
    ASSERT_EQ(TheSim().readMemory(4064, rec, 512), 512u);
    SystemRecord r;
    memcpy(&r, rec, sizeof r);
    EXPECT_STREQ(r.versionTag, "PL-3.12.20X");
    uint32_t sum = 0;
    // The sum is recomputed independently of the library over bytes 4 to 467. That is 464 bytes of
    // at most 255, or 118320 at the highest, far from overflowing 32 bits.
    for (int i = 4; i < 468; ++i) sum += rec[i];
    EXPECT_EQ(r.checksum, sum);
    EXPECT_EQ(r.stripOffset, 94);
    EXPECT_EQ(r.lightBoxPosition, 354);
    // Byte 470 lies past the summed range, so the checksum says nothing about it and its fill
    // value is checked separately.
    EXPECT_EQ(rec[470], 0xFF);

    ASSERT_EQ(pel.close(), 0);
    uint8_t state = 0;
    EXPECT_EQ(pel.lightState(0, &state), 5);
    // Trace() ended the recording above, so it is started again here. No scenario is loaded in
    // between, because that could replace the record the first open has just written.
    ASSERT_TRUE(TheSim().trace(tracePath_.c_str()));
    ASSERT_EQ(pel.open(), 0);
    lines = Trace();
    writes512 = 0;
    for (const std::string& h : WritesOf(lines, "0x82")) writes512 += h == "01008200" "00020000";
    EXPECT_EQ(writes512, 0) << "the record is intact now";
    EXPECT_EQ(pel.lightState(0, &state), 0);
    ASSERT_EQ(pel.close(), 0);
    EXPECT_EQ(pel.close(), 0) << "closing twice changes nothing";
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(SimTest, OpenResultsByScenario) {
    Pel& pel = ThePel();
    // A record that can be read but has a bad sum or tag is written once and the open succeeds.
    // When reads keep failing, the rebuild is still written once, but the open ends with 14.
    // Without a matching device nothing is written.
    const struct {
        const char* ini;
        uint8_t result;
        int recordWrites;
    } cases[] = {
        {"[device]\nrecord=valid\n", 0, 0},
        {"[device]\nrecord=badsum\n", 0, 1},
        {"[device]\nrecord=badtag\n", 0, 1},
        {"[device]\npresent=0\n", 1, 0},
        {"[device]\nindex=0\nforeign_index=1\nvid=61529\npid=1\n", 1, 0},  // only foreign devices
        {"[faults]\nbulk_read_fail_at=0\n", 14, 1},  // the record cannot be read even after a rebuild
        // An unreadable record: rebuilt and written, and still unreadable.
        {"[faults]\nrecord_read_fails=1\n", 14, 1},
    };
    for (const auto& c : cases) {
        Scenario(c.ini);
        EXPECT_EQ(pel.open(), c.result) << c.ini;
        uint8_t state = 0;
        // Ties the open result to the library's state: after any failed open the light query must
        // answer 5, as it does before the first open, and after a successful one 0.
        EXPECT_EQ(pel.lightState(0, &state), c.result ? 5 : 0) << c.ini;
        auto lines = Trace();
        int writes = 0;
        for (const std::string& h : WritesOf(lines, "0x82")) writes += h == "01008200" "00020000";
        EXPECT_EQ(writes, c.recordWrites) << c.ini;
        EXPECT_EQ(pel.close(), 0) << c.ini;
        // A failed read leaves the announced bytes unread: the simulator notes the next request.
        if (!strstr(c.ini, "read_f")) {
            // The text read_f occurs in both bulk_read_fail_at and record_read_fails, so the two
            // unreadable-record cases are the ones exempt from this check.
            EXPECT_EQ(Warnings(), 0) << c.ini;
        }
    }
    // A failed open retried: the earlier handle and module are released first.
    Scenario("[faults]\nbulk_read_fail_at=0\n");
    EXPECT_EQ(pel.open(), 14);
    EXPECT_EQ(pel.open(), 14);
    auto lines = Trace();
    // The trace is taken before the final close. The single close in it is the second open
    // releasing the first one's handle, which shows that a failed open keeps its handle until the
    // next open or close.
    EXPECT_EQ(Count(lines, "\"op\":\"close\""), 1u);
    EXPECT_EQ(pel.close(), 0);
}

// The transport's framing, padding and piece sizes as the simulator records them.
TEST_F(SimTest, TransportFramingInTheTrace) {
    // Builds the expected header as 16 hex digits plus the terminating NUL, hence 17 bytes. A
    // write of 1000 = 0x03E8 bytes gives 01008200e8030000.
    auto header = [](uint8_t dir, uint32_t len) {
        char b[17];
        snprintf(b, sizeof b, "%02x008200%02x%02x%02x%02x", dir, len & 0xFF, (len >> 8) & 0xFF, (len >> 16) & 0xFF,
                 len >> 24);
        return std::string(b);
    };
    // Writes are cut into pieces that have a header each: 61441 becomes 61440 and 1, and the last
    // byte is padded to a 512-byte packet. Reads send one header for the whole length and split
    // only the transfers: 70000 leaves 8560 after the first piece, rounded up to 17 packets or
    // 8704. At full speed packets are 64 bytes and reads go in pieces of 512, so 514 asks for 512
    // and then 64.
    const struct {
        bool fullSpeed, write;
        uint32_t length;
        std::vector<uint32_t> headers, transfers;  // header lengths; sizes asked of the driver
    } cases[] = {
        {false, true, 61441, {61440, 1}, {61440, 512}},
        {false, true, 1000, {1000}, {1024}},
        {false, false, 1000, {1000}, {1024}},
        {false, false, 70000, {70000}, {61440, 8704}},
        {true, true, 100, {100}, {128}},
        {true, false, 1000, {1000}, {512, 512}},
        {true, false, 514, {514}, {512, 64}},
    };
    SetEnvironmentVariableA("Z58_SIMULATOR", "default");
    for (const auto& c : cases) {
        Scenario(c.fullSpeed ? "[device]\nspeed=full\n" : "");
        const UsbDriverTable* t = GetUsbDriverTable();
        HANDLE h = t->CreateFileA("\\\\.\\UsbScan0", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        {
            // The inner block destroys the port before the handle is closed below, so its
            // destructor never runs with a closed handle.
            UsbScanPort port(t);
            ASSERT_TRUE(port.Identify(h));
            ASSERT_EQ(port.PacketSize(), c.fullSpeed ? 64u : 512u);
            std::vector<uint8_t> data(c.length, 0x5A);
            // Restarted after Identify, so the lists compared below hold the requests of the
            // memory transfer and not those of the identification.
            ASSERT_TRUE(TheSim().trace(tracePath_.c_str()));
            if (c.write)
                ASSERT_TRUE(port.WriteMemory(0, data.data(), c.length)) << c.length;
            else
                ASSERT_TRUE(port.ReadMemory(0, data.data(), c.length)) << c.length;
        }
        t->CloseHandle(h);
        auto lines = Trace();
        std::vector<std::string> headers;
        std::vector<uint32_t> transfers;
        for (const std::string& l : lines) {
            size_t raw = l.find("\"op\":\"bulk header\"");
            if (raw != std::string::npos) {
                size_t r = l.find("\"raw\":\"");
                // Skips the 7 characters of the key and takes 16 hex digits, which is the complete
                // 8-byte header.
                headers.push_back(l.substr(r + 7, 16));
            }
            const char* op = c.write ? "\"op\":\"bulk write\",\"size\":" : "\"op\":\"bulk read\",\"size\":";
            size_t t2 = l.find(op);
            if (t2 != std::string::npos) transfers.push_back(uint32_t(atoi(l.c_str() + t2 + strlen(op))));
        }
        std::vector<std::string> want;
        for (uint32_t len : c.headers) want.push_back(header(c.write ? 1 : 0, len));
        EXPECT_EQ(headers, want) << c.length;
        EXPECT_EQ(transfers, c.transfers) << c.length;
        EXPECT_EQ(Warnings(), 0) << c.length;
    }
}

// ---- the scanner object straight on the simulator ----

class SimScannerTest : public SimTest {
protected:
    // Brings the scanner up in the order it needs: scenario, handle, configuration, attach, open.
    // The handle belongs to the fixture, not to the scanner, and has to stay open as long as the
    // scanner uses it.
    void OpenScanner(const std::string& ini) {
        Scenario(ini);
        SetEnvironmentVariableA("Z58_SIMULATOR", "default");
        const UsbDriverTable* t = GetUsbDriverTable();
        ASSERT_NE(t, nullptr);
        handle_ = t->CreateFileA("\\\\.\\UsbScan0", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(handle_, INVALID_HANDLE_VALUE);
        scanner_ = std::make_unique<Tl842Scanner>();
        ASSERT_EQ(scanner_->ChooseConfiguration(nullptr), 0u);
        ASSERT_TRUE(scanner_->AttachDevice(handle_));
        ASSERT_TRUE(scanner_->Open());
    }
    void TearDown() override {
        // Tears down in reverse order: the scanner stops and is destroyed while its handle is
        // still valid, then the handle is closed. The base class comes last because it checks the
        // warnings, which then include those caused by closing.
        if (scanner_) scanner_->Close();
        scanner_.reset();
        if (handle_ && handle_ != INVALID_HANDLE_VALUE) GetUsbDriverTable()->CloseHandle(handle_);
        SimTest::TearDown();
    }
    // A small scan that tests adjust as needed. 200 pixels in 3 channels of 8 bits make 600 bytes
    // per line, the figure the read sizes below rely on. The threaded argument changes nothing but
    // runFlags.
    static ScanRequest Request(uint32_t lines, bool threaded) {
        ScanRequest r = {};
        r.startPixel = 400;
        r.pixelsPerLine = 200;
        r.startLine = 700;
        r.lineCount = lines;
        r.bitsPerSample = 8;
        r.channels = 3;
        r.lineTime = 4.25f;
        r.motionFlags = 0x22;
        r.processingFlags = 0x08 | (4 << 4);
        r.runFlags = threaded ? 2 : 0;
        r.xDpi = 300;
        r.yDpi = 300;
        r.watchdogCount = 4;
        return r;
    }
    HANDLE handle_ = nullptr;
    std::unique_ptr<Tl842Scanner> scanner_;
};

TEST_F(SimScannerTest, ReaderFillsTheRingAndStopsAtTheEnd) {
    // High speed, full speed (512-byte pieces, 64-byte packets) and a driver that answers every
    // request as pending.
    for (const char* ini : {"", "[device]\nspeed=full\n", "[device]\npending=1\n"}) {
        OpenScanner(ini);
        // Both modes run on the same open scanner, so the second scan also proves that EndScan
        // leaves it ready for another SetupScan. This is why two scan entries are expected in the
        // trace.
        for (bool threaded : {true, false}) {
            ASSERT_TRUE(scanner_->SetupScan(Request(60, threaded))) << ini << threaded;
            EXPECT_EQ(scanner_->Device().Pump().LineBufferCount(), 13u);
            std::vector<uint8_t> lines(size_t(60) * scanner_->BytesPerLine());
            // The 60 lines are fetched as three reads of 20 lines, 12000 bytes each, so the
            // position in the ring has to carry over from one call to the next.
            for (int part = 0; part < 3; ++part)
                ASSERT_TRUE(scanner_->ReadLines(lines.data() + part * 20 * 600, 20 * 600)) << ini << part;
            ASSERT_TRUE(scanner_->EndScan());
            EXPECT_FALSE(scanner_->Device().Pump().ReaderRunning());
            EXPECT_EQ(Warnings(), 0) << ini << threaded;
        }
        auto lines = Trace();
        EXPECT_EQ(Count(lines, "\"kind\":\"scan\""), 2u) << ini;
        scanner_->Close();
        scanner_.reset();
        GetUsbDriverTable()->CloseHandle(handle_);
        // The next OpenScanner assigns a new handle, and TearDown closes whatever is stored here.
        // Clearing it prevents a second close of the same handle after the last round.
        handle_ = nullptr;
    }
}

// Short scans one after another, ended normally or by a close in the middle.
TEST_F(SimScannerTest, SoakOfShortScans) {
    Scenario("");
    // Stops the trace that Scenario started, since the 150 cycles are judged by the simulator's
    // state and not by their requests.
    TheSim().trace("");
    const UsbDriverTable* t = GetUsbDriverTable();
    const DWORD start = GetTickCount();
    for (int cycle = 0; cycle < 150; ++cycle) {
        HANDLE h = t->CreateFileA("\\\\.\\UsbScan0", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        {
            Tl842Scanner s;
            ASSERT_EQ(s.ChooseConfiguration(nullptr), 0u);
            ASSERT_TRUE(s.AttachDevice(h));
            ASSERT_TRUE(s.Open()) << cycle;
            // The length varies from 40 to 46 lines, and two cycles out of three are threaded.
            // Since 7, 3 and the 2 used below share no factor, the combinations of length, mode
            // and ending keep changing.
            ASSERT_TRUE(s.SetupScan(Request(40 + cycle % 7, cycle % 3 != 2))) << cycle;
            std::vector<uint8_t> lines(size_t(10) * s.BytesPerLine());
            ASSERT_TRUE(s.ReadLines(lines.data(), uint32_t(lines.size()))) << cycle;
            // Odd cycles end the scan properly. Even ones go straight to Close with 30 or more
            // lines still unread, so Close has to stop the reader by itself.
            if (cycle % 2) {
                ASSERT_TRUE(s.EndScan());
            }
            s.Close();
            EXPECT_FALSE(s.Device().Pump().ReaderRunning());
        }
        t->CloseHandle(h);
    }
    const std::string state = [] {
        char buf[4096] = {};
        TheSim().state(buf, sizeof buf);
        return std::string(buf);
    }();
    // Checked once after the last cycle: a handle or pending read leaked by any round would still
    // be counted here.
    EXPECT_NE(state.find("\"handles\":0"), std::string::npos) << state;
    EXPECT_NE(state.find("\"pending_reads\":0"), std::string::npos) << state;
    printf("150 open/scan/close cycles: %lu ms\n", GetTickCount() - start);
}

// The pattern scene gives every glass pixel its (line, column) code: after the colour and stagger
// rows are realigned, red, green and blue agree, even and odd pixels see the same line, and the
// carriage advances two motor steps per line at 600 dpi.
TEST_F(SimScannerTest, RealignedLinesOfThePatternScene) {
    OpenScanner("[scene]\npattern=1\n");
    ScanRequest r = Request(40, true);
    r.startPixel = 2000;
    r.pixelsPerLine = 64;
    r.bitsPerSample = 16;
    r.xDpi = 1200;
    r.yDpi = 600;
    r.startLine = 900;
    r.lineTime = 8.5f;
    r.processingFlags = 0x08 | (1 << 4);
    ASSERT_TRUE(scanner_->SetupScan(r));
    EXPECT_EQ(scanner_->Device().Pump().LineBufferCount(), 29u);
    const uint32_t b = scanner_->BytesPerLine();
    ASSERT_EQ(b, 64u * 6);
    // A line is 64 pixels of 3 samples of 2 bytes, 384 bytes or 192 words. The buffer is sized in
    // words, hence the division by 2.
    std::vector<uint16_t> lines(size_t(40) * b / 2);
    ASSERT_TRUE(scanner_->ReadLines(reinterpret_cast<uint8_t*>(lines.data()), 40 * b));
    ASSERT_TRUE(scanner_->EndScan());
    int previous = -1;
    for (int l = 0; l < 40; ++l) {
        const uint16_t* line = lines.data() + l * 192;
        // The high byte of a sample holds the line code and the low byte the column code, so one
        // line must show the same high byte in every pixel.
        const int code = line[0] >> 8;
        for (int p = 0; p < 64; ++p) {
            ASSERT_EQ(line[p * 3], line[p * 3 + 1]) << "line " << l << " px " << p;
            ASSERT_EQ(line[p * 3], line[p * 3 + 2]) << "line " << l << " px " << p;
            ASSERT_EQ(line[p * 3] >> 8, code) << "line " << l << " px " << p;
        }
        // The first and last pixel must differ in their column code. Without this a uniform image
        // would pass the colour comparisons above.
        EXPECT_NE(line[0] & 0xFF, line[63 * 3] & 0xFF);
        if (previous >= 0) {
            // The line code is a single byte and wraps, so the difference is masked: going from
            // 254 to 0 gives -254, and -254 & 0xFF is 2.
            EXPECT_EQ((code - previous) & 0xFF, 2) << "line " << l;
        }
        previous = code;
    }
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(SimScannerTest, ReadErrorFailsTheReadAndEndStillStops) {
    OpenScanner("");
    // Set after OpenScanner, so the open itself runs without the fault. The 400 lines are 240000
    // bytes, which takes the read well past the fault position of 100000.
    ASSERT_TRUE(TheSim().fault("bulk_read_fail_at=100000"));
    ASSERT_TRUE(scanner_->SetupScan(Request(400, true)));
    std::vector<uint8_t> lines(size_t(400) * scanner_->BytesPerLine());
    EXPECT_FALSE(scanner_->ReadLines(lines.data(), uint32_t(lines.size())));
    EXPECT_EQ(scanner_->Device().Pump().ErrorStatus(), -1);
    // The result is not checked because the scan has already failed. What matters is that the
    // reader has stopped afterwards.
    scanner_->EndScan();
    EXPECT_FALSE(scanner_->Device().Pump().ReaderRunning());
}

TEST_F(SimScannerTest, CloseInTheMiddleOfAScan) {
    OpenScanner("[faults]\nstall_at=30000\n");
    ASSERT_TRUE(scanner_->SetupScan(Request(400, true)));
    std::vector<uint8_t> lines(size_t(20) * scanner_->BytesPerLine());
    // 20 lines are 12000 bytes, below the stall position of 30000, so this read completes while
    // the reader goes on ahead into the stall.
    ASSERT_TRUE(scanner_->ReadLines(lines.data(), uint32_t(lines.size())));
    // The reader is waiting in a stalled read: closing withdraws it and frees the ring.
    scanner_->Close();
    EXPECT_FALSE(scanner_->Device().Pump().ReaderRunning());
    EXPECT_FALSE(scanner_->Device().Pump().HasRing());
    char buf[4096] = {};
    TheSim().state(buf, sizeof buf);
    EXPECT_NE(strstr(buf, "\"pending_reads\":0"), nullptr) << buf;
    // The port serves the next open normally.
    ASSERT_TRUE(TheSim().fault("stall_at=-1"));
    // Opens the same object again without a new AttachDevice, so Close must have kept the attached
    // handle usable. The block read then shows that data still flows.
    ASSERT_TRUE(scanner_->Open());
    uint8_t block[514];
    EXPECT_TRUE(scanner_->ReadSystemBlock(block));
}

}  // namespace
