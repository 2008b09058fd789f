/*
 * Swaps a fake module into the global controller before each test and puts the real one back
 * afterwards. Tests reach both through the fixture's members. A helper also removes whole registry
 * trees.
 */
#include "PelcoreFixture.h"

#include "ModelIdentity.h"
#include "UsbDriverTable.h"

void PelcoreTest::SetUp() {
    ASSERT_TRUE(PelcoreAttach());
    c = g_controller;
    real_ = c->module;
    c->module = &fake;
}

void PelcoreTest::TearDown() {
    if (!c) return;
    c->scanning = 0;
    c->setUp = 0;
    c->opened = 0;
    c->moduleOpen = 0;
    c->deviceHandle = nullptr;
    c->module = real_;
    PelcoreDetach();
    // Reset last, so a table the test installed stays in force while detaching.
    SetUsbDriverTableForTest(nullptr);
}

void PelcoreTest::MakeOpen() {
    c->opened = 1;
    c->modelIndex = kZ58ModelIndex;
    c->usbVendorId = kZ58UsbVendorId;
    c->usbProductId = kZ58UsbProductId;
    c->interfaceKind = 2;
    c->xResolutionMask = kZ58XResolutionMask;
    c->yResolutionMask = kZ58YResolutionMask;
    c->settings.Motor_FStep_Resolution = 1200;
    c->settings.Scan_Window_Full_Width = 218.0f;
    c->settings.Scan_Window_Full_Lenth = 298.0f;
}

void DeleteKeyTree(HKEY root, const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    char name[256];
    for (;;) {
        DWORD size = sizeof name;
        // Index 0 is read each time because deleting a subkey moves the next one into its place.
        if (RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::string sub = std::string(path) + "\\" + name;
        DeleteKeyTree(root, sub.c_str());
    }
    RegCloseKey(key);
    RegDeleteKeyA(root, path);
}
