// A minimal TWAIN data source for the bench: it answers the triplets a host sends for one or more
// frames of a small synthetic image (native, memory and file transfers) and announces transfers
// the way a 1.x source does: through TWAIN_32.DLL, loaded for each notification, and without
// waking the host (under the stand-in's strict mode that call crashes, as under the standard
// Source Manager). Z58_TESTSRC names a behaviour for tests:
//   fail-open          MSG_OPENDS fails with TWCC_OPERATIONERROR
//   fail-enable        MSG_ENABLEDS fails with TWCC_OPERATIONERROR
//   fail-xfer          the image transfers answer TWRC_FAILURE with TWCC_OPERATIONERROR
//   bad-origin         the transfer announcement carries a wrong source Id
//   bad-dest           the transfer announcement carries a wrong application Id
//   closereq           after the enable it asks to be closed instead of announcing a transfer
//   two-frames         it has two frames, however many the host takes
//   held-up            a native transfer shows a progress window with its Cancel button (control
//                      10003, as the product's source has) and waits, looking at its messages, until
//                      that is pressed (at most a minute); the transfer is then cancelled
// The image: the frame of DAT_IMAGELAYOUT (1 inch x 0.5 inch unless set) at ICAP_XRESOLUTION; sample at column
// x, row y: R = x mod 256, G = y mod 256, B = frame number; grey = (x + y) mod 256; bw: (x + y) odd.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "twain.h"

namespace {

// Acts out a TWAIN source around g_state, the TWAIN state number: 3 loaded, 4 open, 5 enabled, 6
// transfer ready, 7 transferring. DS_Entry hands the triplets to Entry, which checks the state,
// does the work and moves the state on. Capabilities and layout, set in state 4, fill the globals
// from which the image size is derived, and FillRow computes the samples on demand for the three
// kinds of transfer. A host opens, sets up, enables, transfers and ends each frame with
// MSG_ENDXFER before it disables and closes.
TW_IDENTITY g_self;
// Copy of the host's identity from MSG_OPENDS; its Id decides whose calls are accepted while the
// source is open, and Notify addresses it.
TW_IDENTITY g_app;
int g_state = 3;
// Reason for the last failure, kept until DAT_STATUS reports and clears it; a success in between
// does not reset it.
TW_UINT16 g_cc = TWCC_SUCCESS;
TW_UINT16 g_pixelType = TWPT_RGB;
// Follows g_pixelType: setting the pixel type recomputes it, and a host cannot choose another
// depth for that type.
TW_UINT16 g_bits = 24;
TW_UINT16 g_xferMech = TWSX_NATIVE;
float g_dpi = 100.0f;
int g_frames = 1;       // CAP_XFERCOUNT (-1: as many as the source has, here 1)
// Frames still to be ended, the current one included; set at the enable and counted down by
// EndOfFrame.
int g_pending = 0;
int g_frameNo = 0;
// Carries the position from one memory strip to the next; EndOfFrame puts it back to 0.
uint32_t g_memRow = 0;  // next row of a memory transfer
std::string g_fileName = "TWAIN.BMP";
float g_frame[4] = {0, 0, 1, 0.5f};  // left, top, right, bottom in inches

// Looked up at each call rather than cached, so a test can switch behaviour while the source is
// loaded. A value of 64 characters or more counts as no mode.
std::string Mode() {
    char buf[64];
    DWORD n = GetEnvironmentVariableA("Z58_TESTSRC", buf, sizeof buf);
    return (n && n < sizeof buf) ? std::string(buf) : std::string();
}

TW_UINT16 Fail(TW_UINT16 cc) {
    g_cc = cc;
    return TWRC_FAILURE;
}

void Notify(TW_UINT16 msg) {
    HMODULE dsm = LoadLibraryA("TWAIN_32.DLL");
    if (!dsm) return;
    auto entry = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(dsm, "DSM_Entry")));
    if (entry) {
        // The bad-origin and bad-dest modes alter copies, so the true Ids in g_self and g_app stay
        // intact for the calls that follow.
        TW_IDENTITY self = g_self, app = g_app;
        std::string mode = Mode();
        if (mode == "bad-origin") self.Id += 1000;
        if (mode == "bad-dest") app.Id += 1000;
        entry(&self, &app, DG_CONTROL, DAT_NULL, msg, nullptr);
    }
    // Balances the LoadLibraryA above; the manager stays loaded if the host holds its own
    // reference.
    FreeLibrary(dsm);
}

