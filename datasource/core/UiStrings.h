// Texts of the module's string table.
#pragma once
#include <afxwin.h>

#include "../ui/ResourceIds.h"

// The entry from the data source module's string table (empty when missing).
CString LoadUiString(UINT id);
// A system message box without owner, captioned with the brand name (string 9).
int BrandMessageBox(UINT textId, UINT type);
