// The library's one controller object: device handle, scan state, settings, working buffers and
// the ASIC module. Every export works on the global controller (g_controller).
#pragma once
#include <windows.h>
#include <stdint.h>

#include "AsicModule.h"
#include "LineConverter.h"
#include "MessageCenter.h"
#include "PelTypes.h"
#include "ScanBlock.h"
#include "SetupValues.h"
#include "SystemRecord.h"

constexpr uint8_t kModelCount = 12;
constexpr uint8_t kModelNone = 12;
constexpr size_t kModelNameBytes = 16;
constexpr uint32_t kLinePixels = 43008;          // longest line of any line operation
constexpr size_t kImageBufferBytes = 20971520;   // most that one Pel_GetImage call delivers
// The work buffer: the lines of one call and the two neighbour lines of the line filters.
constexpr size_t kMostRawLineBytes = size_t(kMaxPixelsPerLine) * 3 * 2;
constexpr size_t kWorkBufferBytes = kImageBufferBytes + 2 * kMostRawLineBytes;
constexpr size_t kExtraBufferBytes = 4194304;
constexpr size_t kReportTextBytes = 2048;
constexpr int kProfileCacheSlots = 14;

// Settings named by their project-registry value names, at their construction values.
struct PelSettings {
    uint8_t Scan_Quality_Speed = 1;
    uint8_t Scan_Bound_Default = 1;
    uint8_t Scan_Timer_Dynamic = 0;
    uint8_t Scan_Light_TurnOff = 0;
    uint8_t Scan_Motor_ShutOff = 0;
    uint8_t Scan_Slide_ShutOff = 0;
    uint8_t Scan_Motor_Reverse = 0;
    uint8_t Lamp_AutoOff_Quick = 0;
    uint8_t Calibration_Enable = 1;
    uint8_t Calibration_Always = 0;
    uint8_t ASP_Adjust_Disable = 0;
    uint8_t ASP_Finetune_Quick = 1;
    uint8_t Shading_Treat_None = 0;
    uint8_t Shading_Treat_Soft = 0;
    uint8_t Gamma_Correct_None = 0;
    uint8_t Gamma_Correct_Soft = 0;
    uint8_t Gamma_Correct_True = 0;
    uint8_t Check_Hardware_IDs = 1;
    uint8_t Check_Light_Status = 1;
    uint8_t DAC_Adjust_LightOn = 1;
    uint8_t Lock_Detect_Always = 0;
    uint8_t Bound_Check_Always = 0;
    uint8_t Auto_GoHome_Enable = 1;
    uint8_t Safe_GoHome_Enable = 0;
    uint8_t Motor_Curve_Enable = 1;
    uint8_t Motor_Rover_Enable = 1;
    uint8_t Fixed_Lamp_PWMCode = 0;
    uint8_t Fixed_AFE_Clamping = 0;
    uint8_t Fixed_AFE_GainCode = 0;
    uint8_t Hyper_Gain_Disable = 0;
    uint8_t Quick_Move_Disable = 0;
    uint8_t Open_Exposure_Time = 0;
    uint8_t Image_Fuzzy_Smooth = 0;
    uint8_t Image_Mask_Stagger = 0;   // 0 with the built-in ASIC module
    uint8_t Film_Output_Invert = 0;   // 0 with the built-in ASIC module
    uint8_t Recover_Sensor_Gap = 1;
    uint8_t Dummy_Line_Default = 1;
    uint8_t Show_Progress_Time = 0;
    uint8_t XPA_Operation_Mode = 0;   // also the setup's transparency flag
    uint8_t XPA_ScanBound_Zero = 0;
    uint8_t accessoryDetection = 1;   // the opposite of XPA_Detect_Disable

