// The one brush the dialogs return for their edit boxes and list boxes: RGB(212, 208, 199),
// made on first use and kept until the module is unloaded.
#pragma once
#include <windows.h>

HBRUSH GetDialogBkBrush();
