// The control handlers: identity, user interface, transfer group, capability routing, status,
// pending transfers and image layout.
#include <initializer_list>
#include <utility>

#include "CoreGlobals.h"
#include "DsAssistor.h"
#include "TripletHandlers.h"
#include "XferState.h"

namespace {

// While a scan is prepared or read, nothing may change the state under the running call.
bool ScanRunning() { return g_ScanBusy != 0 && !g_ScanBetweenCalls; }

bool InStates(TW_UINT16 state, std::initializer_list<TW_UINT16> states) {
    for (TW_UINT16 s : states)
        if (s == state) return true;
    return false;
}

// Whole plus the fraction in 65536ths: Whole 8 and Frac 32768 give 8.5.
float Fix32ToFloat(const TW_FIX32& value) { return static_cast<float>(value.Whole) + value.Frac / 65536.0f; }

float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// Size of the scan area in inches, the limits for a host's layout.
constexpr float kGlassWidth = 8.5f;
constexpr float kGlassHeight = 11.69f;

}  // namespace

TW_UINT16 CIdentityHandler::Execute(TwainTriplet* t) {
    CDsAssistor* a = Assistor();
    switch (t->MSG) {
    case MSG_GET:
        if (!t->pData) return Fail(TWCC_BADVALUE);
        return a->GetIdentity(static_cast<TW_IDENTITY*>(t->pData));
    case MSG_OPENDS: {
        // Opening is allowed only from state 3, so a second open without a close is refused before
        // OpenDS runs.
        if (a->GetState() != kState3 || ScanRunning()) return Fail(TWCC_SEQERROR);
        if (!t->pOrigin || !t->pData) return Fail(TWCC_BADVALUE);
        TW_UINT16 result = a->OpenDS(t);
        if (result != TWRC_SUCCESS) return result;  // a refused open leaves the source closed
        // Reached only after OpenDS succeeded. InitCaps then fills the capability table; until
        // that has happened no capability finds its record.
        a->SetState(kState4);
        a->InitCaps();
        return result;
    }
    case MSG_CLOSEDS:
        if (!InStates(a->GetState(), {kState4, kState5, kState6, kState7}) || ScanRunning())
            return Fail(TWCC_SEQERROR);
        return a->CloseDS();
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 CUserInterfaceHandler::Execute(TwainTriplet* t) {
    CDsAssistor* a = Assistor();
    switch (t->MSG) {
    case MSG_ENABLEDS:
        if (ScanRunning()) return Fail(TWCC_SEQERROR);
        if (!t->pData) return Fail(TWCC_BADVALUE);
        return a->EnableDS(static_cast<TW_USERINTERFACE*>(t->pData));
    case MSG_DISABLEDS:
        if (ScanRunning()) return Fail(TWCC_SEQERROR);
        return a->DisableDS();
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 CXferGroupHandler::Execute(TwainTriplet* t) {
    if (!InStates(Assistor()->GetState(), {kState4, kState5, kState6})) return Fail(TWCC_SEQERROR);
    switch (t->MSG) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT:
    case MSG_RESET:
        // All four messages give the same answer, since image data is the one group reported. A
        // set is accepted below without storing anything, so it does not alter this answer.
        if (!t->pData) return Fail(TWCC_BADVALUE);
        *static_cast<TW_UINT32*>(t->pData) = DG_IMAGE;
        return TWRC_SUCCESS;
    case MSG_SET:
        return TWRC_SUCCESS;
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 CCapabilityHandler::Execute(TwainTriplet* t) {
    CDsAssistor* a = Assistor();
    if (!t->pData) return Fail(TWCC_BADVALUE);
    // The code is stored on success too, so a successful negotiation clears what an earlier
    // failure left behind.
    TW_UINT16 cc = TWCC_SUCCESS;
    TW_UINT16 result = a->NegotiateCap(t, &cc);
    a->SetConditionCode(cc);
    return result;
}

TW_UINT16 CStatusHandler::Execute(TwainTriplet* t) {
    CDsAssistor* a = Assistor();
    if (t->MSG != MSG_GET) return Fail(TWCC_BADPROTOCOL);
    // Without a record to write to, the code stays for the next call.
    if (!t->pData) return TWRC_FAILURE;
    auto* status = static_cast<TW_STATUS*>(t->pData);
    // Reading the condition code uses it up: the host gets it once, and a second MSG_GET reports
    // TWCC_SUCCESS. The copy has to come before the reset.
    status->ConditionCode = a->GetConditionCode();
    status->Reserved = 0;
    a->SetConditionCode(TWCC_SUCCESS);
    return TWRC_SUCCESS;
}

CPendingXfersHandler::CPendingXfersHandler() : CTripletHandler(DAT_PENDINGXFERS) { g_PendingRearm = 1; }

TW_UINT16 CPendingXfersHandler::Execute(TwainTriplet* t) {
    CDsAssistor* a = Assistor();
    // Takes over the job's page count once and then clears the flag, so later calls count down
    // instead of starting again at the full number. Runs before the message is looked at, so any
    // message on this triplet can trigger it.
    if (g_JobCount != 0 && g_PendingRearm) {
        g_PendingCount = g_JobCount;
        g_PendingRearm = 0;
    }
    if (g_JobCount == 0) g_PendingCount = 0;

    auto* pending = static_cast<TW_PENDINGXFERS*>(t->pData);
    const TW_UINT16 state = a->GetState();
    switch (t->MSG) {
    case MSG_GET: {
        const bool feeder = a->IsFeederEnabled();
        if (InStates(state, {kState4, kState5, kState6})) {
            if (!pending) return Fail(TWCC_BADVALUE);
            // With the feeder the answer says only whether pages remain, not how many: 5 pending
            // pages give 1. Without it one image is pending here, while state 7 below answers 0.
            pending->Count = feeder ? (g_PendingCount != 0 ? 1 : 0) : 1;
        } else if (state == kState7) {
            if (!pending) return Fail(TWCC_BADVALUE);
            pending->Count = feeder ? (g_PendingCount != 0 ? 1 : 0) : 0;
        } else {
            return Fail(TWCC_SEQERROR);
        }
        return TWRC_SUCCESS;
    }
    case MSG_RESET:
        if (!InStates(state, {kState6, kState7}) || ScanRunning()) {
            g_EndOfScanDone = 0;
            return Fail(TWCC_SEQERROR);
        }
        if (!pending) return Fail(TWCC_BADVALUE);
        a->LeaveImage();
        // ScanDone is skipped when g_StatusShown is set; the flag is then cleared, so it counts
        // for one reset only.
        if (!g_StatusShown) a->ScanDone();
        g_StatusShown = 0;
        g_EndOfScanDone = 1;
        // Drops all pages still pending and goes back to state 5, from state 6 as well as from 7,
        // so the count reported to the host is 0.
        g_PendingCount = 0;
        a->SetState(kState5);
        pending->Count = 0;
        return TWRC_SUCCESS;
    case MSG_ENDXFER:
        if (ScanRunning()) return Fail(TWCC_SEQERROR);
        if (!pending) return Fail(TWCC_BADVALUE);
        {
            const bool cutShort = a->LeaveImage();
            a->EndScanOnce();
            // Stops at zero, so an extra MSG_ENDXFER does not take the count below it.
            if (g_PendingCount > 0) --g_PendingCount;
            // Has to follow the countdown: with 1 page pending the count is now 0 and the flag is
            // set, while with 2 pages 1 remains and it is not.
            if (cutShort && g_PendingCount == 0) g_MemoryXferEnded = 1;
        }
        pending->Count = static_cast<TW_UINT16>(g_PendingCount);
        // Only state 7 steps back to 6; in another state the message still counts down but leaves
        // the state alone.
        if (a->GetState() == kState7) a->SetState(kState6);
        if (!g_KeepOpen) a->PostCloseRequest();
        return TWRC_SUCCESS;
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 CImageLayoutHandler::Execute(TwainTriplet* t) {
    auto* layout = static_cast<TW_IMAGELAYOUT*>(t->pData);
    switch (t->MSG) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT: {
        if (!layout) return Fail(TWCC_BADVALUE);
        const TW_FIX32 edge = {22, 33};
        layout->Frame.Left = layout->Frame.Top = layout->Frame.Right = layout->Frame.Bottom = edge;
        layout->DocumentNumber = 4;
        layout->PageNumber = 88;
        layout->FrameNumber = 1;
        return TWRC_SUCCESS;
    }
    case MSG_SET: {
        if (!layout) return Fail(TWCC_BADVALUE);
        // The area is kept on the glass with its edges in order, so later 1/1200-inch fields hold it.
        float left = Clamp(Fix32ToFloat(layout->Frame.Left), 0.0f, kGlassWidth);
        float right = Clamp(Fix32ToFloat(layout->Frame.Right), 0.0f, kGlassWidth);
        float top = Clamp(Fix32ToFloat(layout->Frame.Top), 0.0f, kGlassHeight);
        float bottom = Clamp(Fix32ToFloat(layout->Frame.Bottom), 0.0f, kGlassHeight);
        // Swapped after clamping, so edges given in reverse still make an area: left 9 and right 3
        // become 8.5 and 3, then 3 and 8.5. An area wholly off the glass collapses, as left 9 and
        // right 10 both become 8.5, and is refused below.
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
        // Nothing left of it (no width or height, or wholly off the glass): no area to scan.
        if (left == right || top == bottom) return Fail(TWCC_BADVALUE);
        // The argument order is top, left, right, bottom, as the storage keeps it, and not the
        // left, top order of the TWAIN frame. The area becomes the current ICAP_FRAMES value.
        Assistor()->SetCurrentFrame(top, left, right, bottom);
        return TWRC_SUCCESS;
    }
    case MSG_RESET:
        return TWRC_SUCCESS;
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}
