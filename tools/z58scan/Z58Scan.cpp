// z58scan: a command-line TWAIN host. Opens the Source Manager (TWAIN_32.DLL), selects the source,
// negotiates what the command line asks, enables the source with or without its window, runs the
// message loop and writes every transferred frame as a BMP (native and memory transfers) or leaves
// the source's file (file transfer). One line per frame; on failure the triplet with its return
// and condition codes, and a non-zero exit.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BmpFile.h"
#include "Options.h"
#include "TwainNames.h"
#include "twain.h"

namespace {

constexpr DWORD kEventWaitMs = 60000;  // without the window the source announces at once
// The number serves twice: it tells the progress window from the thread's other windows, and it is
// the command sent to it.
constexpr int kSourceCancelButton = 10003;  // the Cancel button of the KOVALTE Z58 source's progress window

// Presses Cancel in the source's progress window once the delay has passed: the press is posted
// to the window on the host's thread, so that the source takes it the next time it looks at its
// messages, also while a scanner that stopped answering holds it up.
class CancelPress {
public:
    CancelPress(double seconds, DWORD hostThread) : m_thread([this, seconds, hostThread] { Run(seconds, hostThread); }) {}
    // Run sees m_stop after its current Sleep of 10 ms, so the join is short. Destroying a
    // std::thread that was not joined would end the program.
    ~CancelPress() {
        m_stop = true;
        m_thread.join();
    }
    bool Pressed() const { return m_pressed; }

private:
    // Called by EnumThreadWindows for each top-level window of the host's thread. TRUE goes on to
    // the next window; FALSE ends the search with the first visible one that has the button.
    static BOOL CALLBACK Find(HWND h, LPARAM found) {
        HWND button = GetDlgItem(h, kSourceCancelButton);
        if (!button || !IsWindowVisible(h)) return TRUE;
        *reinterpret_cast<HWND*>(found) = h;
        return FALSE;
    }
    // Polls every 10 ms. Once the delay is over it keeps looking until the window exists and a
    // post succeeds, so at most one press is sent. The unsigned difference of tick counts stays
    // right when the counter wraps to 0.
    void Run(double seconds, DWORD hostThread) {
        const DWORD start = GetTickCount(), delay = DWORD(seconds * 1000);
        while (!m_stop && !m_pressed) {
            Sleep(10);
            if (GetTickCount() - start < delay) continue;
            HWND dialog = nullptr;
            EnumThreadWindows(hostThread, Find, reinterpret_cast<LPARAM>(&dialog));
            // Posting returns at once. A send would wait for the host's thread, which may itself
            // be waiting in the destructor's join, and neither would go on. m_pressed therefore
            // means that the press was queued, not that the source acted on it.
            if (dialog)
                m_pressed = PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kSourceCancelButton, BN_CLICKED),
                                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, kSourceCancelButton))) != 0;
        }
    }
    // These flags must stay declared before m_thread: members are initialised in order of
    // declaration, and the thread reads both as soon as it starts.
    std::atomic<bool> m_stop{false}, m_pressed{false};
    std::thread m_thread;
};

const char* PixelName(int type) {
    switch (type) {
        case TWPT_BW: return "black and white";
        case TWPT_GRAY: return "grey";
        case TWPT_RGB: return "RGB";
        default: return "pixel type ?";
    }
}

const char* XferName(ScanOptions::Xfer x) {
    switch (x) {
        case ScanOptions::Xfer::native: return "native";
        case ScanOptions::Xfer::memory: return "memory";
        default: return "file";
    }
}

// Frac counts upwards from Whole, also below zero: -1.5 is Whole -2 and Frac 32768, that is -2 +
// 0.5.
float Unfix(TW_FIX32 f) { return float(f.Whole) + float(f.Frac) / 65536.0f; }