// The cast cuts off fractions: 1.255 inch at 100 dpi gives 125 pixels. The default frame gives 100
// x 50.
int Width() { return int((g_frame[2] - g_frame[0]) * g_dpi); }
int Height() { return int((g_frame[3] - g_frame[1]) * g_dpi); }
int Channels() { return g_pixelType == TWPT_RGB ? 3 : 1; }
int BitsPerPixel() { return g_pixelType == TWPT_BW ? 1 : g_pixelType == TWPT_GRAY ? 8 : 24; }
// Rounds up to whole bytes without further padding: 100 bw pixels take 107 / 8 = 13 bytes. Memory
// transfers use this as their row length.
uint32_t RowBytes() { return (uint32_t(Width()) * BitsPerPixel() + 7) / 8; }
// Rounds up to 4 bytes, as a DIB requires: 100 bw pixels take 131 / 32 x 4 = 16 bytes, 101 RGB
// pixels 304 instead of 303.
uint32_t DibStride() { return (uint32_t(Width()) * BitsPerPixel() + 31) / 32 * 4; }

// One row top-down in TWAIN order (RGB, MSB-first bits).
void FillRow(uint8_t* out, int y) {
    const int w = Width();
    if (g_pixelType == TWPT_BW) {
        // The loop only sets bits, so the row must start at zero. Row 0 then consists of bytes
        // 0x55, row 1 of 0xAA, apart from unused bits at the end.
        std::memset(out, 0, RowBytes());
        for (int x = 0; x < w; ++x)
            if ((x + y) & 1) out[x / 8] |= uint8_t(0x80 >> (x % 8));
        return;
    }
    for (int x = 0; x < w; ++x) {
        if (g_pixelType == TWPT_GRAY) {
            out[x] = uint8_t(x + y);
        } else {
            out[3 * x] = uint8_t(x), out[3 * x + 1] = uint8_t(y), out[3 * x + 2] = uint8_t(g_frameNo);
        }
    }
}

TW_FIX32 Fix(float v) {
    TW_FIX32 f;
    // Scales to 1/65536 and rounds to nearest, away from zero: 1.5 becomes 0x18000, so Whole is 1
    // and Frac 0x8000. For -0.5 Whole is -1 and Frac 0x8000, which Unfix adds up to -0.5 again.
    int32_t value = int32_t(v * 65536.0f + (v < 0 ? -0.5f : 0.5f));
    f.Whole = TW_INT16(value >> 16);
    f.Frac = TW_UINT16(value & 0xFFFF);
    return f;
}
float Unfix(TW_FIX32 f) { return float(f.Whole) + float(f.Frac) / 65536.0f; }

uint32_t ImageSize() { return DibStride() * uint32_t(Height()); }

// A bottom-up DIB (BGR, palette for grey and bw).
// The held-up transfer: a progress window with its Cancel button, and the thread's messages looked
// at until it is pressed; true when it was.
bool g_cancelPressed = false;
// The button reports its click to this parent window as WM_COMMAND with the control id in the low
// word. A test can therefore press the button or send that message to the window itself.
LRESULT CALLBACK ProgressProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND && LOWORD(w) == 10003 && HIWORD(w) == BN_CLICKED) g_cancelPressed = true;
    return DefWindowProcA(h, m, w, l);
}
// Returns false when the minute runs out first, which Entry turns into a failure instead of a
// cancelled transfer.
bool HeldUpUntilCancel() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ProgressProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Z58TestSourceProgress";
    RegisterClassA(&wc);
    HWND dialog = CreateWindowA(wc.lpszClassName, "progress", WS_POPUP | WS_VISIBLE, 0, 0, 200, 80, nullptr, nullptr,
                                wc.hInstance, nullptr);
    CreateWindowA("BUTTON", "", WS_CHILD | WS_VISIBLE, 60, 40, 80, 24, dialog, reinterpret_cast<HMENU>(10003),
                  wc.hInstance, nullptr);
    g_cancelPressed = false;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps around to 0.
    while (!g_cancelPressed && GetTickCount() - start < 60000) {
        // Wakes at least every 100 ms, so the time limit is checked even if no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        // With no window given, this takes all messages of the thread, including those for windows
        // the host created on it. Host code can thus run while the transfer call is still open.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    DestroyWindow(dialog);
    // Must follow DestroyWindow, since a class with a living window cannot be unregistered; the
    // next held-up transfer registers it again.
    UnregisterClassA(wc.lpszClassName, wc.hInstance);
    return g_cancelPressed;
}

