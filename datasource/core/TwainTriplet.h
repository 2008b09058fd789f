// One call of DS_Entry as the per-DAT handlers receive it.
#pragma once
#include "twain.h"

struct TwainTriplet {
    pTW_IDENTITY pOrigin;
    TW_UINT32 DG;   // never examined
    TW_UINT16 DAT;  // selects the handler
    TW_UINT16 MSG;
    TW_MEMREF pData;
};