// Rounds to the nearest 1/65536, as the cast alone would cut towards zero. 8.27 * 65536 =
// 541982.72 becomes 541983, which splits into Whole 8 and Frac 17695. The value must fit the
// signed 16-bit Whole; ParseOptions keeps resolutions to 32767 and inches to 1000.
TW_FIX32 Fix(double v) {
    int32_t value = int32_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5));
    TW_FIX32 f;
    f.Whole = TW_INT16(value >> 16);
    f.Frac = TW_UINT16(value & 0xFFFF);
    return f;
}

// The packed DIB of a native transfer as a BMP file: a file header, then the block as it is.
bool WriteDib(const std::string& path, const uint8_t* dib, size_t size, std::string& error) {
    uint8_t header[14];
    uint64_t bytes = 0;
    // Done before the file is opened, so a bitmap that is refused here leaves an existing file of
    // that name as it was.
    if (!BmpHeaderForDib(dib, size, header, bytes, error)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return error = "cannot write " + path, false;
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    // In pieces, so that no single call is asked for hundreds of megabytes.
    for (uint64_t at = 0; ok && at < bytes; at += 16u << 20) {
        // The last piece is what remains: 40 MiB go out as 16, 16 and 8.
        const size_t n = size_t(bytes - at < (16u << 20) ? bytes - at : (16u << 20));
        ok = std::fwrite(dib + at, 1, n, f) == n;
    }
    // fclose writes out what is still buffered, so a full disk may show only here; its result
    // counts as much as those of the writes.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        error = "cannot write " + path + " (disk full?)";
        std::remove(path.c_str());
    }
    return ok;
}

// One TWAIN session, from loading the Source Manager to unloading it. m_dsmOpen, m_srcOpen and
// m_enabled record how far it got, and Shutdown undoes just those steps. The options are held by
// reference and must outlive the host. Triplets are sent from the thread that calls Run;
// CancelPress only posts a window message to it.
class Host {
public:
    // The memset leaves Id at 0 for the Source Manager to fill in at MSG_OPENDSM. Call passes this
    // same m_app with every triplet, so it has to stay in place for the whole session.
    explicit Host(const ScanOptions& opt) : m_opt(opt) {
        std::memset(&m_app, 0, sizeof m_app);
        m_app.Version.MajorNum = 1;
        m_app.Version.Language = TWLG_USA;
        m_app.Version.Country = TWCY_USA;
        std::strcpy(m_app.Version.Info, "z58scan");
        m_app.ProtocolMajor = 1;
        m_app.ProtocolMinor = 8;
        m_app.SupportedGroups = DG_CONTROL | DG_IMAGE;
        std::strcpy(m_app.Manufacturer, "KOVALTE");
        std::strcpy(m_app.ProductFamily, "Z58 tools");
        std::strcpy(m_app.ProductName, "z58scan");
        std::memset(&m_src, 0, sizeof m_src);
    }
    // Covers the early returns of Run and exceptions. After a Shutdown made by Run it finds the
    // flags and handles cleared and does nothing.
    ~Host() { Shutdown(); }

    int Run();

private:
    bool Load();
    // Sends a triplet; on a result not in ok, reports it with the condition code and returns false.
    bool Send(pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, TW_UINT16* rcOut = nullptr,
              std::initializer_list<TW_UINT16> ok = {TWRC_SUCCESS});
    void Report(pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 rc);
    // The bare call, without a report, for results that are expected to vary or come after an
    // error already told. A null dest addresses the Source Manager itself.
    TW_UINT16 Call(pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
        return m_entry(&m_app, dest, dg, dat, msg, data);
    }
    int List();
    bool Select();
    bool SetOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item);
    bool Negotiate();
    bool Loop();
    bool TransferAll();
    bool TransferFrame(int n, TW_UINT16& outcome);
    bool Native(const TW_IMAGEINFO& info, int n, TW_UINT16& outcome, std::string& detail);
    bool Memory(const TW_IMAGEINFO& info, int n, TW_UINT16& outcome, std::string& detail);
    bool File(int n, TW_UINT16& outcome, std::string& detail);
    void Shutdown();

    const ScanOptions& m_opt;
    HMODULE m_dsm = nullptr;
    DSMENTRYPROC m_entry = nullptr;
    HWND m_wnd = nullptr;
    TW_IDENTITY m_app;
    TW_IDENTITY m_src;
    bool m_dsmOpen = false, m_srcOpen = false, m_enabled = false;
    // Counts finished frames over the whole session, not per TransferAll, since with the source's
    // window there can be several rounds.
    int m_written = 0;
    // Set when a frame was cancelled: the loop then ends in good order, but the program still
    // exits with 1.
    bool m_failed = false;
};

