/*
 * Carries out the adapter's operations by calling the library through the g_pel table, testing the
 * slot before each call. SetParameters turns a request into the library's setup and stores the
 * resulting sizes, which fix the line stride that ReadLines depends on. Tone tables must be loaded
 * before SetParameters, because that is where their address is handed over. StartScan, CountRead
 * and StopScan share a running flag that decides whether a failed abort matters.
 */
#include "PelScanner.h"

#include <new>
#include <string.h>

namespace {
constexpr uint32_t kToneEntries = 65536;

// The code depends on bits per sample, so 8-bit grey and 24-bit colour share one; the colour mode
// in the setup tells them apart.
uint8_t BitCode(uint8_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1: return 0x01;
        case 8:
        case 24: return 0x08;
        case 16:
        case 48: return 0x80;
        default: return 0;  // no code: the library rejects the setup
    }
}
}  // namespace

// The tone-table block starts zero-filled: a table given short never hands the library stale bytes.
CPelScanner::CPelScanner() : m_toneTables(new (std::nothrow) uint16_t[3 * kToneEntries]()) {
    m_library.Load();  // a failed binding has shown its message; each operation checks its slot
}

CPelScanner::~CPelScanner() {
    m_library.Free();
    m_deviceOpen = 0;
    delete[] m_toneTables;
    delete[] m_scratchLine;
}

void CPelScanner::SetParameters(CLldScanParam& param) {
    ScanSetup setup{};
    // Offsets and sizes in 1/1200 inch become edges in inches: left 600 and width 10200 give 0.5
    // and 9.0.
    setup.top = param.top / 1200.0f;
    setup.bottom = setup.top + param.height / 1200.0f;
    setup.left = param.left / 1200.0f;
    setup.right = setup.left + param.width / 1200.0f;
    setup.xResolution = param.xResolution;
    setup.yResolution = param.yResolution;
    setup.colorMode = param.colourMode <= 1 ? param.colourMode : 2;
    setup.bitCode = BitCode(param.bitsPerPixel);
    setup.source = 0;  // film requests are scanned as flatbed areas
    setup.toneTables = (m_toneTablesLoaded && m_toneTables) ? m_toneTables : nullptr;

    // Preset so that an unbound entry point takes the same path as a rejected setup.
    m_lastSetupStatus = kStatusNotAcceptable;
    if (g_pel.SetupScan) m_lastSetupStatus = g_pel.SetupScan(sizeof setup, &setup);
    if (m_lastSetupStatus != 0) {
        // A rejected setup delivers nothing: no line stride stays known.
        setup.pixelsPerLine = 0;
        setup.lines = 0;
    }
    // The unrounded sizes are kept apart from the reported ones, since ReadLines needs room for
    // what the library really writes.
    m_libraryPixels = setup.pixelsPerLine;
    m_libraryLines = setup.lines;
    uint16_t ppl = setup.pixelsPerLine;
    // Rounds down to whole groups of 32 pixels for line art, which makes each line a multiple of 4
    // bytes, and of 4 pixels otherwise. 2550 pixels become 2528 or 2548.
    ppl = setup.bitCode == 0x01 ? uint16_t(ppl & ~31u) : uint16_t(ppl & ~3u);
    param.pixelsPerLine = ppl;
    param.lines = uint16_t(setup.lines & ~3u);

    m_colourMode = param.colourMode;
    m_sourceCode = param.sourceCode;
    m_xResolution = param.xResolution;
    m_yResolution = param.yResolution;
    m_left = param.left;
    m_top = param.top;
    m_width = param.width;
    m_height = param.height;
    m_bitsPerPixel = param.bitsPerPixel;
    m_always1 = param.always1;
    m_pixelsPerLine = param.pixelsPerLine;
    m_lines = param.lines;
}

void CPelScanner::GetParameters(CLldScanParam& param) {
    param.colourMode = m_colourMode;
    param.sourceCode = m_sourceCode;
    param.xResolution = m_xResolution;
    param.yResolution = m_yResolution;
    param.left = m_left;
    param.top = m_top;
    param.width = m_width;
    param.height = m_height;
    param.bitsPerPixel = m_bitsPerPixel;
    param.always1 = m_always1;
    param.pixelsPerLine = m_pixelsPerLine;
    param.lines = m_lines;
}

uint8_t CPelScanner::GetProperty(uint8_t* buffer92) {
    if (!g_pel.GetProperty) return kStatusNotAcceptable;
    return g_pel.GetProperty(kPropertyBufferBytes, buffer92);
}

int CPelScanner::SetTpuMode(CTpuModeRequest& request) { return Reopen(request.mode); }

uint8_t CPelScanner::Open() {
    // An unbound slot answers 0xE0 here, the same value as kStatusNoScanner, not
    // kStatusNotAcceptable as in the other operations.
    if (!g_pel.OpenDevice) return 0xE0;
    uint8_t status = g_pel.OpenDevice();
    m_lastOpenStatus = status;
    if (status == 0) m_deviceOpen = 1;
    return status;
}