// Builds header, palette and pixels in one movable block that the caller then owns: the native
// transfer passes it to the host, the file transfer frees it. A default-sized grey image needs 40
// + 1024 + 5000 = 6064 bytes.
HGLOBAL MakeDib() {
    const int palette = g_pixelType == TWPT_RGB ? 0 : (g_pixelType == TWPT_GRAY ? 256 : 2);
    const uint32_t header = sizeof(BITMAPINFOHEADER) + palette * 4;
    // GHND zeroes the block, which leaves the compression at BI_RGB and the padding at the end of
    // each row at 0.
    HGLOBAL h = GlobalAlloc(GHND, header + ImageSize());
    if (!h) return nullptr;
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(h));
    auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(p);
    bi->biSize = sizeof(BITMAPINFOHEADER);
    bi->biWidth = Width();
    bi->biHeight = Height();
    bi->biPlanes = 1;
    bi->biBitCount = WORD(BitsPerPixel());
    bi->biSizeImage = ImageSize();
    // One metre is 39.37 inches, so 100 dpi gives 3937 pixels per metre.
    bi->biXPelsPerMeter = bi->biYPelsPerMeter = LONG(g_dpi * 39.37f + 0.5f);
    bi->biClrUsed = DWORD(palette);
    RGBQUAD* pal = reinterpret_cast<RGBQUAD*>(p + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < palette; ++i) {
        BYTE v = BYTE(palette == 2 ? (i ? 0 : 255) : i);  // bw: 1 = black, as TWAIN's BlackIsZero off
        pal[i] = {v, v, v, 0};
    }
    std::string row(RowBytes(), '\0');
    for (int y = 0; y < Height(); ++y) {
        // DIB rows run from the bottom up: with 50 rows, row 0 of the image goes to position 49.
        uint8_t* dst = p + header + size_t(Height() - 1 - y) * DibStride();
        FillRow(reinterpret_cast<uint8_t*>(&row[0]), y);
        // FillRow delivers RGB while a DIB stores BGR, so red and blue change places. Grey and bw
        // rows are copied as they are, since their palette gives the values a meaning.
        if (g_pixelType == TWPT_RGB) {
            for (int x = 0; x < Width(); ++x) {
                dst[3 * x] = uint8_t(row[3 * x + 2]);
                dst[3 * x + 1] = uint8_t(row[3 * x + 1]);
                dst[3 * x + 2] = uint8_t(row[3 * x]);
            }
        } else {
            std::memcpy(dst, row.data(), row.size());
        }
    }
    GlobalUnlock(h);
    return h;
}