// May stop halfway; what it has obtained by then stays in the members for Shutdown to release.
bool Host::Load() {
    m_dsm = LoadLibraryA("TWAIN_32.DLL");
    if (!m_dsm) {
        std::fprintf(stderr, "z58scan: cannot load the Source Manager TWAIN_32.DLL (error %lu)\n", GetLastError());
        return false;
    }
    m_entry = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(m_dsm, "DSM_Entry")));
    if (!m_entry) {
        std::fprintf(stderr, "z58scan: TWAIN_32.DLL has no DSM_Entry\n");
        return false;
    }
    // STATIC is a class Windows provides, so none has to be registered. The window is created
    // hidden and serves as the parent handed to the Source Manager and the source; Run shows it
    // only with --ui.
    m_wnd = CreateWindowExA(0, "STATIC", "z58scan", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 200, 100,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!m_wnd) {
        std::fprintf(stderr, "z58scan: cannot create the host window (error %lu)\n", GetLastError());
        return false;
    }
    return true;
}

// Asks the same dest that failed, and before any other triplet, because a later operation can
// replace the condition code. It uses Call, not Send: a failing status query would otherwise
// report itself without end.
void Host::Report(pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 rc) {
    TW_STATUS st = {0, 0};
    std::string cc = "condition unknown";
    if (Call(dest, DG_CONTROL, DAT_STATUS, MSG_GET, &st) == TWRC_SUCCESS) cc = ConditionCodeName(st.ConditionCode);
    std::fprintf(stderr, "z58scan: %s failed: %s, %s\n", TripletName(dg, dat, msg).c_str(), ReturnCodeName(rc).c_str(),
                 cc.c_str());
}

bool Host::Send(pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data, TW_UINT16* rcOut,
                std::initializer_list<TW_UINT16> ok) {
    TW_UINT16 rc = Call(dest, dg, dat, msg, data);
    // Stored before the result is judged, so the caller has it after a failure too.
    if (rcOut) *rcOut = rc;
    for (TW_UINT16 good : ok)
        if (rc == good) return true;
    Report(dest, dg, dat, msg, rc);
    return false;
}

int Host::List() {
    TW_IDENTITY id = {};
    // Goes through Call because an empty list is an ordinary answer here: TWCC_NODS gets its own
    // plain message, though the exit code is 1 as for an error.
    TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id);
    if (rc != TWRC_SUCCESS) {
        TW_STATUS st = {0, 0};
        Call(nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &st);
        if (rc == TWRC_FAILURE && st.ConditionCode == TWCC_NODS) {
            std::printf("no TWAIN data sources found\n");
        } else {
            std::fprintf(stderr, "z58scan: %s failed: %s, %s\n",
                         TripletName(DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST).c_str(), ReturnCodeName(rc).c_str(),
                         ConditionCodeName(st.ConditionCode).c_str());
        }
        return 1;
    }
    do {
        // The precision of 33 stops the print inside the 34-byte fields even if a source left out
        // the terminator.
        std::printf("%.33s (%.33s, %.33s) version %u.%u, protocol %u.%u\n", id.ProductName, id.Manufacturer,
                    id.ProductFamily, id.Version.MajorNum, id.Version.MinorNum, id.ProtocolMajor, id.ProtocolMinor);
        rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id);
    } while (rc == TWRC_SUCCESS);
    return 0;
}

