// A controller with its ASIC module replaced by FakeAsic and the served model's geometry, as the
// open leaves it, and the steps of a start of scan up to the calibration.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "FakeAsic.h"
#include "ModelIdentity.h"
#include "ScanController.h"

class ControllerTest : public ::testing::Test {
protected:
    ScanController* c = nullptr;
    FakeAsic* fake = nullptr;
    AsicModule* builtin = nullptr;

    void SetUp() override {
        c = new ScanController;
        ASSERT_TRUE(c->Constructed());
        builtin = c->module;
        fake = new FakeAsic;
        c->module = fake;
        c->modelIndex = kZ58ModelIndex;
        std::strcpy(c->modelName, "Yarrick");
        c->afeIndex = 6;
        c->sensorClass = 0;
        c->interfaceKind = 2;
        c->settings.Motor_FStep_Resolution = 1200;
        c->settings.Scan_Window_Full_Width = 218.0f;
        c->settings.Scan_Window_Full_Lenth = 298.0f;
        c->ApplyModelGeometry();
        std::memset(c->systemRecord, 0xFF, sizeof c->systemRecord);
        c->Record().storedMask[0] = c->Record().storedMask[1] = c->Record().storedMask[2] = 0;
        std::strcpy(c->creationText, "[12/18/26-23:00:00]");
        SetUpScan(300, 300, 0);
    }
    void TearDown() override {
        c->module = builtin;
        delete fake;
        delete c;
    }

    // A colour 8-bit scan of one inch at the glass origin.
    void SetUpScan(uint16_t xdpi, uint16_t ydpi, uint8_t mode) {
        SetupValues& s = c->setup;
        s = SetupValues{};
        s.mode = mode;
        s.colorFlag = mode == 0;
        s.bitCode = 0x08;
        s.xResolution = s.requestedXResolution = xdpi;
        s.yResolution = ydpi;
        s.pixelsPerLine = xdpi;
        s.linesToScan = s.linesToReport = ydpi;
        s.bytesPerLine = double(xdpi) * (mode == 0 ? 3 : 1);
        s.deliveredBytesPerLine = uint32_t(s.bytesPerLine);
        c->xStart = c->glassEdgePixel;
        c->yStart = c->glassEdgeLine;
    }

    // The start of scan's steps up to the calibration, as the library runs them.
    bool StartUpToCalibration(uint8_t scanResolutionIndex = 5, uint8_t ratio = 4) {
        c->pixelRatio = 4;
        c->resolutionIndex = 5;  // base timing: 300 dpi
        c->carriagePosition = 0;
        c->SwitchLampOn();
        if (c->PrepareAfeForScan()) return false;
        c->resolutionIndex = scanResolutionIndex;
        if (c->FindReferenceMark(false)) return false;
        if (c->HomeWithProfile(0, 800, false, true)) return false;
        if (c->MoveTo(c->stripOffset, c->DefaultStepPeriod())) return false;
        if (c->CheckLampStability()) return false;
        c->pixelRatio = ratio;
        const float none[3] = {0, 0, 0};
        if (c->MeasureDarkLevels(false, c->ScanBaseExposure(), none, c->darkLevels)) return false;
        return !c->RunCalibration();
    }

    // Index of the first log entry with this name at or after `from` (log size when none).
    size_t Find(const char* name, size_t from = 0) const {
        for (size_t i = from; i < fake->log.size(); ++i)
            if (fake->log[i] == name) return i;
        return fake->log.size();
    }
};