TW_UINT16 Capability(TW_UINT16 msg, pTW_CAPABILITY cap) {
    if (!cap) return Fail(TWCC_BADVALUE);
    // Gives the current value in the form of a TW_ONEVALUE item, or 0xFFFFFFFF for an unsupported
    // capability. The transfer count is masked to 16 bits so that its -1 becomes 0xFFFF and is not
    // taken for that marker.
    auto value = [&]() -> uint32_t {
        switch (cap->Cap) {
            case ICAP_PIXELTYPE: return g_pixelType;
            case ICAP_BITDEPTH: return g_bits;
            case ICAP_XFERMECH: return g_xferMech;
            case CAP_XFERCOUNT: return uint32_t(int32_t(g_frames)) & 0xFFFF;
            case ICAP_UNITS: return TWUN_INCHES;
            case ICAP_XRESOLUTION:
            case ICAP_YRESOLUTION: {
                TW_FIX32 f = Fix(g_dpi);
                uint32_t v;
                // A TW_FIX32 travels as its raw four bytes, Whole in the low word: 100 dpi becomes
                // 0x00000064.
                std::memcpy(&v, &f, 4);
                return v;
            }
            default: return 0xFFFFFFFF;
        }
    };
    const TW_UINT16 type = (cap->Cap == ICAP_XRESOLUTION || cap->Cap == ICAP_YRESOLUTION) ? TWTY_FIX32
                           : cap->Cap == CAP_XFERCOUNT                                     ? TWTY_INT16
                                                                                           : TWTY_UINT16;
    // Comes before the checks of message and state, so an unknown capability gets this answer
    // whatever is asked of it.
    if (value() == 0xFFFFFFFF) return Fail(TWCC_CAPUNSUPPORTED);
    // The three messages share one answer, the current value. The container belongs to the host
    // afterwards, which has to free it.
    if (msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT) {
        HGLOBAL h = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
        if (!h) return Fail(TWCC_LOWMEMORY);
        auto* one = static_cast<pTW_ONEVALUE>(GlobalLock(h));
        one->ItemType = type;
        one->Item = value();
        GlobalUnlock(h);
        cap->ConType = TWON_ONEVALUE;
        cap->hContainer = h;
        return TWRC_SUCCESS;
    }
    if (msg != MSG_SET) return Fail(TWCC_CAPBADOPERATION);
    if (g_state != 4) return Fail(TWCC_SEQERROR);
    // The size is checked before the item is read, so a container too small for a TW_ONEVALUE is
    // refused.
    if (cap->ConType != TWON_ONEVALUE || !cap->hContainer || GlobalSize(cap->hContainer) < sizeof(TW_ONEVALUE))
        return Fail(TWCC_BADVALUE);
    auto* one = static_cast<pTW_ONEVALUE>(GlobalLock(cap->hContainer));
    if (!one) return Fail(TWCC_BADVALUE);
    // Copied out and unlocked at once, so none of the returns below leaves the host's container
    // locked.
    uint32_t item = one->Item;
    GlobalUnlock(cap->hContainer);
    switch (cap->Cap) {
        case ICAP_PIXELTYPE:
            // The types up to TWPT_RGB are numbered bw 0, grey 1, RGB 2, so one comparison admits
            // exactly these.
            if (item > TWPT_RGB) return Fail(TWCC_BADVALUE);
            g_pixelType = TW_UINT16(item);
            g_bits = TW_UINT16(BitsPerPixel());
            return TWRC_SUCCESS;
        case ICAP_BITDEPTH:
            if (item != uint32_t(BitsPerPixel())) return Fail(TWCC_BADVALUE);
            return TWRC_SUCCESS;
        case ICAP_XFERMECH:
            if (item > TWSX_MEMORY) return Fail(TWCC_BADVALUE);
            g_xferMech = TW_UINT16(item);
            return TWRC_SUCCESS;
        case CAP_XFERCOUNT:
            // The cast restores the sign: an item of 0xFFFF becomes -1.
            g_frames = int16_t(item & 0xFFFF);
            return TWRC_SUCCESS;
        case ICAP_UNITS:
            return item == TWUN_INCHES ? TWRC_SUCCESS : Fail(TWCC_BADVALUE);
        // Only the two resolutions get here, because other capabilities have a case above or were
        // refused as unsupported. Both set the one g_dpi, so the image has the same resolution in
        // x and y.
        default: {
            TW_FIX32 f;
            std::memcpy(&f, &item, 4);
            float v = Unfix(f);
            if (v < 10 || v > 600) return Fail(TWCC_BADVALUE);
            g_dpi = v;
            return TWRC_SUCCESS;
        }
    }
}

// With two frames pending, the first call leaves one, state 6 and frame number 1, ready for the
// next transfer; the second leaves none and state 5, from which the host can disable.
TW_UINT16 EndOfFrame() {
    g_memRow = 0;
    if (g_pending > 0) --g_pending;
    g_state = g_pending ? 6 : 5;
    if (g_pending) ++g_frameNo;
    return TWRC_SUCCESS;
}

