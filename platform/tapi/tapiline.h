// TAPI 2.x line interface as this project uses it: handles, the records that lineInitializeEx,
// lineGetDevCaps, lineOpen, lineMakeCall and lineGetID exchange, the callback and its messages,
// and the constants of those calls. All records are DWORD-aligned.
#pragma once
#include <windows.h>

#include <cstddef>

// All three handle types are plain DWORDs, so the compiler does not notice when one is passed for
// another. The service does not issue 0, which callers can use for "no handle".
typedef DWORD HLINEAPP;
typedef DWORD HLINE;
typedef DWORD HCALL;

// The meaning of the arguments depends on dwMessage. For LINE_REPLY, dwParam1 is the request id
// and dwParam2 is 0 or a LINEERR_ value. For LINE_CALLSTATE, hDevice is the call, dwParam1 the
// state and dwParam2 its mode. dwInstance is the value given to lineOpen.
typedef void(CALLBACK* LINECALLBACK)(DWORD hDevice, DWORD dwMessage, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                                     DWORD_PTR dwParam2, DWORD_PTR dwParam3);

// API versions.
#define TAPI_VERSION1_4 0x00010004
// The major version is in the high word and the minor in the low word, so versions can be compared
// as plain numbers: 0x00010004 < 0x00020000 < 0x00020002.
#define TAPI_VERSION2_0 0x00020000
#define TAPI_VERSION2_2 0x00020002

// Callback messages.
#define LINE_CALLSTATE 2
#define LINE_CLOSE 3
#define LINE_LINEDEVSTATE 8
// Ends an asynchronous request. It is sent for failures too, so a positive return value from
// lineMakeCall does not yet mean that the call exists.
#define LINE_REPLY 12

// Call states (LINE_CALLSTATE dwParam1).
#define LINECALLSTATE_IDLE 0x00000001
#define LINECALLSTATE_OFFERING 0x00000002
#define LINECALLSTATE_ACCEPTED 0x00000004
#define LINECALLSTATE_DIALTONE 0x00000008
#define LINECALLSTATE_DIALING 0x00000010
#define LINECALLSTATE_RINGBACK 0x00000020
#define LINECALLSTATE_BUSY 0x00000040
#define LINECALLSTATE_SPECIALINFO 0x00000080
// The one state in which lineGetID hands out the port for "comm/datamodem".
#define LINECALLSTATE_CONNECTED 0x00000100
#define LINECALLSTATE_PROCEEDING 0x00000200
#define LINECALLSTATE_ONHOLD 0x00000400
#define LINECALLSTATE_DISCONNECTED 0x00004000
#define LINECALLSTATE_UNKNOWN 0x00008000

// This and the next constant have the same value; which one dwParam2 means follows from the state
// in dwParam1.
#define LINEDISCONNECTMODE_NORMAL 0x00000001
#define LINECONNECTEDMODE_ACTIVE 0x00000001

// Media modes are single bits and may be combined: interactive voice with data modem is 0x14.
#define LINEMEDIAMODE_UNKNOWN 0x00000002
#define LINEMEDIAMODE_INTERACTIVEVOICE 0x00000004
#define LINEMEDIAMODE_AUTOMATEDVOICE 0x00000008
#define LINEMEDIAMODE_DATAMODEM 0x00000010
#define LINEMEDIAMODE_G3FAX 0x00000020

#define LINEBEARERMODE_VOICE 0x00000001
#define LINEBEARERMODE_SPEECH 0x00000002
#define LINEBEARERMODE_DATA 0x00000008
// The only bearer mode lineMakeCall accepts, and it must be given alone.
#define LINEBEARERMODE_PASSTHROUGH 0x00000040

// NONE is a bit, not zero, so a privilege argument of 0 is not the same as NONE.
#define LINECALLPRIVILEGE_NONE 0x00000001
#define LINECALLPRIVILEGE_MONITOR 0x00000002
#define LINECALLPRIVILEGE_OWNER 0x00000004

