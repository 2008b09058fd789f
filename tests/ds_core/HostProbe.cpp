// Opens an assistor of the core in this process (whose program file name the test chooses by
// copying it) and prints what the open recognised. Argument: the host identity's product name.
#include <cstdio>
#include <cstring>

#include "CoreGlobals.h"
#include "DsAssistor.h"

int main(int argc, char** argv) {
    auto* assistor = static_cast<CDsAssistor*>(RUNTIME_CLASS(CDsAssistor)->CreateObject());
    if (!assistor) return 2;
    TW_IDENTITY app{}, source{};
    app.Id = 1;
    app.ProtocolMajor = 1;
    app.ProtocolMinor = 8;
    if (argc > 1) std::strncpy(app.ProductName, argv[1], sizeof app.ProductName - 1);
    source.Id = 3;
    TwainTriplet open{&app, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source};
    TW_UINT16 rc = assistor->OpenDS(&open);
    std::printf("rc=%u eight=%d rewind=%d version4=%d program=[%s] product=[%s]\n", rc, g_EightBitHost,
                g_FrameRewind, g_Version4, g_HostProgramName, g_HostProductName);
    delete assistor;
    return 0;
}
