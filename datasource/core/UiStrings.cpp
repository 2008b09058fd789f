#include "UiStrings.h"

#include "ModulePath.h"

CString LoadUiString(UINT id) {
    CString text;
    char buffer[512] = {};
    if (LoadStringA(DsModuleHandle(), id, buffer, sizeof buffer) > 0) text = buffer;
    return text;
}

int BrandMessageBox(UINT textId, UINT type) {
    // Wide texts, so that the Chinese build shows its strings whatever the code page.
    wchar_t caption[128] = {};
    wchar_t text[512] = {};
    LoadStringW(DsModuleHandle(), IDS_BRAND, caption, 128);
    LoadStringW(DsModuleHandle(), textId, text, 512);
    return MessageBoxW(nullptr, text, caption, type);
}