#define LINECALLSELECT_LINE 0x00000001
// lineGetID answers this selection with LINEERR_INVALCALLSELECT; it takes only a line or a call.
#define LINECALLSELECT_ADDRESS 0x00000002
#define LINECALLSELECT_CALL 0x00000004

#define LINEADDRESSMODE_ADDRESSID 0x00000001

// These three are values to compare, not flags to test: 3 contains the bits of both 1 and 2.
#define LINEINITIALIZEEXOPTION_USEHIDDENWINDOW 0x00000001
#define LINEINITIALIZEEXOPTION_USEEVENT 0x00000002
#define LINEINITIALIZEEXOPTION_USECOMPLETIONPORT 0x00000003

#define STRINGFORMAT_ASCII 0x00000001
#define STRINGFORMAT_UNICODE 0x00000003
#define STRINGFORMAT_BINARY 0x00000004

// Lies outside any device list, so the service answers it with LINEERR_BADDEVICEID.
#define LINEMAPPER 0xFFFFFFFF

// Results: 0 or a positive request id (asynchronous calls) for success, or a LINEERR_ value.
#define LINEERR_BADDEVICEID ((LONG)0x80000002)
// The cast to LONG makes the codes negative, so "result < 0" detects a failure: 0x80000005 becomes
// -2147483643. Without it the constants would be unsigned and that test would never be true for
// them.
#define LINEERR_CALLUNAVAIL ((LONG)0x80000005)
#define LINEERR_INCOMPATIBLEAPIVERSION ((LONG)0x8000000C)
#define LINEERR_INVALAPPHANDLE ((LONG)0x80000014)
#define LINEERR_INVALBEARERMODE ((LONG)0x80000016)
#define LINEERR_INVALCALLHANDLE ((LONG)0x80000018)
#define LINEERR_INVALCALLPARAMS ((LONG)0x80000019)
#define LINEERR_INVALCALLPRIVILEGE ((LONG)0x8000001A)
#define LINEERR_INVALCALLSELECT ((LONG)0x8000001B)
#define LINEERR_INVALCALLSTATE ((LONG)0x8000001C)
#define LINEERR_INVALDEVICECLASS ((LONG)0x80000023)
#define LINEERR_INVALLINEHANDLE ((LONG)0x8000002B)
#define LINEERR_INVALMEDIAMODE ((LONG)0x8000002F)
#define LINEERR_INVALPARAM ((LONG)0x80000032)
#define LINEERR_INVALPOINTER ((LONG)0x80000035)
#define LINEERR_NODEVICE ((LONG)0x80000042)
#define LINEERR_OPERATIONFAILED ((LONG)0x80000048)
#define LINEERR_OPERATIONUNAVAIL ((LONG)0x80000049)
// Reaches the application in dwParam2 of LINE_REPLY when the port cannot be opened, not as the
// return value of lineMakeCall.
#define LINEERR_RESOURCEUNAVAIL ((LONG)0x8000004B)
#define LINEERR_STRUCTURETOOSMALL ((LONG)0x8000004D)
#define LINEERR_UNINITIALIZED ((LONG)0x80000050)

struct LINEEXTENSIONID {
    DWORD dwExtensionID0, dwExtensionID1, dwExtensionID2, dwExtensionID3;
};
// These records are shared with separately built callers, so size and field order are part of the
// interface. The assertions stop the build when an edit or a packing option changes a size;
// swapped fields of equal size would go unnoticed.
static_assert(sizeof(LINEEXTENSIONID) == 16, "LINEEXTENSIONID layout");

struct LINEDIALPARAMS {
    DWORD dwDialPause, dwDialSpeed, dwDigitDuration, dwWaitForDialtone;
};
static_assert(sizeof(LINEDIALPARAMS) == 16, "LINEDIALPARAMS layout");

