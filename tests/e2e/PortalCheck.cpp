// Drives the desktop portal's screen sharing the way the program does, for the tests of a
// user's refusal and of asking again: it asks, reports the answer, asks once more and
// reports that, then the first frame. Each report is one line on standard output.
//
// usage: portal_check [--save FILE] [TOKEN]   (run as the user whose session bus the portal is
// on); --save writes the first frame as a PNG picture, to look at.
#include "base/Log.h"
#include "platform/png/PngCodec.h"
#include "platform/wayland/PortalScreenCast.h"
#include "platform/wayland/StreamCapture.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

using tabrovo::ScreenAccessState;

// Waits up to a minute for the portal to answer; the state it answered with.
ScreenAccessState Answer(const tabrovo::PortalScreenCast& portal) {
    for (int i = 0; i < 600 && portal.AccessState() == ScreenAccessState::Asking; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return portal.AccessState();
}

} // namespace

int main(int argc, char** argv) {
    std::string save;
    std::string token;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc) {
            save = argv[++i];
        } else {
            token = argv[i];
        }
    }
    auto portal = tabrovo::PortalScreenCast::Open(token, [](const std::string& kept) {
        std::printf("token %s\n", kept.c_str());
        std::fflush(stdout);
    });
    if (!portal) {
        std::puts("no portal");
        return 1;
    }
    portal->Ask();
    for (int round = 0; round < 2; ++round) {
        const ScreenAccessState state = Answer(*portal);
        std::printf("state %s\n", StateName(state));
        std::fflush(stdout);
        if (state == ScreenAccessState::Granted) {
            for (int i = 0; i < 100 && portal->FrameCount() == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            std::printf("frames %s\n", portal->FrameCount() > 0 ? "arrive" : "none");
            if (!save.empty()) {
                tabrovo::StreamCapture capture(*portal);
                tabrovo::Bitmap screen;
                const bool saved = capture.CaptureInto({0, 0, 4096, 4096}, screen) &&
                                   tabrovo::SavePngFile(screen, save);
                std::printf("saved %s\n", saved ? save.c_str() : "nothing");
            }
            return 0;
        }
        portal->Ask();
    }
    return 0;
}
