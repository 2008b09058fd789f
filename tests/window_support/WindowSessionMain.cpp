// window_session.exe [--lang en|zh-CN] [--dpi 50|100|150|200|300] [--out scan.bmp]: a scripted
// preview-and-scan session with the data source's window. It starts the real host (z58scan --ui
// through the stand-in Source Manager, the data source, adapter, library and simulated scanner) in
// a fresh module folder, switches to Advanced mode, chooses colour 24-bit at the resolution, takes
// a preview, draws the frame over the chart's top part with the mouse, presses Scan, copies the
// image the host received to the output file and quits the window. Screenshots of the states go to
// the build's artefacts folder. Exit code 0 when the image came, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "HostSession.h"
#include "MessageBoxWatcher.h"
#include "Screenshot.h"
#include "WindowDriver.h"
#include "WindowSession.h"

using namespace z58win;

namespace {

int Fail(const char* what, HostSession* host = nullptr) {
    std::fprintf(stderr, "window_session: %s\n", what);
    if (host) std::fprintf(stderr, "%s%s", host->Output().c_str(), host->Errors().c_str());
    return 1;
}

int ResolutionItem(int dpi) {
    const int table[] = {50, 100, 150, 200, 300};
    for (int i = 0; i < 5; ++i)
        if (table[i] == dpi) return i;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string language = "en", out = "scan.bmp";
    int dpi = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--lang")) language = argv[i + 1];
        else if (!std::strcmp(argv[i], "--dpi")) dpi = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--out")) out = argv[i + 1];
        else return Fail("usage: window_session.exe [--lang en|zh-CN] [--dpi 50|100|150|200|300] [--out scan.bmp]");
    }
    if ((language != "en" && language != "zh-CN") || ResolutionItem(dpi) < 0)
        return Fail("usage: window_session.exe [--lang en|zh-CN] [--dpi 50|100|150|200|300] [--out scan.bmp]");
    const std::string shortLanguage = language == "en" ? "en" : "zh";

    ModuleFolder folder(language);
    if (!folder.Ready()) return Fail("the module folder could not be laid out");
    HostSession host(folder, {"--xfer", "native", "--frames", "2"});
    HWND main = host.WaitForMainDialog();
    if (!main) return Fail("the window did not open", &host);
    z58test::MessageBoxWatcher boxes(IDOK, 20, host.ProcessId());
    auto shoot = [&](const char* state) {
        MoveMouse(GetDesktopWindow(), 1, 1);
        Settle(main);
        const std::string path = ArtefactPath(std::string("window-session-") + state + "-" + shortLanguage + ".bmp");
        Screenshot::OfWindow(main).Save(path);
        std::printf("screenshot %s: %s\n", state, path.c_str());
    };

    if (!EnsureAdvanced(main)) return Fail("Advanced mode did not come", &host);
    if (!ChooseScanMode(main, 3, ResolutionItem(dpi))) return Fail("the scan choices were not taken", &host);
    std::printf("preview...\n");
    if (!PreviewAndWait(folder, main)) return Fail("the preview did not end", &host);
    HWND view = GetDlgItem(main, ctl::kView);
    Activate(main);
    // The selection's bottom-right corner dragged up: the colour patches, the grey ramp and the
    // registration square.
    DragMouse(view, {265, 363}, {160, 200});
    shoot("preview");
    std::printf("scan...\n");
    ScanButton().Press(main);
    const std::vector<HostFrame> frames = WaitForHostFrames(host, main, 1);
    shoot("scanned");
    if (frames.empty()) return Fail("no image came", &host);
    std::printf("frame 1: %d x %d pixels, %d dpi, %d bits\n", frames[0].width, frames[0].height, frames[0].xDpi,
                frames[0].bits);
    const bool copied = CopyFileA(folder.File("scan.bmp").c_str(), out.c_str(), FALSE) != 0;
    Click(main, ctl::kQuit);
    if (host.WaitForExit() == STILL_ACTIVE) return Fail("the host did not end after Quit", &host);
    for (const z58test::SeenBox& box : boxes.Seen()) std::printf("message box: %s\n", box.text.c_str());
    if (!copied) return Fail(("the image could not be written to " + out).c_str());
    std::printf("image: %s\n", out.c_str());
    return 0;
}