    double Lamp_WarmUp_Delta = 0;
    float Lamp_WarmUp_Level = 0;
    int32_t Lamp_WarmUp_Timer = 0;    // milliseconds
    uint16_t Lamp_AutoOff_Time = 20;  // minutes
    uint8_t Scan_Timing_Speed = 0;
    uint8_t Dummy_Scan_Cycles = 0;
    uint8_t Profile_ScanLines = 0;
    int32_t Mono_Scan_Channel = 1;
    float Gamma_Curve_Index[3] = {1.0f, 1.0f, 1.0f};
    float Target_White_Code[3] = {0, 0, 0};  // code x 256
    float Film_Shutter_Gain[3] = {0, 0, 0};
    uint8_t Lamp_PWM_Code_Setting = 0;
    uint8_t AFE_Gain_Code_Setting[3] = {0, 0, 0};
    float ExposureTime[kResolutionSlotCount] = {};  // ExposureTime_%04i_dpi
    uint16_t Motor_FStep_Resolution = 0;
    uint16_t Slide_FStep_Resolution = 0;
    float Scan_Window_Full_Width = 0;  // millimetres
    float Scan_Window_Full_Lenth = 0;  // millimetres
    uint16_t Scan_Edge_Start_Pixels = 0;
    uint16_t Scan_Edge_Start_FSteps = 0;
    float Template_Scan_Location = 0;
    float ReferMark_EdgeX_Offset = 0;  // millimetres
    float ReferMark_EdgeY_Offset = 0;  // millimetres
    float MotorTest_RunIn_Length = 0;
    int32_t MotorTest_Steper_Phase = 2;
    uint16_t CalibraTest_Resolution = 0;  // also the requested horizontal resolution of the last setup
    int32_t LoopTest_Interval_Time = 0;   // milliseconds
    uint16_t Pause_Scan_Break_Lines = 0;

    uint8_t UseProjectConfiguration = 0;  // read the project registry and the chip maker's key
    uint8_t builtinModule = 1;            // the built-in ASIC module, never a module file
};

// One slot of the dark-profile cache, and the smart slot with a white profile.
struct ProfileCacheSlot {
    char key[20];
    uint8_t sourceKind;
    uint16_t dark[3 * kLinePixels];
};
struct SmartProfileSlot {
    char key[20];
    uint8_t sourceKind;
    uint8_t resolutionIndex;
    uint16_t white[3 * kLinePixels];
};

class ScanController {
public:
    ScanController();
    ~ScanController();
    ScanController(const ScanController&) = delete;
    ScanController& operator=(const ScanController&) = delete;
    // False when a buffer or the module could not be had: the library then refuses to load.
    bool Constructed() const { return constructed_; }

    // ---- Error bookkeeping ----------------------------------------------------------------
    // Records the code as last error (with the diagnostic switch: error box) and returns it.
    uint8_t Fail(uint8_t code);
    // Records a warning as last error (with the diagnostic switch: warning box).
    void Warn(uint8_t code);
    // Records 0 and returns 0.
    uint8_t Succeed();
    // The state check of the exports that need an open device: 0, or Fail(5).
    uint8_t RequireOpen();

    // ---- State (0 or 1) ---------------------------------------------------------------------
    uint8_t opened = 0;
    uint8_t setUp = 0;
    uint8_t scanning = 0;
    uint8_t smartScan = 0;
    uint8_t testMode = 0;        // always 0
    uint8_t moduleOpen = 0;      // AsicModule::Open succeeded and Close is due
    uint32_t recordValid = 0;    // the scanner record was read intact at open
    uint8_t firstStart = 1;      // cleared after the first start's home-sensor checks
    uint8_t diagnosticSwitch = 0;  // boxes, diagnostic files, base folder; off by default
    int32_t lastError = 0;

