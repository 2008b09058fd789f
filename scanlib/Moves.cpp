// Carriage and slide-motor moves: positioned moves, returns home, acceleration profiles and the
// sheet-feeder moves. Every wait is bounded.
#include <windows.h>

#include "CalibrationTables.h"
#include "ModelTables.h"
#include "MotorMath.h"
#include "PelcoreApi.h"
#include "ScanController.h"
#include "UsbDriverTable.h"

namespace {
constexpr DWORD kSettleMs = 50;

// Uses the driver table's clock if it has one and the system's otherwise, so all waits and
// time-outs follow the same source.
DWORD TickOf(const UsbDriverTable* t) { return (t && t->GetTickCount) ? t->GetTickCount() : GetTickCount(); }
}  // namespace

DWORD ScanController::CalTick() { return TickOf(GetUsbDriverTable()); }

void ScanController::CalWait(DWORD ms) { CalWaitSince(CalTick(), ms); }

void ScanController::CalWaitSince(DWORD start, DWORD ms) {
    // The table is looked up once for the wait (each look-up reads the environment).
    const UsbDriverTable* t = GetUsbDriverTable();
    // Spins without yielding. The unsigned difference survives a wrap of the counter: from
    // 0xFFFFFFF0 to 0x00000010 it is 32. A start that already lies far enough back returns at
    // once.
    while (TickOf(t) - start < ms) {
    }
}

// A zero length or resolution in the settings means the model's own value.
int32_t ScanController::FullTravel() {
    const ModelDefaults& m = ModelRowOf(modelIndex);
    const float length = settings.Scan_Window_Full_Lenth != 0 ? settings.Scan_Window_Full_Lenth : m.fullLengthMm;
    const uint16_t res = settings.Motor_FStep_Resolution ? settings.Motor_FStep_Resolution : m.motorResolution;
    return motor::FullTravelSteps(res, length, m.edgeYMm);
}

float ScanController::DefaultStepPeriod() { return caltab::CalibrationRowOf(modelIndex).positionedStepPeriodMs; }

// Waits for the motor named by motorSelector, so that field must be set first. The limit is
// derived from the full travel at the base rate; past it the motor is disabled and 1 is returned.
uint8_t ScanController::WaitMotorStop() {
    const DWORD timeout = motor::MotorStopTimeoutMs(FullTravel(), motor::ServedMotorRow().baseRate);
    const DWORD start = CalTick();
    while (module->IsMotorBusy(uint8_t(motorSelector))) {
        if (module->GetLastCode()) return 1;
        if (CalTick() - start > timeout) {
            module->EnableMotor(uint8_t(motorSelector), 0);
            return 1;
        }
    }
    // A failed status read can also end the loop by looking like an idle motor, so the last code
    // decides whether the stop was real.
    if (module->GetLastCode()) return 1;
    CalWait(5);
    return 0;
}

// Moves by the difference to carriagePosition, so the result is only as good as that field. It is
// updated after the motor has stopped and the motion mode is restored; a failed move leaves the
// old value.
uint8_t ScanController::MoveTo(int32_t target, float periodMs) {
    int32_t delta = target - carriagePosition;
    if (delta == 0) return 0;
    // A move of a single step is stretched to two in the same direction.
    if (delta > -2 && delta < 2) delta = delta < 0 ? -2 : 2;
    // Only moves of up to 600 steps replace a zero period with the default; longer ones pass the
    // zero on to the module.
    if ((delta <= 600 && delta >= -600) && periodMs == 0) periodMs = DefaultStepPeriod();
    const uint8_t sel = uint8_t(motorSelector);
    if (!module->SetMotionMode(sel, 0) || !module->EnableMotor(sel, 1) || module->GetLastCode()) return 1;
    if (!module->MoveSteps(periodMs, delta)) return 1;
    // Bounded like WaitMotorStop: a stuck motor is stopped and the move fails.
    if (WaitMotorStop()) return 1;
    CalWait(kSettleMs);
    if (!module->SetMotionMode(sel, 1)) return 1;
    carriagePosition = target;
    return 0;
}

uint8_t ScanController::ReturnHome(float periodMs) {
    // For 15000 steps at 0.5 ms the limit is 7500 + 5000 = 12500 ms. A zero period leaves just the
    // 5 seconds.
    const DWORD timeout = DWORD(FullTravel() * periodMs + 5000);
    CalWait(kSettleMs);
    carriagePosition = 0;
    const uint8_t sel = uint8_t(motorSelector);
    if (!module->SetMotionMode(sel, 1)) return 1;
    // If the motor is already running no new move is started, and the method just waits for that
    // motion to end.
    if (!module->IsMotorBusy(sel)) {
        if (module->GetLastCode()) return 1;
        const uint8_t home = module->IsAtHome(sel);
        if (module->GetLastCode()) return 1;
        if (home) return 0;
        if (!module->MoveAtSpeed(periodMs)) return 1;
    }
    const DWORD start = CalTick();
    while (module->IsMotorBusy(sel)) {
        if (module->GetLastCode()) return 1;
        if (CalTick() - start > timeout) {
            module->EnableMotor(sel, 0);
            return 1;
        }
    }
    CalWait(kSettleMs);
    return 0;
}

