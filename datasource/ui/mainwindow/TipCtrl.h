// The tooltip control that the main dialog and the pages own for their ordinary controls; it
// uses the framework's tooltip operations unchanged.
#pragma once
#include <afxcmn.h>

class CTipCtrl : public CToolTipCtrl {};