    // ---- Device and model -------------------------------------------------------------------
    char presetDeviceName[MAX_PATH] = "";
    HANDLE deviceHandle = nullptr;
    uint16_t usbVendorId = 0;
    uint16_t usbProductId = 0;
    uint8_t interfaceKind = 0;       // 0 IEEE1394, 1 USB 1.x, 2 USB 2.0 (from the module)
    uint32_t identityValue = 0;      // AsicIdentity bytes 12..15
    uint8_t modelIndex = kModelNone;
    uint8_t targetModel = kModelNone;
    char modelName[kModelNameBytes] = "";  // the model's code-name text
    uint8_t accessoryIndex = 0;
    uint8_t accessoryType = 0;       // 0..3, reported by the module at open
    uint8_t asicIndex = 0;
    uint8_t afeIndex = 0;
    uint8_t sensorIndex = 0;
    uint8_t fourthValue = 0;         // the part row's fourth value
    uint8_t sensorClass = 0;
    uint32_t xResolutionMask = 0;
    uint32_t yResolutionMask = 0;
    uint8_t propertyValue137 = 137;
    HMODULE moduleLibrary = nullptr;  // a loaded module file (never with the built-in module)
    char workingFolder[MAX_PATH] = "";  // "<drive>:\Pelcore\"
    char testFolder[MAX_PATH] = "";     // working folder + "PelTest\"

    // ---- Scanner record -----------------------------------------------------------------------
    alignas(4) uint8_t systemRecord[512] = {};
    uint32_t* recordChecksum = nullptr;  // -> systemRecord[0]
    uint8_t* recordBody = nullptr;       // -> systemRecord[4]
    SystemRecord& Record() { return *reinterpret_cast<SystemRecord*>(systemRecord); }
    char creationText[20] = "";

    // ---- Buffers (zero-filled at construction) ----------------------------------------------
    char reportText[kReportTextBytes] = "";
    uint8_t* imageBuffer = nullptr;      // kWorkBufferBytes
    uint8_t* imageReadPos = nullptr;
    uint8_t* imageWritePos = nullptr;
    uint8_t* extraBuffer = nullptr;      // kExtraBufferBytes
    uint16_t* averagedLine = nullptr;    // 3 x 43008
    uint16_t* darkProfile = nullptr;     // 3 x 43008
    uint16_t* whiteProfile = nullptr;    // 3 x 43008
    float* gainRows = nullptr;           // 3 x 43008
    float* maxRatioRow = nullptr;        // 43008
    float* minRatioRow = nullptr;        // 43008
    uint16_t* scratchRow = nullptr;      // 43008
    uint16_t* scratchRow2 = nullptr;     // 43008
    uint16_t* darkRows = nullptr;        // shading dark rows delivered with lines: 3 x 43008
    ProfileCacheSlot* profileCache = nullptr;   // kProfileCacheSlots
    SmartProfileSlot* smartProfile = nullptr;
    uint16_t* toneTables = nullptr;      // three ToneTable16, red, green, blue

    // ---- Setup values and scan block ----------------------------------------------------------
    SetupValues setup;
    ScanBlock scanBlock = {};
    DWORD lastSetupTime = 0;
    DWORD intervalStart = 0;     // start of the timed interval; 0 when none runs
    DWORD lastScanEndTime = 0;
    DWORD lastOpenTime = 0;

    // ---- Lamp and auxiliary values -----------------------------------------------------------
    uint8_t idleMode = 1;          // the module was last told to enter idle mode
    uint8_t instantWarmup = 0;     // lamp instant warm-up in force in the module
    uint32_t scanCounter = 0;
    uint16_t scanTimeoutSeconds = 600;
    float warmupProgress = 0;      // percent
    uint8_t scanThreadMethod = 0;  // stored by Pel_SetScanThreadMethod; nothing reads it
    uint8_t shutterGainsInForce = 0;
    uint8_t lumenCode = 255;
    uint8_t lampWasOn = 0, lampStable = 0, lampSteady = 0;
    DWORD lampCheckTime = 0;

    // ---- Analogue front end ------------------------------------------------------------------
    uint8_t clampCodes[3] = {};
    int8_t offsetSign = 0;
    uint16_t offsetCodes[3] = {};
    uint8_t gainCodes[3] = {};
    float gainValues[3] = {};
    float scanGainValues[3] = {};