// Homes twice: after the first return, at either speed, the carriage goes out 4 mm and comes back
// at the default period, so the last approach is the same in both cases.
uint8_t ScanController::HomeForScan(bool fast) {
    if (ReturnHome(fast ? 0.0f : DefaultStepPeriod())) {
        Fail(PEL_ERR_HOME_SENSOR);
        return 1;
    }
    const uint16_t res = settings.Motor_FStep_Resolution;
    if (MoveTo(motor::MmToSteps(res, 4), DefaultStepPeriod())) return 1;
    if (ReturnHome(DefaultStepPeriod())) {
        Fail(PEL_ERR_HOME_SENSOR);
        return 1;
    }
    return 0;
}

int ScanController::BuildSpeedTable(int mode, int32_t distance, float topRate, bool accelerate) {
    motor::SpeedTableResult r = motor::BuildSpeedTable(speedTable, mode, distance, topRate, accelerate,
                                                       motor::ServedMotorRow());
    // A table that is too short only raises a warning, and the move goes on with the entries that
    // were built.
    if (r.tableTooShort) Warn(PEL_WARN_MOTOR_TABLE);
    return r.count;
}

namespace {
void FillProfile(MotionProfile& p, uint32_t selector, uint32_t mode, const float* table, int count, float rate) {
    p.motorSelector = selector;
    p.stepMode = mode;
    p.zero = 0;
    // Only the pointer is kept, so the next BuildSpeedTable call changes the table behind an
    // existing profile.
    p.speedTable = table;
    p.entries = uint16_t(count < 0 ? 0 : count);
    p.topRate = rate;
}
}  // namespace

// Works in motor steps of stepMode per unit of distance. Fewer than 12 steps are skipped without
// touching slidePosition: at step mode 2 a distance of 5 gives 10 and does nothing, while 6 gives
// 12 and moves.
uint8_t ScanController::MoveSlideTo(int32_t target, float rate, bool accelerate) {
    motorSelector = 2;
    const int32_t delta = target - slidePosition;
    const int32_t steps = int32_t(stepMode) * delta;
    if (steps > -12 && steps < 12) return 0;
    const int count = BuildSpeedTable(int(stepMode), delta < 0 ? -delta : delta, rate, accelerate);
    slidePosition = target;
    FillProfile(motion, 2, stepMode, speedTable, count, rate);
    if (WaitMotorStop()) Warn(PEL_WARN_ASIC_CORRUPTED);
    if (!module->SetMotionMode(2, 0) || !module->EnableMotor(2, 1)) return 1;
    module->MoveWithProfile(steps, &motion);
    if (WaitMotorStop()) Warn(PEL_WARN_ASIC_CORRUPTED);
    return module->SetMotionMode(2, 1) ? 0 : 1;
}

// Runs the carriage toward home with a speed profile. A distance of 0 stands for the full travel,
// and shorter ones are raised to at least 12. Without wait, 0 means only that the move has
// started; with wait, the home sensor decides the result.
uint8_t ScanController::HomeWithProfile(uint16_t distance, float rate, bool accelerate, bool wait) {
    motorSelector = 1;
    int32_t d = distance ? distance : FullTravel();
    if (d < 12) d = 12;
    const int count = BuildSpeedTable(int(stepMode), d, rate, accelerate);
    FillProfile(motion, 1, stepMode, speedTable, count, rate);
    carriagePosition = 0;
    if (!module->SetMotionMode(1, 1)) return 1;
    if (WaitMotorStop()) {
        Warn(PEL_WARN_ASIC_CORRUPTED);
        return 1;
    }
    // Read after the wait above, because a motion still under way could yet leave or reach the
    // sensor.
    if (module->IsAtHome(1)) return 0;
    if (!module->EnableMotor(1, 1)) return 1;
    // Negative steps lead home, scaled by the step mode: 100 at step mode 2 gives -200.
    if (!module->MoveWithProfile(-int32_t(stepMode) * d, &motion)) return 1;
    if (!wait) return 0;
    if (WaitMotorStop()) {
        Warn(PEL_WARN_ASIC_CORRUPTED);
        return 1;
    }
    return module->IsAtHome(1) ? 0 : 1;
}

// Counterpart of HomeWithProfile for motor 2. It differs when the earlier motion does not stop in
// time: that gives only a warning here, and the homing goes on.
uint8_t ScanController::HomeSlideWithProfile(uint16_t distance, float rate, bool accelerate, bool wait) {
    motorSelector = 2;
    int32_t d = distance ? distance : FullTravel();
    if (d < 12) d = 12;
    const int count = BuildSpeedTable(int(stepMode), d, rate, accelerate);
    FillProfile(motion, 2, stepMode, speedTable, count, rate);
    slidePosition = 0;
    if (!module->SetMotionMode(2, 1)) return 1;
    if (WaitMotorStop()) Warn(PEL_WARN_ASIC_CORRUPTED);
    if (module->IsAtHome(2)) return 0;
    if (!module->EnableMotor(2, 1)) return 1;
    if (!module->MoveWithProfile(-int32_t(stepMode) * d, &motion)) return 1;
    if (!wait) return 0;
    if (WaitMotorStop()) {
        Warn(PEL_WARN_ASIC_CORRUPTED);
        return 1;
    }
    return module->IsAtHome(2) ? 0 : 1;
}