TW_UINT16 Entry(pTW_IDENTITY origin, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    const std::string mode = Mode();
    // Once open, the source answers only the application that opened it. In state 3 there is no
    // such application yet, so the Id is not compared.
    if (g_state > 3 && origin && origin->Id != g_app.Id) return Fail(TWCC_BADPROTOCOL);
    switch (dat) {
        case DAT_IDENTITY:
            if (!data) return Fail(TWCC_BADVALUE);
            if (msg == MSG_GET) {
                std::memcpy(data, &g_self, sizeof g_self);
                return TWRC_SUCCESS;
            }
            if (msg == MSG_OPENDS) {
                if (g_state != 3) return Fail(TWCC_SEQERROR);
                if (!origin) return Fail(TWCC_BADVALUE);
                if (mode == "fail-open") return Fail(TWCC_OPERATIONERROR);
                g_app = *origin;
                // Takes over the identity as the caller passes it, including the Id that Notify
                // later sends as the origin.
                std::memcpy(&g_self, data, sizeof g_self);
                g_state = 4;
                return TWRC_SUCCESS;
            }
            if (msg == MSG_CLOSEDS) {
                if (g_state != 4) return Fail(TWCC_SEQERROR);
                std::memset(&g_app, 0, sizeof g_app);
                g_self.Id = 0;
                g_state = 3;
                return TWRC_SUCCESS;
            }
            return Fail(TWCC_BADPROTOCOL);
        case DAT_USERINTERFACE:
            if (msg == MSG_ENABLEDS) {
                if (g_state != 4) return Fail(TWCC_SEQERROR);
                if (mode == "fail-enable") return Fail(TWCC_OPERATIONERROR);
                g_state = 5;
                g_frameNo = 0;
                g_pending = g_frames < 0 ? 1 : g_frames;
                // The mode caps the count at what the source has: -1 or 5 gives two frames, while
                // a host that asks for one still gets one.
                if (mode == "two-frames" && (g_frames < 0 || g_frames > 2)) g_pending = 2;
                // The state stays 5 here, so the host can answer the request with MSG_DISABLEDS
                // straight away.
                if (mode == "closereq") {
                    Notify(MSG_CLOSEDSREQ);
                } else {
                    // Set before the notification, since a host may start its transfer from inside
                    // it, before this enable returns; in state 5 that transfer would be refused.
                    g_state = 6;
                    Notify(MSG_XFERREADY);  // from inside the enable, as a source without its window does
                }
                return TWRC_SUCCESS;
            }
            if (msg == MSG_DISABLEDS) {
                // State 6 or 7 is refused: the host first has to end or reset the pending
                // transfers, which brings the state back to 5.
                if (g_state != 5) return Fail(TWCC_SEQERROR);
                g_state = 4;
                return TWRC_SUCCESS;
            }
            return Fail(TWCC_BADPROTOCOL);
        case DAT_EVENT:
            return TWRC_NOTDSEVENT;
        case DAT_STATUS:
            if (!data) return Fail(TWCC_BADVALUE);
            static_cast<pTW_STATUS>(data)->ConditionCode = g_cc;
            static_cast<pTW_STATUS>(data)->Reserved = 0;
            // Reading the status clears it, so a second query reports success.
            g_cc = TWCC_SUCCESS;
            return TWRC_SUCCESS;
        case DAT_CAPABILITY:
            return Capability(msg, static_cast<pTW_CAPABILITY>(data));
        case DAT_IMAGEINFO: {
            // Missing data is reported as a bad value even when the state is wrong too.
            if (g_state != 6 || !data) return Fail(data ? TWCC_SEQERROR : TWCC_BADVALUE);
            auto* info = static_cast<pTW_IMAGEINFO>(data);
            std::memset(info, 0, sizeof *info);
            info->XResolution = info->YResolution = Fix(g_dpi);
            info->ImageWidth = Width();
            info->ImageLength = Height();
            info->SamplesPerPixel = TW_INT16(Channels());
            for (int c = 0; c < Channels(); ++c) info->BitsPerSample[c] = TW_INT16(g_pixelType == TWPT_BW ? 1 : 8);
            info->BitsPerPixel = TW_INT16(BitsPerPixel());
            info->PixelType = TW_INT16(g_pixelType);
            info->Compression = TWCP_NONE;
            return TWRC_SUCCESS;
        }
        case DAT_SETUPMEMXFER: {
            if (!data) return Fail(TWCC_BADVALUE);
            auto* s = static_cast<pTW_SETUPMEMXFER>(data);
            s->MinBufSize = RowBytes();
            s->MaxBufSize = RowBytes() * 64;
            s->Preferred = RowBytes() * 7;  // strips of 7 rows: the last one is short
            return TWRC_SUCCESS;
        }
        case DAT_SETUPFILEXFER: {
            if (!data) return Fail(TWCC_BADVALUE);
            auto* s = static_cast<pTW_SETUPFILEXFER>(data);
            if (msg == MSG_SET) {
                if (g_state != 4 && g_state != 6) return Fail(TWCC_SEQERROR);
                if (s->Format != TWFF_BMP) return Fail(TWCC_BADVALUE);
                // Bounded by the field size, so a name that fills the field without a terminating
                // zero is not read beyond it.
                g_fileName.assign(s->FileName, strnlen(s->FileName, sizeof s->FileName - 1));
                return TWRC_SUCCESS;
            }
            std::memset(s, 0, sizeof *s);
            std::snprintf(s->FileName, sizeof s->FileName, "%s", g_fileName.c_str());
            s->Format = TWFF_BMP;
            return TWRC_SUCCESS;
        }
        case DAT_IMAGENATIVEXFER: {
            if (g_state != 6 || !data) return Fail(data ? TWCC_SEQERROR : TWCC_BADVALUE);
            if (mode == "fail-xfer") return Fail(TWCC_OPERATIONERROR);
            if (mode == "held-up") {
                // A cancelled transfer still has to be ended with MSG_ENDXFER, hence state 7. The
                // handle is set to null so that the host finds no image to free.
                g_state = 7;
                *static_cast<HGLOBAL*>(data) = nullptr;
                return HeldUpUntilCancel() ? TWRC_CANCEL : Fail(TWCC_OPERATIONERROR);
            }
            HGLOBAL h = MakeDib();
            if (!h) return Fail(TWCC_LOWMEMORY);
            *static_cast<HGLOBAL*>(data) = h;
            g_state = 7;
            return TWRC_XFERDONE;
        }
        case DAT_IMAGEMEMXFER: {
            // The first strip comes in state 6 and moves it to 7, in which the following strips
            // are fetched.
            if ((g_state != 6 && g_state != 7) || !data) return Fail(data ? TWCC_SEQERROR : TWCC_BADVALUE);
            if (mode == "fail-xfer") return Fail(TWCC_OPERATIONERROR);
            auto* m = static_cast<pTW_IMAGEMEMXFER>(data);
            const uint32_t rowBytes = RowBytes();
            if (!m->Memory.TheMem || m->Memory.Length < rowBytes) return Fail(TWCC_BADVALUE);
            uint32_t rows = m->Memory.Length / rowBytes;
            if (rows > 7) rows = 7;
            // The default image of 50 rows makes seven strips of 7 and a last one of 1. Without
            // this limit the last strip would run past the image.
            if (rows > uint32_t(Height()) - g_memRow) rows = uint32_t(Height()) - g_memRow;
            for (uint32_t r = 0; r < rows; ++r)
                FillRow(static_cast<uint8_t*>(m->Memory.TheMem) + r * rowBytes, int(g_memRow + r));
            m->Compression = TWCP_NONE;
            m->BytesPerRow = rowBytes;
            m->Columns = uint32_t(Width());
            m->Rows = rows;
            m->XOffset = 0;
            m->YOffset = g_memRow;
            m->BytesWritten = rows * rowBytes;
            g_memRow += rows;
            g_state = 7;
            // The last strip itself answers TWRC_XFERDONE; it carries rows, so the host must still
            // take its data.
            return g_memRow >= uint32_t(Height()) ? TWRC_XFERDONE : TWRC_SUCCESS;
        }
        case DAT_IMAGEFILEXFER: {
            if (g_state != 6) return Fail(TWCC_SEQERROR);
            if (mode == "fail-xfer") return Fail(TWCC_OPERATIONERROR);
            HGLOBAL h = MakeDib();
            if (!h) return Fail(TWCC_LOWMEMORY);
            FILE* f = std::fopen(g_fileName.c_str(), "wb");
            if (!f) {
                GlobalFree(h);
                return Fail(TWCC_OPERATIONERROR);
            }
            const uint32_t dibSize = uint32_t(GlobalSize(h));
            const uint8_t* dib = static_cast<const uint8_t*>(GlobalLock(h));
            const uint32_t offBits = 14 + uint32_t(dibSize - ImageSize());
            BITMAPFILEHEADER fh = {0x4D42, 14 + dibSize, 0, 0, offBits};
            std::fwrite(&fh, sizeof fh, 1, f);
            std::fwrite(dib, 1, dibSize, f);
            std::fclose(f);
            GlobalUnlock(h);
            GlobalFree(h);
            g_state = 7;
            return TWRC_XFERDONE;
        }
        case DAT_IMAGELAYOUT: {
            if (!data) return Fail(TWCC_BADVALUE);
            auto* l = static_cast<pTW_IMAGELAYOUT>(data);
            if (msg == MSG_SET) {
                if (g_state != 4) return Fail(TWCC_SEQERROR);
                // Converted into a local array and checked there, so a refused frame leaves the
                // current one unchanged.
                float f[4] = {Unfix(l->Frame.Left), Unfix(l->Frame.Top), Unfix(l->Frame.Right), Unfix(l->Frame.Bottom)};
                if (f[0] < 0 || f[1] < 0 || f[2] <= f[0] || f[3] <= f[1] || f[2] > 20 || f[3] > 20)
                    return Fail(TWCC_BADVALUE);
                std::memcpy(g_frame, f, sizeof f);
                return TWRC_SUCCESS;
            }
            if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
            l->Frame.Left = Fix(g_frame[0]), l->Frame.Top = Fix(g_frame[1]);
            l->Frame.Right = Fix(g_frame[2]), l->Frame.Bottom = Fix(g_frame[3]);
            l->DocumentNumber = l->PageNumber = l->FrameNumber = 1;
            return TWRC_SUCCESS;
        }
        case DAT_PENDINGXFERS: {
            if (!data) return Fail(TWCC_BADVALUE);
            auto* p = static_cast<pTW_PENDINGXFERS>(data);
            if (msg == MSG_ENDXFER) {
                // State 6 is accepted too, which lets a host skip a frame it has not transferred.
                if (g_state != 6 && g_state != 7) return Fail(TWCC_SEQERROR);
                EndOfFrame();
            } else if (msg == MSG_RESET) {
                // Drops all frames still pending at once; a transfer already begun must be ended
                // with MSG_ENDXFER first.
                if (g_state != 6) return Fail(TWCC_SEQERROR);
                g_pending = 0;
                g_state = 5;
            } else if (msg != MSG_GET) {
                return Fail(TWCC_BADPROTOCOL);
            }
            // Filled in after the change, so the host sees the frames that remain; 0 tells it that
            // it can disable the source.
            p->Count = TW_UINT16(g_pending);
            p->Reserved = 0;
            return TWRC_SUCCESS;
        }
        default:
            return TWRC_FAILURE;
    }
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // The Id stays 0 until MSG_OPENDS supplies one; the rest is what DAT_IDENTITY reports
        // before the source is opened.
        std::memset(&g_self, 0, sizeof g_self);
        g_self.Version.MajorNum = 1;
        g_self.Version.Language = TWLG_USA;
        g_self.Version.Country = TWCY_USA;
        std::strcpy(g_self.Version.Info, "bench");
        g_self.ProtocolMajor = 1;
        g_self.ProtocolMinor = 8;
        g_self.SupportedGroups = DG_CONTROL | DG_IMAGE;
        std::strcpy(g_self.Manufacturer, "Z58 Bench");
        std::strcpy(g_self.ProductFamily, "Bench");
        std::strcpy(g_self.ProductName, "Z58 Test Source");
    }
    return TRUE;
}

extern "C" TW_UINT16 WINAPI DS_Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                     TW_MEMREF data) {
    // Answered ahead of Entry, so the messages a host passes through its loop touch neither the
    // state nor the condition code.
    if (msg == MSG_PROCESSEVENT) return TWRC_NOTDSEVENT;
    return Entry(origin, dat, msg, data);
}
