// A stand-in for UsbScanSim.dll that only answers whether the simulated scanner is attached:
// FAKE_SIM_ATTACHED=1 says yes. For the still-image stand-in's tests.
#include <windows.h>

extern "C" __declspec(dllexport) int SimIsAttached(void) {
    char v[4];
    DWORD n = GetEnvironmentVariableA("FAKE_SIM_ATTACHED", v, sizeof v);
    return n == 1 && v[0] == '1';
}