// Starts the return and does not wait for it, though both positions already read 0; callers that
// need the carriage at rest must wait themselves. The profile uses step mode 2, hence the factor
// of 2 in the step counts below.
uint8_t ScanController::ReturnCarriage(uint16_t distance, float rate, bool both) {
    const int32_t d = distance ? distance : FullTravel();
    const int count = BuildSpeedTable(2, d, rate, true);
    FillProfile(motion, both ? 3 : 1, 2, speedTable, count, rate);
    carriagePosition = 0;
    slidePosition = 0;
    if (both) {
        motorSelector = 2;
        if (WaitMotorStop()) Warn(PEL_WARN_ASIC_CORRUPTED);
    } else {
        motorSelector = 1;
        if (WaitMotorStop()) {
            Warn(PEL_WARN_ASIC_CORRUPTED);
            return 1;
        }
    }
    const uint8_t sel = uint8_t(motorSelector);
    if (!module->SetMotionMode(sel, 1) || !module->EnableMotor(sel, 1)) return 1;
    const uint8_t ok = distance ? module->MoveWithProfileEx(-2 * int32_t(distance), &motion)
                                : module->MoveWithProfile(-2 * FullTravel(), &motion);
    return ok ? 0 : 1;
}

// Homes at three quarters of the return rate, moves 5 mm out and homes again at a rate of 2000.
// Homing mode is on throughout, and the first step that fails ends the sequence.
uint8_t ScanController::FindHome() {
    lastError = PEL_OK;  // a code left by an earlier operation does not fail this homing
    motorSelector = 1;
    const float returnRate = motor::ServedMotorRow().returnRate;
    if (!module->SetHomingMode(uint8_t(motorSelector), 1)) return 1;
    if (HomeWithProfile(0, 0.75f * returnRate, true, true)) {
        Fail(PEL_ERR_HOME_SENSOR);
        return 1;
    }
    if (MoveTo(motor::MmToSteps(settings.Motor_FStep_Resolution, 5), DefaultStepPeriod())) return 1;
    if (HomeWithProfile(0, 2000, true, true)) {
        Fail(PEL_ERR_HOME_SENSOR);
        return 1;
    }
    if (!module->SetHomingMode(uint8_t(motorSelector), 0)) return 1;
    return lastError ? 1 : 0;
}

// Unlike FindHome, this goes on after a failed homing pass; lastError collects the failure and
// decides the result at the end.
uint8_t ScanController::FindSlideHome() {
    lastError = PEL_OK;
    const float returnRate = motor::ServedMotorRow().returnRate;
    motorSelector = 2;
    if (!module->SetHomingMode(2, 1)) return 1;
    if (HomeSlideWithProfile(0, 0.75f * returnRate, true, true)) Fail(PEL_ERR_HOME_SENSOR);
    MoveSlideTo(motor::MmToSteps(settings.Motor_FStep_Resolution, 5), 0.5f * returnRate, true);
    if (HomeSlideWithProfile(0, 2000, true, true)) Fail(PEL_ERR_HOME_SENSOR);
    if (!module->SetHomingMode(2, 0)) return 1;
    return lastError ? 1 : 0;
}

// Feeds 10 mm with whatever profile motion holds from an earlier move, since none is built here.
// After the motor stops, the paper check decides between success and failure.
uint8_t ScanController::FeedSheet() {
    if (!module->EnableMotor(uint8_t(motorSelector), 1)) return 1;
    if (!module->MoveWithProfile(motor::MmToSteps(settings.Motor_FStep_Resolution, 10), &motion)) return 1;
    motorSelector = 1;
    if (WaitMotorStop()) {
        Warn(PEL_WARN_ASIC_CORRUPTED);
        return 1;
    }
    return module->CheckPaperFeed() ? 0 : 1;
}

// Ejecting is the same 10 mm feed, so it too succeeds only if the paper check does.
uint8_t ScanController::EjectSheet() { return FeedSheet(); }

extern "C" {
// Without a controller the exports return 1, the same value as a failed move.
uint8_t PELAPI Pel_HomeCarriage(void) {
    if (!g_controller) return 1;
    return g_controller->FindHome();
}
uint8_t PELAPI Pel_FeedADFPaper(void) {
    if (!g_controller) return 1;
    return g_controller->FeedSheet();
}
uint8_t PELAPI Pel_EjectADFPaper(void) {
    if (!g_controller) return 1;
    return g_controller->EjectSheet();
}
}