// Returns 1 for an open device and 0 for failure, the reverse of a library status. Unlike Open, it
// skips the library call when the device is already open.
int CPelScanner::Reopen(uint8_t) {
    if (m_deviceOpen) return 1;
    if (!g_pel.OpenDevice) return 0;
    uint8_t status = g_pel.OpenDevice();
    m_lastOpenStatus = status;
    if (status != 0) return 0;
    m_deviceOpen = 1;
    return 1;
}

uint8_t CPelScanner::StartScan(CStartScanRequest&) {
    if (!g_pel.StartScan) return kStatusNotAcceptable;
    const uint8_t status = g_pel.StartScan();
    m_scanRunning = status == 0 && m_libraryLines != 0;
    m_linesRead = 0;
    return status;
}

// The library ends a scan itself after its last line and after a failed read.
uint8_t CPelScanner::CountRead(uint8_t status, uint32_t lines) {
    if (status != 0) m_scanRunning = false;
    else if ((m_linesRead += lines) >= m_libraryLines) m_scanRunning = false;
    return status;
}

uint32_t CPelScanner::LineStride() const {
    if (m_bitsPerPixel < 8) return m_pixelsPerLine / 8u;
    return uint32_t(m_pixelsPerLine) * (m_bitsPerPixel / 8u);
}

uint32_t CPelScanner::LibraryLineBytes() const {
    // Rounds up where LineStride works on the reduced pixel count: 2550 line art pixels take 319
    // bytes here against a stride of 316.
    if (m_bitsPerPixel < 8) return (m_libraryPixels + 7u) / 8u;
    return uint32_t(m_libraryPixels) * (m_bitsPerPixel / 8u);
}

uint8_t CPelScanner::ReadLines(CReadScanRequest& request) {
    if (!g_pel.GetImage) return kStatusNotAcceptable;
    uint32_t stride = LineStride();
    uint32_t libraryBytes = LibraryLineBytes();
    // Equal widths let the library write straight into the caller's buffer in one call. Any pixel
    // count that was rounded down takes the scratch path, colour included: 2550 pixels at 24 bits
    // are 7650 bytes against 7644.
    if (libraryBytes <= stride)
        return CountRead(g_pel.GetImage(uint16_t(request.lineCount), request.buffer), request.lineCount);

    // The library's line is wider than the reported stride (line art): read it whole into a
    // scratch line and hand on only the stride.
    if (m_scratchBytes < libraryBytes) {
        delete[] m_scratchLine;
        m_scratchLine = new (std::nothrow) uint8_t[libraryBytes];
        // A size of 0 after a failed allocation makes the next call try again instead of using a
        // null buffer.
        m_scratchBytes = m_scratchLine ? libraryBytes : 0;
        if (!m_scratchLine) return kStatusNotAcceptable;
    }
    for (uint32_t i = 0; i < request.lineCount; ++i) {
        uint8_t status = CountRead(g_pel.GetImage(1, m_scratchLine), 1);
        if (status != 0) return status;
        memcpy(request.buffer + size_t(i) * stride, m_scratchLine, stride);
    }
    return 0;
}

uint8_t CPelScanner::StopScan() {
    // Tables count for one scan: without a new SetGammaTable, the next setup passes a null
    // pointer. Clearing m_deviceOpen lets Reopen call the library again.
    m_toneTablesLoaded = 0;
    m_deviceOpen = 0;
    // Ending a scan that still runs must succeed; with none running the library answers 1.
    uint8_t abort = g_pel.AbortScan ? g_pel.AbortScan() : kStatusNotAcceptable;
    if (!m_scanRunning) abort = 0;
    m_scanRunning = false;
    const uint8_t close = g_pel.CloseDevice ? g_pel.CloseDevice() : kStatusNotAcceptable;
    // The device is closed even if the abort failed, and a close error takes precedence over an
    // abort error.
    return close != 0 ? close : abort;
}

bool CPelScanner::SetGammaTable(const CGammaRequest& request) {
    if (!m_toneTables || !request.table || request.channel > 2 || request.bytes > kToneEntries * 2) return false;
    m_toneTablesLoaded = 1;
    // Channel 2 starts at entry 131072. A short table replaces only its own bytes, and one
    // accepted channel is enough for SetParameters to hand over the whole block.
    memcpy(m_toneTables + size_t(request.channel) * kToneEntries, request.table, request.bytes);
    return true;
}

uint8_t CPelScanner::GetButtonState(uint16_t* bits) {
    if (!g_pel.GetButtonState) return kStatusNotAcceptable;
    return g_pel.GetButtonState(bits);
}

uint8_t CPelScanner::HomeCarriage() {
    if (!g_pel.HomeCarriage) return kStatusNotAcceptable;
    return g_pel.HomeCarriage();
}