    // ---- Geometry and positions ---------------------------------------------------------------
    uint16_t glassEdgePixel = 0, glassEdgeLine = 0;
    uint16_t filmEdgePixel = 0, filmEdgeLine = 0;
    uint16_t source8EdgePixel = 0, source8EdgeLine = 0;
    int16_t stripOffset = 0;
    uint16_t filmStripOffset = 0;
    float stripLength = 0;         // inches
    uint16_t lightBoxPosition = 0;
    uint8_t markFound = 0, boxFound = 0;
    int32_t carriagePosition = 0;  // motor full steps from home
    int32_t slidePosition = 0;
    uint32_t motorSelector = 1;
    uint32_t stepMode = 2;
    float speedTable[1024] = {};
    MotionProfile motion = {};

    // ---- Start of scan ------------------------------------------------------------------------
    uint8_t resolutionIndex = 0;
    uint8_t factorIndex = 0;
    uint8_t pixelRatio = 1;
    uint8_t sensorMode = 0;
    uint8_t readoutMode = 0;
    uint8_t fastForward = 0;
    uint16_t accessory8ScanCount = 0;
    uint8_t statusQueryFlag = 0;
    uint16_t getImageCalls = 0;
    DWORD calibrationTime = 0, scanTime = 0, endOfScanTime = 0;

    // ---- Calibration values ---------------------------------------------------------------------
    uint16_t profilePixels = 0;
    uint16_t profileYDpi = 0;
    uint32_t profileLines[2] = {};
    float baseExposure = 0;
    float channelTimesA[3] = {}, channelTimesB[3] = {};
    float scanLinePeriod = 0;
    uint8_t scanDummyLines = 0, profileDummyLines = 0;
    float scanStepRate = 0, profileStepRate = 0;
    float shadingTargets[3] = {};
    float shadingDark[3] = {}, shadingPeak[3] = {}, shadingMean[3] = {};
    float quality[5][3] = {};          // test mode only
    float testWhite[3] = {}, testGreys[24][3] = {};

    // ---- Objects --------------------------------------------------------------------------------
    MessageCenter messages;
    LineConverter lineConverter;
    AsicModule* module = nullptr;
    PelSettings settings;

    // ---- Discovery and project registry -----------------------------------------------------------
    uint8_t DiscoverDevice();                       // 0 found (device open), 1 not found
    BOOL OpenUsbScanDevice(const char* path);       // nonzero: opened and descriptor read
    BOOL CloseDeviceHandle();                       // nonzero on success (also without a handle)
    uint8_t ReadProjectRoot();                      // 0, or 1 when the key is missing (29)
    void WriteProjectDefaults();
    void ReadProjectSettings();
    uint8_t LoadAsicModule();                       // 0, or 1
    void UnloadAsicModule();

    // ---- Auxiliary controls -------------------------------------------------------------------
    void IdleModeOff();                             // SetIdleMode(0) when the flag is set
    void IdleModeOn();                              // SetIdleMode(1) when the flag is clear
    void ReadScanCounter();
    void WriteScanCounter();
    // Reads or read-modify-writes NVRAM bytes; returns the bytes moved (0 past byte 128).
    uint8_t NvramBytes(uint8_t address, uint8_t count, uint8_t* bytes, bool write);
    void BusyWait(DWORD ms);                        // polls the driver table's tick count