// The name goes into ProductName as the proposal for MSG_USERSELECT. The same structure then goes
// to MSG_OPENDS, and afterwards m_src is the destination of the source's triplets.
bool Host::Select() {
    std::memset(&m_src, 0, sizeof m_src);
    std::snprintf(m_src.ProductName, sizeof m_src.ProductName, "%s", m_opt.source.c_str());
    if (!Send(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &m_src)) {
        std::fprintf(stderr, "z58scan: the source \"%s\" is not installed (see --list)\n", m_opt.source.c_str());
        return false;
    }
    if (!Send(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &m_src)) return false;
    // Set only now, so that Shutdown does not close a source that never opened.
    m_srcOpen = true;
    return true;
}

// Sets one capability from a one-value container. item carries the value's 32 bits and type says
// how the source is to read them. The container stays the host's and is freed here whatever the
// source answers.
bool Host::SetOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item) {
    TW_CAPABILITY c = {cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    if (!c.hContainer) {
        std::fprintf(stderr, "z58scan: out of memory\n");
        return false;
    }
    auto* one = static_cast<pTW_ONEVALUE>(GlobalLock(c.hContainer));
    one->ItemType = type;
    one->Item = item;
    // The source gets the handle, not the pointer, and locks it for itself.
    GlobalUnlock(c.hContainer);
    TW_UINT16 rc = 0;
    // TWRC_CHECKSTATUS means that the source took a value near the one asked for. That passes, so
    // a frame can differ from the options; the line printed per frame shows what the source
    // reports.
    bool ok = Send(&m_src, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c, &rc, {TWRC_SUCCESS, TWRC_CHECKSTATUS});
    GlobalFree(c.hContainer);
    if (!ok) std::fprintf(stderr, "z58scan: the source refused %s = %lu\n", CapName(cap).c_str(), (unsigned long)item);
    return ok;
}

// Must run with the source open and not yet enabled. The pixel type goes first because the depths
// a source accepts depend on it. The chain stops at the first refusal, which SetOne has already
// reported.
bool Host::Negotiate() {
    const TW_UINT16 pixel = m_opt.pixel == ScanOptions::Pixel::bw     ? TWPT_BW
                            : m_opt.pixel == ScanOptions::Pixel::gray ? TWPT_GRAY
                                                                      : TWPT_RGB;
    const TW_UINT16 mech = m_opt.xfer == ScanOptions::Xfer::native   ? TWSX_NATIVE
                           : m_opt.xfer == ScanOptions::Xfer::memory ? TWSX_MEMORY
                                                                     : TWSX_FILE;
    TW_FIX32 dpi = Fix(m_opt.dpi);
    TW_UINT32 dpiItem;
    // The container wants the bit pattern of the TW_FIX32, not a converted number. On x86 Whole is
    // the low half: 150 becomes 0x00000096 and 150.5 becomes 0x80000096.
    std::memcpy(&dpiItem, &dpi, 4);
    if (!SetOne(ICAP_PIXELTYPE, TWTY_UINT16, pixel) || !SetOne(ICAP_BITDEPTH, TWTY_UINT16, TW_UINT32(m_opt.Bits())) ||
        !SetOne(ICAP_XRESOLUTION, TWTY_FIX32, dpiItem) || !SetOne(ICAP_YRESOLUTION, TWTY_FIX32, dpiItem) ||
        !SetOne(ICAP_XFERMECH, TWTY_UINT16, mech) || !SetOne(CAP_XFERCOUNT, TWTY_INT16, TW_UINT32(m_opt.frames)))
        return false;
    // Without --area the source's own layout stands. ICAP_UNITS is not negotiated, so reading
    // these numbers as inches rests on TWAIN's default unit.
    if (m_opt.haveArea) {
        TW_IMAGELAYOUT layout = {};
        layout.Frame.Left = Fix(m_opt.area[0]);
        layout.Frame.Top = Fix(m_opt.area[1]);
        layout.Frame.Right = Fix(m_opt.area[2]);
        layout.Frame.Bottom = Fix(m_opt.area[3]);
        layout.DocumentNumber = layout.PageNumber = layout.FrameNumber = 1;
        if (!Send(&m_src, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout, nullptr, {TWRC_SUCCESS, TWRC_CHECKSTATUS}))
            return false;
    }
    return true;
}

// The source allocates the bitmap and hands it over with TWRC_XFERDONE; from then on the host has
// to free it, written or not. Like Memory and File, it returns true with outcome TWRC_CANCEL when
// the transfer was cancelled, which is no error but leaves no frame.
bool Host::Native(const TW_IMAGEINFO& info, int n, TW_UINT16& outcome, std::string& detail) {
    HGLOBAL dib = nullptr;
    if (!Send(&m_src, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib, &outcome, {TWRC_XFERDONE, TWRC_CANCEL}))
        return false;
    if (outcome == TWRC_CANCEL) return true;
    if (!dib) {
        std::fprintf(stderr, "z58scan: the source finished the native transfer without a bitmap\n");
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(dib));
    std::string error = "the bitmap cannot be locked";
    int32_t w = 0, h = 0;
    int bits = 0;
    // GlobalSize may exceed the bitmap, as blocks are rounded up; the count of bytes to write
    // comes from BmpHeaderForDib inside WriteDib.
    bool ok = p && DibGeometry(p, GlobalSize(dib), w, h, bits) && WriteDib(m_opt.FrameFile(n), p, GlobalSize(dib), error);
    if (p) GlobalUnlock(dib);
    GlobalFree(dib);
    if (!ok) {
        std::fprintf(stderr, "z58scan: frame %d: %s\n", n, p && error.empty() ? "the source's bitmap is unusable" : error.c_str());
        return false;
    }
    char buf[160];
    // A DIB stored top-down has a negative height, so -3300 is printed as 3300.
    std::snprintf(buf, sizeof buf, "%ld x %ld pixels, %d bits", long(w), long(h < 0 ? -h : h), bits);
    detail = buf;
    (void)info;
    return true;
}

bool Host::Memory(const TW_IMAGEINFO& info, int n, TW_UINT16& outcome, std::string& detail) {
    TW_SETUPMEMXFER setup = {};
    if (!Send(&m_src, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup)) return false;
    // Takes the preferred size, else the largest, else the smallest; 0 and 0xFFFFFFFF (don't care)
    // count as no answer. Preferred 0xFFFFFFFF, maximum 65536 and minimum 4096 give 65536.
    uint32_t size = setup.Preferred;
    if (size == 0 || size == 0xFFFFFFFF) size = setup.MaxBufSize;
    if (size == 0 || size == 0xFFFFFFFF) size = setup.MinBufSize;
    if (size < setup.MinBufSize) size = setup.MinBufSize;
    // The size is the source's word, so it is limited to 64 MiB before anything is allocated. If
    // all three answers were "don't care", size is still 0xFFFFFFFF and ends here.
    if (size == 0 || size > (64u << 20)) {
        std::fprintf(stderr, "z58scan: the source asks for memory strips of %lu bytes\n", (unsigned long)size);
        return false;
    }
    // Each strip goes to the file as it comes: the image is never held whole.
    BmpWriter bmp;
    std::string error;
    // TWAIN gives -1 for a dimension not known in advance; negative values become 0 instead of
    // wrapping to a huge unsigned number. The height printed at the end is the writer's, not this
    // one.
    const uint32_t width = info.ImageWidth > 0 ? uint32_t(info.ImageWidth) : 0;
    const uint32_t height = info.ImageLength > 0 ? uint32_t(info.ImageLength) : 0;
    if (!bmp.Open(m_opt.FrameFile(n), width, height, info.BitsPerPixel, Unfix(info.XResolution), error)) {
        std::fprintf(stderr, "z58scan: frame %d: cannot take a memory transfer of %ld x %ld pixels at %d bits: %s\n", n,
                     long(info.ImageWidth), long(info.ImageLength), info.BitsPerPixel, error.c_str());
        return false;
    }
    std::vector<uint8_t> buffer(size);
    int strips = 0, empty = 0;
    for (;;) {
        TW_IMAGEMEMXFER mx;
        std::memset(&mx, 0xFF, sizeof mx);  // TWON_DONTCARE in every field the source fills
        // The flags say that the memory is the host's and given by plain pointer. They, the length
        // and the pointer have to be set again for each strip, as the memset has just overwritten
        // them.
        mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        mx.Memory.Length = size;
        mx.Memory.TheMem = buffer.data();
        if (!Send(&m_src, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx, &outcome,
                  {TWRC_SUCCESS, TWRC_XFERDONE, TWRC_CANCEL}))
            return false;
        if (outcome == TWRC_CANCEL) return true;
        // Rows are stored before outcome is looked at, because the strip that comes with
        // TWRC_XFERDONE is the last piece of the image, not just an end mark.
        if (mx.Rows > 0) {
            // A source that filled in nothing leaves Compression at 0xFFFF and is refused here.
            // BytesWritten is cut to the buffer's size, so PutStrip is not told of bytes beyond
            // its end.
            if (mx.Compression != TWCP_NONE ||
                !bmp.PutStrip(mx.YOffset, mx.Rows, mx.BytesPerRow, buffer.data(),
                              mx.BytesWritten <= size ? mx.BytesWritten : size, error)) {
                std::fprintf(stderr,
                             "z58scan: frame %d: strip %d (rows %lu at %lu, %lu bytes per row, %lu bytes): %s\n", n,
                             strips + 1, (unsigned long)mx.Rows, (unsigned long)mx.YOffset,
                             (unsigned long)mx.BytesPerRow, (unsigned long)mx.BytesWritten,
                             mx.Compression != TWCP_NONE ? "it is compressed" : error.c_str());
                return false;
            }
            // Only empty strips in a row count: the 1001st gives up, so a source that never says
            // TWRC_XFERDONE cannot hold the host forever.
            empty = 0;
        } else if (++empty > 1000) {
            std::fprintf(stderr, "z58scan: frame %d: the source keeps sending empty strips\n", n);
            return false;
        }
        ++strips;
        if (outcome == TWRC_XFERDONE) break;
    }
    if (!bmp.Finish(error)) {
        std::fprintf(stderr, "z58scan: frame %d: %s\n", n, error.c_str());
        return false;
    }
    char buf[200];
    std::snprintf(buf, sizeof buf, "%lu x %lu pixels, %d bits, %d strips%s%s", (unsigned long)width,
                  (unsigned long)bmp.Height(), info.BitsPerPixel, strips, bmp.Note().empty() ? "" : ", ",
                  bmp.Note().c_str());
    detail = buf;
    return true;
}

bool Host::File(int n, TW_UINT16& outcome, std::string& detail) {
    char full[MAX_PATH];
    // An absolute path keeps the target independent of the current directory at the time the
    // source opens the file.
    DWORD len = GetFullPathNameA(m_opt.FrameFile(n).c_str(), MAX_PATH, full, nullptr);
    // One test covers three cases: 0 is a failed call, 256 or more does not fit a TW_STR255 with
    // its terminator, and a path too long for full returns a length above MAX_PATH, which is 260.
    if (!len || len >= sizeof(TW_STR255)) {
        std::fprintf(stderr, "z58scan: the file name %s is too long\n", m_opt.FrameFile(n).c_str());
        return false;
    }
    TW_SETUPFILEXFER setup = {};
    std::snprintf(setup.FileName, sizeof setup.FileName, "%s", full);
    setup.Format = TWFF_BMP;
    // Removes a file left from an earlier run, so that finding one after the transfer shows that
    // the source wrote it. That there was none to delete is no error.
    DeleteFileA(full);
    if (!Send(&m_src, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup)) return false;
    if (!Send(&m_src, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr, &outcome, {TWRC_XFERDONE, TWRC_CANCEL}))
        return false;
    if (outcome == TWRC_CANCEL) return true;
    WIN32_FILE_ATTRIBUTE_DATA fa;
    if (!GetFileAttributesExA(full, GetFileExInfoStandard, &fa)) {
        std::fprintf(stderr, "z58scan: the source reported the file transfer done but %s is missing\n", full);
        return false;
    }
    detail = std::to_string(fa.nFileSizeLow) + " bytes written by the source";
    return true;
}

// Asks for the image's data first, as Memory needs the size and depth to open its file, then runs
// the chosen transfer. A true result with TWRC_CANCEL in outcome means a cancelled frame, which is
// not counted in m_written.
bool Host::TransferFrame(int n, TW_UINT16& outcome) {
    TW_IMAGEINFO info = {};
    if (!Send(&m_src, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info)) return false;
    std::string detail;
    std::unique_ptr<CancelPress> press;
    // Gets this thread's id because the progress window is looked for among the windows of the
    // thread that makes the transfer call.
    if (m_opt.cancelAfter > 0) press = std::make_unique<CancelPress>(m_opt.cancelAfter, GetCurrentThreadId());
    bool ok = m_opt.xfer == ScanOptions::Xfer::native   ? Native(info, n, outcome, detail)
              : m_opt.xfer == ScanOptions::Xfer::memory ? Memory(info, n, outcome, detail)
                                                        : File(n, outcome, detail);
    if (press && press->Pressed())
        std::printf("frame %d: Cancel pressed in the source's progress window after %g s\n", n, m_opt.cancelAfter);
    // Stops the thread before the next triplet, so a late press cannot reach the progress window
    // of a following frame.
    press.reset();
    if (!ok) return false;
    if (outcome == TWRC_CANCEL) {
        std::printf("frame %d: cancelled by the source (%s: %s)\n", n,
                    TripletName(DG_IMAGE,
                                m_opt.xfer == ScanOptions::Xfer::native   ? DAT_IMAGENATIVEXFER
                                : m_opt.xfer == ScanOptions::Xfer::memory ? DAT_IMAGEMEMXFER
                                                                          : DAT_IMAGEFILEXFER,
                                MSG_GET)
                        .c_str(),
                    ReturnCodeName(outcome).c_str());
        return true;
    }
    std::printf("frame %d: %ld x %ld pixels, %.0f x %.0f dpi, %d bits %s, %s transfer, %s (%s)\n", n,
                long(info.ImageWidth), long(info.ImageLength), Unfix(info.XResolution), Unfix(info.YResolution),
                info.BitsPerPixel, PixelName(info.PixelType), XferName(m_opt.xfer), m_opt.FrameFile(n).c_str(),
                detail.c_str());
    std::fflush(stdout);
    ++m_written;
    return true;
}

// Answers one MSG_XFERREADY. Each transfer, also a cancelled one, is closed with MSG_ENDXFER,
// whose Count tells how many are still waiting: with three frames it is 2, 1, then 0, which ends
// the loop.
bool Host::TransferAll() {
    for (int n = 1;; ++n) {
        TW_UINT16 outcome = TWRC_FAILURE;
        bool ok = TransferFrame(n, outcome);
        TW_PENDINGXFERS pending = {};
        if (!ok) {
            // Drops the frames still waiting. The cause has been reported, so the result of this
            // call is ignored.
            Call(&m_src, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            return false;
        }
        if (!Send(&m_src, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending)) return false;
        if (outcome == TWRC_CANCEL) {
            m_failed = true;
            if (pending.Count) Call(&m_src, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            return true;
        }
        if (pending.Count == 0) return true;
    }
}

// Pumps messages until the frames are in, the source asks to be closed or something fails. The
// transfers run inside this loop, from the message that announces them.
bool Host::Loop() {
    // A timer without a window, whose WM_TIMER arrives with a null hwnd. With the source's window
    // open there is no limit, since the user may take any time before starting the scan.
    UINT_PTR timer = m_opt.ui ? 0 : SetTimer(nullptr, 0, kEventWaitMs, nullptr);
    MSG msg;
    bool result = true;
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        // GetMessage returns 0 for WM_QUIT and -1 for an error.
        if (got <= 0) {
            std::fprintf(stderr, "z58scan: the message loop ended before the transfer\n");
            result = false;
            break;
        }
        if (timer && msg.message == WM_TIMER && msg.wParam == timer && msg.hwnd == nullptr) {
            std::fprintf(stderr, "z58scan: the source announced nothing within %lu s\n", kEventWaitMs / 1000);
            result = false;
            break;
        }
        TW_EVENT ev = {&msg, MSG_NULL};  // fresh every time: the source leaves it untouched when not its event
        // The source sees each message first, and its windows depend on that. One it claims must
        // not be dispatched as well, or it would be handled twice.
        TW_UINT16 rc = Call(&m_src, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev);
        if (rc == TWRC_NOTDSEVENT) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (ev.TWMessage == MSG_XFERREADY) {
            result = TransferAll();
            // Without the window one round is the whole job. With it the source stays enabled and
            // the user can start further scans until the number of frames is reached.
            if (!result || !m_opt.ui || m_written >= m_opt.frames) break;
        } else if (ev.TWMessage == MSG_CLOSEDSREQ) {
            // After at least one frame, closing the source's window is the normal end of a
            // session.
            if (m_written == 0) {
                std::fprintf(stderr, "z58scan: the source asked to be closed before it transferred a frame\n");
                result = false;
            }
            break;
        }
    }
    if (timer) KillTimer(nullptr, timer);
    return result;
}

// Undoes the session newest step first, as TWAIN requires: disable, close the source, close the
// Source Manager. The window goes only after that because it was their parent, and the library
// last because each triplet runs through m_entry. Clearing flags and handles makes a second call
// harmless.
void Host::Shutdown() {
    if (m_enabled) {
        TW_USERINTERFACE ui = {0, 0, m_wnd};
        TW_PENDINGXFERS pending = {};
        // A source with transfers waiting has to drop them before it can be disabled. Often there
        // are none, so the answer is not looked at.
        Call(&m_src, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
        Send(&m_src, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        m_enabled = false;
    }
    if (m_srcOpen) {
        Send(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &m_src);
        m_srcOpen = false;
    }
    if (m_dsmOpen) {
        Send(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &m_wnd);
        m_dsmOpen = false;
    }
    if (m_wnd) {
        DestroyWindow(m_wnd);
        m_wnd = nullptr;
    }
    if (m_dsm) {
        FreeLibrary(m_dsm);
        m_dsm = nullptr;
    }
}

// Returns 2 if the Source Manager or the host's window could not be set up, 1 if the session
// failed, was cancelled or gave no frame, and 0 otherwise. Early returns leave the cleaning up to
// the destructor.
int Host::Run() {
    if (!Load()) return 2;
    if (!Send(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &m_wnd)) return 1;
    m_dsmOpen = true;
    if (m_opt.list) return List();
    if (!Select() || !Negotiate()) return 1;
    TW_USERINTERFACE ui = {TW_BOOL(m_opt.ui ? 1 : 0), 0, m_wnd};
    if (m_opt.ui) ShowWindow(m_wnd, SW_SHOWNORMAL);
    // TWRC_CHECKSTATUS passes too: a source that cannot work without its window answers so, and it
    // is enabled all the same.
    if (!Send(&m_src, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui, nullptr, {TWRC_SUCCESS, TWRC_CHECKSTATUS}))
        return 1;
    m_enabled = true;
    bool ok = Loop();
    Shutdown();
    if (!ok || m_failed) return 1;
    if (m_written == 0) {
        std::fprintf(stderr, "z58scan: no frame was transferred\n");
        return 1;
    }
    // The count is the most the host takes: fewer frames are the source's answer, said here.
    if (m_written < m_opt.frames)
        std::printf("%d of the %d frames asked for came\n", m_written, m_opt.frames);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ScanOptions opt;
    std::string error;
    if (!ParseOptions(args, opt, error)) {
        std::fprintf(stderr, "z58scan: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (opt.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    // Nothing that goes wrong ends the program without a word.
    try {
        // The host lives inside the try block, so an exception closes the source and the Source
        // Manager before the message is printed. opt is declared outside because the host keeps a
        // reference to it.
        Host host(opt);
        return host.Run();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "z58scan: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "z58scan: %s\n", e.what());
    }
    return 1;
}
