// A host as many are written: it waits for the source's announcement in a blocking GetMessage loop,
// with or without a parent window, and transfers one frame.
//
//   dsm_blocking_host <Source Manager module> <source product name> native|memory|file <out.bmp> [parent]
//
// The frame is 2 x 1 inches at the source's current resolution and pixel type. Prints one line
// "frame W x H, N bytes" and exits 0, or says what went wrong: exit 2 for a refused triplet, 3 for
// a crash (with the faulting address and its module), 4 for a close request before the transfer.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "twain.h"

namespace {

DSMENTRYPROC g_dsm;
// The Source Manager fills in the identifiers of both when they are opened, so the same two
// objects have to go with every later call.
TW_IDENTITY g_app, g_src;

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* e) {
    void* at = e->ExceptionRecord->ExceptionAddress;
    HMODULE m = nullptr;
    char name[MAX_PATH] = "no module";
    // Finds the module that contains the faulting address without adding a reference to it; when
    // there is none, the name stays "no module".
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(at), &m))
        GetModuleFileNameA(m, name, sizeof name);
    std::printf("crash: exception %08lx at %p (%s)\n", e->ExceptionRecord->ExceptionCode, at, name);
    // ExitProcess does not flush the C runtime's buffers, so the line would be lost in a
    // redirected output without this.
    std::fflush(stdout);
    ExitProcess(3);
}

TW_UINT16 Call(pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return g_dsm(&g_app, dest, dg, dat, msg, data);
}

// The return code only says that a triplet failed, so the condition code is fetched from the
// source for the reason. It ends the process, which is why callers of Expect can go on without
// checking anything.
[[noreturn]] void Refused(const char* what, TW_UINT16 rc) {
    TW_STATUS st = {0, 0};
    Call(&g_src, DG_CONTROL, DAT_STATUS, MSG_GET, &st);
    std::printf("%s: rc %u cc %u\n", what, rc, st.ConditionCode);
    std::fflush(stdout);
    ExitProcess(2);
}

void Expect(const char* what, TW_UINT16 rc, TW_UINT16 want = TWRC_SUCCESS) {
    if (rc != want) Refused(what, rc);
}

// Splits a value into the whole and fractional halves of TWAIN's 16.16 fixed point: 1.5 becomes
// 98304, which is whole 1 and fraction 32768.
TW_FIX32 Fix(float v) {
    const int32_t s = int32_t(v * 65536.0f + 0.5f);
    return {TW_INT16(s >> 16), TW_UINT16(s & 0xFFFF)};
}

void SetOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item) {
    // The container travels as a global memory handle, and is locked only while it is filled so
    // that the source can lock it itself.
    TW_CAPABILITY c = {cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    auto* one = static_cast<pTW_ONEVALUE>(GlobalLock(c.hContainer));
    one->ItemType = type;
    one->Item = item;
    GlobalUnlock(c.hContainer);
    const TW_UINT16 rc = Call(&g_src, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
    // The application owns the container of a MSG_SET whatever the answer, so it is freed before
    // Expect may end the process.
    GlobalFree(c.hContainer);
    Expect("set capability", rc);
}

// Writes top-down rows in TWAIN sample order as a bottom-up BMP.
bool WriteBmp(const std::string& path, const TW_IMAGEINFO& info, const std::vector<BYTE>& rows) {
    const int w = info.ImageWidth, h = info.ImageLength, bits = info.BitsPerPixel;
    // The palette has two entries for 1-bit and 256 for 8-bit images; 24-bit images have none.
    const int colours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
    const size_t rb = bits == 1 ? size_t(w) / 8 : size_t(w) * (bits / 8);
    // BMP rows are padded to a multiple of four bytes: 601 pixels of 24 bits are 1803 bytes and
    // take 1804.
    const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
    BITMAPINFOHEADER bi = {};
    bi.biSize = sizeof bi;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = WORD(bits);
    bi.biSizeImage = DWORD(stride * h);
    bi.biClrUsed = DWORD(colours);
    BITMAPFILEHEADER bf = {};
    bf.bfType = 0x4D42;
    // The pixels start after both headers and the palette: 14 + 40 + 4 * 256 = 1078 for 8 bits, 54
    // for 24 bits.
    bf.bfOffBits = DWORD(sizeof bf + sizeof bi + 4 * colours);
    bf.bfSize = DWORD(bf.bfOffBits + bi.biSizeImage);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(&bf, sizeof bf, 1, f);
    std::fwrite(&bi, sizeof bi, 1, f);
    for (int i = 0; i < colours; ++i) {
        // Index 0 is black and the last index white, so sample values serve directly as palette
        // indexes.
        const BYTE v = BYTE(colours == 2 ? 255 * i : i), quad[4] = {v, v, v, 0};
        std::fwrite(quad, 4, 1, f);
    }
    // Only the first rb bytes are overwritten for each row, so the padding stays zero.
    std::vector<BYTE> row(stride, 0);
    // A positive biHeight means that the bottom row comes first in the file.
    for (int y = h - 1; y >= 0; --y) {
        const BYTE* src = rows.data() + rb * y;
        std::memcpy(row.data(), src, rb);
        // TWAIN delivers red, green, blue, while BMP stores blue first.
        if (bits == 24)
            for (int x = 0; x < w; ++x) std::swap(row[3 * x], row[3 * x + 2]);
        std::fwrite(row.data(), stride, 1, f);
    }
    return std::fclose(f) == 0;
}

// One frame by the mechanism; returns the bytes written into the file.
long Transfer(const std::string& mech, const std::string& out) {
    TW_IMAGEINFO info = {};
    // Asked before the transfer, because the memory branch sizes its buffers from it.
    Expect("image information", Call(&g_src, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info));
    if (mech == "native") {
        TW_MEMREF dib = nullptr;
        Expect("native transfer", Call(&g_src, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib), TWRC_XFERDONE);
        // The handle holds a whole DIB, header, palette and pixels, so only the file header has to
        // be put in front of it.
        const auto* bi = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
        const SIZE_T size = GlobalSize(dib);
        BITMAPFILEHEADER bf = {};
        bf.bfType = 0x4D42;
        bf.bfSize = DWORD(sizeof bf + size);
        // Up to 8 bits a palette of 2^bits four-byte entries lies between header and pixels.
        bf.bfOffBits = DWORD(sizeof bf + bi->biSize + 4 * (bi->biBitCount <= 8 ? 1u << bi->biBitCount : 0u));
        FILE* f = std::fopen(out.c_str(), "wb");
        if (f) {
            std::fwrite(&bf, sizeof bf, 1, f);
            std::fwrite(bi, size, 1, f);
            std::fclose(f);
        }
        GlobalUnlock(dib);
        // A native transfer hands the memory over to the application, which has to free it.
        GlobalFree(dib);
    } else if (mech == "memory") {
        TW_SETUPMEMXFER setup = {};
        Expect("memory setup", Call(&g_src, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup));
        const int bits = info.BitsPerPixel;
        const size_t rb = bits == 1 ? size_t(info.ImageWidth) / 8 : size_t(info.ImageWidth) * (bits / 8);
        std::vector<BYTE> rows(rb * info.ImageLength), buffer(setup.Preferred);
        TW_UINT16 rc;
        // Each call delivers one strip. TWRC_SUCCESS means more follow, and TWRC_XFERDONE comes
        // with the last strip, which still has to be copied, so the loop tests at its end.
        do {
            TW_IMAGEMEMXFER mx = {};
            mx.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
            mx.Memory.Length = TW_UINT32(buffer.size());
            mx.Memory.TheMem = buffer.data();
            rc = Call(&g_src, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &mx);
            if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) Refused("memory transfer", rc);
            // XOffset counts pixels and is turned into bytes: 16 pixels are 2 bytes at 1 bit and
            // 48 bytes at 24 bits.
            const size_t off = bits == 1 ? mx.XOffset / 8 : size_t(mx.XOffset) * (bits / 8);
            // Rows of a strip that reach beyond the announced image length are dropped.
            for (TW_UINT32 r = 0; r < mx.Rows && mx.YOffset + r < TW_UINT32(info.ImageLength); ++r)
                std::memcpy(rows.data() + (mx.YOffset + r) * rb + off, buffer.data() + r * mx.BytesPerRow,
                            mx.BytesPerRow);
        } while (rc == TWRC_SUCCESS);
        WriteBmp(out, info, rows);
    } else {
        TW_SETUPFILEXFER setup = {};
        // Here the source writes the file itself, so it needs the name and format before the
        // transfer starts.
        std::snprintf(setup.FileName, sizeof setup.FileName, "%s", out.c_str());
        setup.Format = TWFF_BMP;
        Expect("file setup", Call(&g_src, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup));
        Expect("file transfer", Call(&g_src, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE);
    }
    // Leaves the line open; main completes it with the byte count once everything is closed.
    std::printf("frame %ld x %ld, ", long(info.ImageWidth), long(info.ImageLength));
    WIN32_FILE_ATTRIBUTE_DATA fa;
    // The size is read back from the disk, so it means the same for all three mechanisms.
    return GetFileAttributesExA(out.c_str(), GetFileExInfoStandard, &fa) ? long(fa.nFileSizeLow) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    // Installed before any library is loaded, so that a crash in a module's start-up code is
    // reported too.
    SetUnhandledExceptionFilter(ReportCrash);
    if (argc < 5) {
        std::printf("usage: dsm_blocking_host <dsm> <source> native|memory|file <out.bmp> [parent]\n");
        return 1;
    }
    const std::string mech = argv[3], out = argv[4];
    HMODULE dsm = LoadLibraryA(argv[1]);
    g_dsm = dsm ? reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(dsm, "DSM_Entry"))) : nullptr;
    if (!g_dsm) {
        std::printf("no Source Manager in %s\n", argv[1]);
        return 1;
    }
    HWND parent = nullptr;
    if (argc > 5 && std::strcmp(argv[5], "parent") == 0)
        parent = CreateWindowExA(0, "STATIC", "blocking host", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    g_app.Version.MajorNum = 1;
    g_app.ProtocolMajor = 1;
    g_app.ProtocolMinor = 8;
    g_app.SupportedGroups = DG_CONTROL | DG_IMAGE;
    std::strcpy(g_app.Manufacturer, "Bench");
    std::strcpy(g_app.ProductFamily, "Bench");
    std::strcpy(g_app.ProductName, "Blocking Host");
    // A null destination addresses the Source Manager itself, and the data is a pointer to the
    // window handle, which may be null.
    Expect("open the Source Manager", Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent));
    // The source is chosen by its product name.
    std::snprintf(g_src.ProductName, sizeof g_src.ProductName, "%s", argv[2]);
    Expect("open the source", Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &g_src));
    // Capabilities and layout are negotiated while the source is open but not yet enabled, so both
    // come before MSG_ENABLEDS.
    SetOne(ICAP_XFERMECH, TWTY_UINT16, mech == "native" ? TWSX_NATIVE : mech == "memory" ? TWSX_MEMORY : TWSX_FILE);
    TW_IMAGELAYOUT layout = {};
    layout.Frame = {Fix(0), Fix(0), Fix(2), Fix(1)};
    Expect("image layout", Call(&g_src, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout));
    TW_USERINTERFACE ui = {FALSE, FALSE, parent};
    Expect("enable", Call(&g_src, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui));

    // No timer, no polling: only what the source and the Source Manager post ends the wait.
    long bytes = -1;
    MSG msg;
    while (bytes < 0 && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TW_EVENT ev = {&msg, MSG_NULL};
        // Every message is offered to the source first; it is dispatched here only when the source
        // says it is not its own. The same call brings back the source's announcements in
        // TWMessage.
        if (Call(&g_src, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev) == TWRC_NOTDSEVENT) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (ev.TWMessage == MSG_CLOSEDSREQ) {
            std::printf("close request before the transfer\n");
            return 4;
        }
        if (ev.TWMessage == MSG_XFERREADY) bytes = Transfer(mech, out);
    }
    TW_PENDINGXFERS pending = {};
    // Acknowledges the frame and tells how many are still pending; those are discarded with
    // MSG_RESET, since the source can be disabled only when none are left.
    Expect("end of transfer", Call(&g_src, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending));
    if (pending.Count) Call(&g_src, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    // Shutting down mirrors the start: disable, close the source, close the Source Manager, and
    // only then destroy the parent window and unload the module.
    Expect("disable", Call(&g_src, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui));
    Expect("close the source", Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &g_src));
    Expect("close the Source Manager", Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent));
    std::printf("%ld bytes\n", bytes);
    if (parent) DestroyWindow(parent);
    FreeLibrary(dsm);
    return bytes > 0 ? 0 : 1;
}
