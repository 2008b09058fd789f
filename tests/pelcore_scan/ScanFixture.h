// Complete scans through the library's exports against the simulated scanner: the simulator's
// control calls, one scan request, and the delivered image with line guards.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PelcoreApi.h"
#include "ScanController.h"
#include "UsbScanSimControl.h"

namespace scantest {

struct Sim {
    HMODULE dll = nullptr;
    PFN_SimLoadScenario load = nullptr;
    PFN_SimSetFault fault = nullptr;
    PFN_SimGetState state = nullptr;
    PFN_SimAdvanceClock advance = nullptr;
    bool Load();
    std::string State();
};
Sim& TheSim();

// One scan request; edges in inches from the glass origin.
struct Request {
    uint8_t mode = 0;     // 0 colour, 1 grey, 2 line art
    uint8_t bits = 0x08;  // 0x01, 0x08 or 0x80
    uint8_t order = 0;    // nonzero exchanges red and blue
    uint8_t planar = 0;
    uint16_t dpi = 100;
    float left = 0.4f, top = 0.4f, right = 7.0f, bottom = 5.0f;
};

struct Image {
    Request request;
    uint32_t pixels = 0, lines = 0;   // as the setup answered
    uint32_t lineBytes = 0;           // delivered bytes per line
    uint32_t delivered = 0;           // lines received
    uint8_t lastCode = 0xFF;          // code of the last Pel_GetImage call
    uint8_t afterEnd = 0xFF;          // code of one more call after the end
    bool guardsIntact = true;         // nothing written past the caller's buffer
    std::vector<uint8_t> data;

    // Sample of a channel at a glass position in millimetres on the 8-bit scale (line art: 0 or 255),
    // the median of a 5 x 5 pixel neighbourhood.
    int At(double xMm, double yMm, int channel = 0) const;
    int Sample(uint32_t x, uint32_t y, int channel) const;
    double PxOf(double xMm) const { return (xMm / 25.4 - request.left) * request.dpi; }
    double LineOf(double yMm) const { return (yMm / 25.4 - request.top) * request.dpi; }
    double MmOfPx(double px) const { return (px / request.dpi + request.left) * 25.4; }
    double MmOfLine(double line) const { return (line / request.dpi + request.top) * 25.4; }
};

uint32_t DeliveredLineBytes(const Request& r, uint32_t pixels);
ScanSetup SetupOf(const Request& r);

class ScanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    // Set up and start; 0 or the first failing code.
    uint8_t Start(const Request& r, Image& image);
    // Reads up to `lines` lines (all when 0) in calls of `perCall` lines.
    void Read(Image& image, uint32_t perCall, uint32_t lines = 0);
    // A whole scan: start and read to the end.
    Image Scan(const Request& r, uint32_t perCall = 1);
    // The carriage at home and no scan streaming in the simulator (after letting its clock run).
    bool CarriageHomeAndIdle();
    ScanController* c = nullptr;
};

}  // namespace scantest