struct LINEINITIALIZEEXPARAMS {
    DWORD dwTotalSize, dwNeededSize, dwUsedSize;
    DWORD dwOptions;
    // dwOptions decides which member applies. The hidden-window option uses neither.
    union {
        HANDLE hEvent;
        HANDLE hCompletionPort;
    } Handles;
    DWORD dwCompletionKey;
};
// Holds only with 4-byte handles: 12 + 4 + 4 + 4 = 24. With 8-byte handles the record would grow
// to 32 and the build would stop here.
static_assert(sizeof(LINEINITIALIZEEXPARAMS) == 24, "LINEINITIALIZEEXPARAMS layout");

// Variable-size record: the fixed part, then the strings its offsets point at.
struct LINEDEVCAPS {
    // The caller sets dwTotalSize to its buffer's size. The service answers with the size the full
    // record needs and the size it has filled; needed above total means that strings are missing.
    DWORD dwTotalSize, dwNeededSize, dwUsedSize;
    // Offsets count in bytes from the start of the record. Size and offset of 0 mean that the
    // string is absent.
    DWORD dwProviderInfoSize, dwProviderInfoOffset;
    DWORD dwSwitchInfoSize, dwSwitchInfoOffset;
    DWORD dwPermanentLineID;
    DWORD dwLineNameSize, dwLineNameOffset;
    DWORD dwStringFormat;
    DWORD dwAddressModes;
    DWORD dwNumAddresses;
    DWORD dwBearerModes;
    DWORD dwMaxRate;
    DWORD dwMediaModes;
    DWORD dwGenerateToneModes, dwGenerateToneMaxNumFreq, dwGenerateDigitModes;
    DWORD dwMonitorToneMaxNumFreq, dwMonitorToneMaxNumEntries, dwMonitorDigitModes;
    DWORD dwGatherDigitsMinTimeout, dwGatherDigitsMaxTimeout;
    DWORD dwMedCtlDigitMaxListSize, dwMedCtlMediaMaxListSize, dwMedCtlToneMaxListSize, dwMedCtlCallStateMaxListSize;
    DWORD dwDevCapFlags;
    DWORD dwMaxNumActiveCalls;
    DWORD dwAnswerMode;
    DWORD dwRingModes;
    DWORD dwLineStates;
    DWORD dwUUIAcceptSize, dwUUIAnswerSize, dwUUIMakeCallSize, dwUUIDropSize, dwUUISendUserUserInfoSize, dwUUICallInfoSize;
    LINEDIALPARAMS MinDialParams, MaxDialParams, DefaultDialParams;
    DWORD dwNumTerminals;
    DWORD dwTerminalCapsSize, dwTerminalCapsOffset;
    DWORD dwTerminalTextEntrySize;
    DWORD dwTerminalTextSize, dwTerminalTextOffset;
    DWORD dwDevSpecificSize, dwDevSpecificOffset;
    DWORD dwLineFeatures;  // version 1.4
    // From here on the fields exist only for callers using version 2.0 or later; writing them for
    // a 1.4 caller would go past its record.
    DWORD dwSettableDevStatus;  // version 2.0
    DWORD dwDeviceClassesSize, dwDeviceClassesOffset;
};
static_assert(sizeof(LINEDEVCAPS) == 252, "LINEDEVCAPS layout (version 2.0)");
// 240 bytes: the full 252 less the three DWORDs added by version 2.0. A field inserted above that
// point would shift this size and break 1.4 callers.
constexpr DWORD kLineDevCapsSize1_4 = offsetof(LINEDEVCAPS, dwSettableDevStatus);