    // ---- Open and close ---------------------------------------------------------------------------
    uint8_t RunOpenSequence();
    void ApplyModelGeometry();
    uint8_t ConfigureAsicModule();
    uint8_t CheckAsicIdentity();
    uint8_t LoadScannerRecord();
    uint8_t ReadScannerRecord();
    uint8_t SaveScannerRecord();
    void LoadCachedCalibration();
    void StoreCalibrationRecord();
    uint8_t WaitLampReady();
    uint8_t SubmitScanBlock(uint8_t sampleBits, uint8_t layout);
    uint8_t ReadLines(uint8_t endAfterRead, uint16_t pixels, uint16_t lines, uint8_t* buffer);
    uint8_t CheckDataCache();
    uint8_t CheckCarriageHome();
    uint8_t blockSampleBits = 8;  // sample bits of the last submitted scan block
    uint8_t wantedLayout = 0;     // 0 interleaved pixels, 1 three planes

    // ---- Carriage and motor ---------------------------------------------------------------------
    // Tick and busy wait on the driver table's clock (the simulator's virtual clock in tests).
    DWORD CalTick();
    void CalWait(DWORD ms);
    void CalWaitSince(DWORD start, DWORD ms);  // until ms have passed since the tick start
    int32_t FullTravel();                           // full steps from home to the far end
    float DefaultStepPeriod();                      // positioned-move step period, ms
    uint8_t WaitMotorStop();                        // 0, or 1 (module error or time-out)
    uint8_t MoveTo(int32_t target, float periodMs);  // carriage to an absolute position
    uint8_t ReturnHome(float periodMs);
    uint8_t HomeForScan(bool fast);
    int BuildSpeedTable(int mode, int32_t distance, float topRate, bool accelerate);
    uint8_t MoveSlideTo(int32_t target, float rate, bool accelerate);
    uint8_t HomeWithProfile(uint16_t distance, float rate, bool accelerate, bool wait);
    uint8_t HomeSlideWithProfile(uint16_t distance, float rate, bool accelerate, bool wait);
    uint8_t ReturnCarriage(uint16_t distance, float rate, bool both);
    uint8_t FindHome();
    uint8_t FindSlideHome();
    uint8_t FeedSheet();
    uint8_t EjectSheet();
    // ---- Front-end calibration ------------------------------------------------------------------
    // All return false on success, true on failure.
    bool PrepareAfeForScan();
    bool CalibrateAfe();
    bool DecideOffsetSign();
    bool AdjustClampLevel();
    bool AdjustDarkOffset();
    bool DecideDarkOffset();
    bool AdjustAnalogGain();
    bool DecideAnalogGain();
    bool ProgramAfeCodes();                         // clamp, offsets, gains in this order
    float GainValueFromCode(uint16_t code);
    uint16_t GainCodeFromValue(float gain);
    float ScanBaseExposure();                       // base exposure at the current resolution index
    float BaseExposureAt(int index);                // base exposure of the setup at a resolution index
    float AfeDarkTarget();                          // 256, or the negative-film pedestal
    const float* FirstTargets();                    // first target triple of the source
    uint8_t pedestalEnabled = 1;                    // negative-film pedestal in the dark target
    // ---- Lamp, reference mark and transparency kit ----------------------------------------------
    uint8_t LampOfSource();                         // 1 for a transparency scan, else 0
    uint8_t LumenDefault();
    bool RelightLamp();                             // lamp on, PWM 255, 30 ms, PWM lumen code
    bool SwitchLampOn();
    bool CheckLightPresent(bool wait);
    // 0 usable; 16 when the luminance stays below 80; 1 when a measurement failed.
    uint8_t CheckLampStability();
    double WarmUpLamp(bool fast);                   // final luminance; 1.0 when a measurement failed
    bool WarmUpLampChecked(bool fast, double* luminance);  // true when a measurement failed
    bool AdjustLumenCode();
    bool DecideLumenCode();
    uint8_t FindReferenceMark(bool returnFirst);    // 0, 15 (no light) or 1
    uint8_t FindLightBox(bool returnFirst);
    bool CheckTransparencyKit();
    // ---- Calibration blocks, shading and profiles -----------------------------------------------
    // x start (pixels) and y start (remaining feed, full steps) of the real scan, set by the start.
    uint32_t xStart = 0, yStart = 0;
    uint8_t fastMotion = 0;
    uint8_t scanTimingValid = 0;                    // ComputeScanTiming found an exposure
    uint8_t* whiteSampleArea = nullptr;             // split of the image buffer
    uint8_t* darkSampleArea = nullptr;
    int ActiveStart();                              // fast-timing start for class 0 below the threshold
    uint8_t PrepareScanBlock();
    bool PrepareProfileBlock(bool white, uint32_t lines);
    bool PrepareRefMarkBlock(uint16_t startPixel, uint16_t pixels, uint16_t startLine, uint16_t lines);
    bool PrepareLampSampleBlock(bool repeat, uint8_t colorMode, uint16_t xDpi, uint16_t pixels, uint16_t lines,
                                float exposure, const float times[3]);
    void FillMotionRecords(float rate);
    bool SampleAveragedLines(bool repeat, uint8_t colorMode, uint16_t xDpi, uint16_t pixels, uint16_t lines,
                             float exposure, const float times[3]);
    bool SampleDarkProfile();
    bool SampleWhiteProfile();
    void FilterDarkProfile();
    void SubtractDarkPedestal();
    void ComputeShadingGains();
    void StoreProfileCache();
    bool RestoreProfileCache();
    // ---- Diagnostic files and report ------------------------------------------------------------
    void WriteToneMapFile();
    void WriteRefMarkBitmap(uint32_t width, uint32_t lines, const uint8_t* data);
    void WriteRawProfileBitmap(int kind, uint32_t width, uint32_t lines, const uint8_t* data);
    void WriteCalibratedBitmap(int kind, uint32_t width, uint32_t lines, const uint8_t* data);
    void CollectShadingStatistics();
    void VerifyShading();
    void WriteCalibrationReport();
    int ShowCalibrationReport();
    // ---- Calibration measurements and sequence --------------------------------------------------
    float darkLevels[3] = {};                       // the start of scan's dark measurement
    bool MeasureDarkLevels(bool repeat, float exposure, const float times[3], float out[3]);
    bool MeasureDarkLevelsLampOff(bool repeat, float exposure, const float times[3], float out[3]);
    bool MeasureBrightLevels(bool repeat, float exposure, const float times[3], float out[3]);
    bool MeasureLuminance(bool repeat, float exposure, const float times[3], double* out);
    bool RunCalibration();
    void ComputeScanTiming();
    // ---- Start and end of scan ------------------------------------------------------------------
    uint8_t StartScan();                            // Pel_StartScan after its state check
    uint8_t EndScan();                              // 0 ended, 1 none running or a module step failed
    void ShowTimingReport();
    uint8_t ScanSensorMode(bool withRatio);         // sensor mode of the front-end preparation / scan
    int32_t SourceStartPixel();                     // start pixel of the scan's source
    DWORD totalTime = 0;
    // ---- Image delivery ---------------------------------------------------------------------------
    void BuildPowerTable16(float gamma, uint16_t* table);
    void BuildToneTables();
    void CopyToneTables(const uint16_t* red, const uint16_t* green, const uint16_t* blue);
    void InvertToneTables();
    void ApplySoftShading(uint32_t pixels, uint32_t lines, uint8_t* buffer);
    void ApplyToneTables(uint32_t pixels, uint32_t lines, uint8_t* buffer);
    void RepairSensorGap(uint32_t pixels, uint32_t lines, uint8_t* buffer);
    void SmoothLines(uint32_t pixels, uint32_t lines, const uint8_t* source, uint8_t* destination);
    bool NeighbourhoodMode();                       // lines are smoothed with their two neighbours
    uint8_t GetImage(uint16_t lines, uint8_t* buffer);  // Pel_GetImage after the controller check

private:
    bool constructed_ = false;
};

// The library-wide controller, created at process attach and deleted at detach.
extern ScanController* g_controller;

// Library attach and detach (called from DllMain; tests call them around each case).
bool PelcoreAttach();
void PelcoreDetach();
