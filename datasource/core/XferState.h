// Module-wide state of the transfers: the image the host is told about, the rotation and mirror
// of the frame, the eight scan-parameter records and the assistor's image. Host thread only.
#pragma once
#include <stdint.h>

#include "ScanParam.h"

class CScanImage;

// g_ImageWidth (ScanState.h) is the width; the height and the rest live here.
extern int g_ImageHeight;
extern int g_InfoAnswered;        // 1 once DAT_IMAGEINFO answered for the current image; cleared
                                  // when the host ends or leaves that image
extern int g_MemoryXferEnded;     // 1 after MSG_ENDXFER cut a memory transfer short with nothing
                                  // pending: DAT_IMAGEMEMXFER is refused until the next MSG_XFERREADY
extern uint8_t g_RotationCode;    // quarter turns clockwise, 0..3
extern uint8_t g_MirrorCode;      // 0 none, 1 left-right, 2 top-bottom, 3 both

// The eight per-frame scan-parameter records and the assistor's own record.
extern CScanParam g_ScanParams[8];
extern CScanParam g_AssistorParam;
// Frame f clamped to 0..7.
CScanParam& ScanParamAt(int f);

// The assistor's first image: the whole frame of a native or file transfer.
CScanImage& TransferImage();

// 1 while a prepared scan waits between the host's calls (a transfer returned, MSG_ENDXFER or the
// next strip is due): the busy flag then refuses nothing. 0 inside every scanning call.
extern int g_ScanBetweenCalls;

// Marks a scanning call: inside it the busy flag refuses state changes; after it the scan waits.
struct ScanCallScope {
    ScanCallScope() { g_ScanBetweenCalls = 0; }
    ~ScanCallScope() { g_ScanBetweenCalls = 1; }
};

// The frame a transfer serves: frame counter - 1, not below 0.
int ServedFrame();

// Ends a memory transfer that the host leaves before its last strip: its colour-management run and
// strip state go. True when one was open (MemoryTransfer.cpp).
bool EndMemoryTransfer();