// Of this record lineMakeCall reads only dwTotalSize and dwBearerMode; the other fields have no
// effect on the call.
struct LINECALLPARAMS {
    DWORD dwTotalSize;
    DWORD dwBearerMode;
    DWORD dwMinRate, dwMaxRate;
    DWORD dwMediaMode;
    DWORD dwCallParamFlags;
    DWORD dwAddressMode;
    DWORD dwAddressID;
    LINEDIALPARAMS DialParams;
    DWORD dwOrigAddressSize, dwOrigAddressOffset;
    DWORD dwDisplayableAddressSize, dwDisplayableAddressOffset;
    DWORD dwCalledPartySize, dwCalledPartyOffset;
    DWORD dwCommentSize, dwCommentOffset;
    DWORD dwUserUserInfoSize, dwUserUserInfoOffset;
    DWORD dwHighLevelCompSize, dwHighLevelCompOffset;
    DWORD dwLowLevelCompSize, dwLowLevelCompOffset;
    DWORD dwDevSpecificSize, dwDevSpecificOffset;
    DWORD dwPredictiveAutoTransferStates;  // version 2.0
    DWORD dwTargetAddressSize, dwTargetAddressOffset;
    DWORD dwSendingFlowspecSize, dwSendingFlowspecOffset;
    DWORD dwReceivingFlowspecSize, dwReceivingFlowspecOffset;
    DWORD dwDeviceClassSize, dwDeviceClassOffset;
    DWORD dwDeviceConfigSize, dwDeviceConfigOffset;
    DWORD dwCallDataSize, dwCallDataOffset;
    DWORD dwNoAnswerTimeout;
    DWORD dwCallingPartyIDSize, dwCallingPartyIDOffset;
};
static_assert(sizeof(LINECALLPARAMS) == 176, "LINECALLPARAMS layout (version 2.0)");
// 112 bytes, the smallest dwTotalSize lineMakeCall accepts. The version 2.0 fields make up the
// remaining 64 of 176.
constexpr DWORD kLineCallParamsSize1_4 = offsetof(LINECALLPARAMS, dwPredictiveAutoTransferStates);

// lineGetID's answer. For "comm/datamodem" the string is the port's HANDLE (the caller closes
// it) followed by the device's name.
struct VARSTRING {
    DWORD dwTotalSize, dwNeededSize, dwUsedSize;
    DWORD dwStringFormat;
    // For "comm/datamodem" dwStringSize covers handle and name together, so the name starts at
    // dwStringOffset + sizeof(HANDLE).
    DWORD dwStringSize, dwStringOffset;
};
// Also the offset of the data, which follows the header without a gap.
static_assert(sizeof(VARSTRING) == 24, "VARSTRING layout");

extern "C" {
LONG WINAPI lineInitializeExA(HLINEAPP* lphLineApp, HINSTANCE hInstance, LINECALLBACK lpfnCallback,
                              LPCSTR lpszFriendlyAppName, DWORD* lpdwNumDevs, DWORD* lpdwAPIVersion,
                              LINEINITIALIZEEXPARAMS* lpLineInitializeExParams);
LONG WINAPI lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion, DWORD dwAPIHighVersion,
                                    DWORD* lpdwAPIVersion, LINEEXTENSIONID* lpExtensionID);
LONG WINAPI lineGetDevCapsA(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD dwExtVersion,
                            LINEDEVCAPS* lpLineDevCaps);
LONG WINAPI lineOpenA(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion, DWORD dwExtVersion,
                      DWORD_PTR dwCallbackInstance, DWORD dwPrivileges, DWORD dwMediaModes,
                      const LINECALLPARAMS* lpCallParams);
// Like lineDrop, this returns a positive request id once the request is accepted, so success is
// "result > 0" and not "result == 0".
LONG WINAPI lineMakeCallA(HLINE hLine, HCALL* lphCall, LPCSTR lpszDestAddress, DWORD dwCountryCode,
                          const LINECALLPARAMS* lpCallParams);
LONG WINAPI lineGetIDA(HLINE hLine, DWORD dwAddressID, HCALL hCall, DWORD dwSelect, VARSTRING* lpDeviceID,
                       LPCSTR lpszDeviceClass);
// Leads the call to IDLE, which lineDeallocateCall requires. The line can carry a new call only
// after both.
LONG WINAPI lineDrop(HCALL hCall, LPCSTR lpsUserUserInfo, DWORD dwSize);
LONG WINAPI lineDeallocateCall(HCALL hCall);
LONG WINAPI lineClose(HLINE hLine);
LONG WINAPI lineShutdown(HLINEAPP hLineApp);
}
