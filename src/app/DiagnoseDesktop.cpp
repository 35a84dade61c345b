#include "app/DiagnoseDesktop.h"

#include "ProgramBitmaps.h"
#include "app/DesktopChoice.h"
#include "app/Diagnose.h"
#include "app/OpenDesktop.h"
#include "base/Log.h"
#include "board/KessalyBoard.h"
#include "config/CConfig.h"
#include "platform/ReadOnlyInput.h"
#include "platform/SystemClock.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/wayland/WaylandDesktop.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace tabrovo {
namespace {

// How long the desktop may take to show its first picture: on a portal desktop the user is
// asked first.
constexpr auto kFirstFrameWait = std::chrono::seconds(60);

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

int Fail(const std::string& message) {
    LogError("diagnosis: ", message);
    std::cerr << "tabrovo: " << message << "\n";
    return kDiagnoseNotFound;
}

} // namespace

int RunDiagnoseCommand(const CommandLine& line, const std::string& version,
                       const std::filesystem::path& logPath) {
    const EmbeddedBitmapResources resources(ProgramBitmaps());
    ReportContext context{version, "", IniPath(), logPath};
    if (!line.image.empty()) {
        return DiagnoseScreenshot(line.image, line.output, resources, context, std::cout,
                                  std::cerr);
    }
    SystemClock clock;
    const DesktopKind kind = ChooseDesktop(line.platform, Environment("XDG_SESSION_TYPE"),
                                           Environment("WAYLAND_DISPLAY"), Environment("DISPLAY"));
    StartFailure failure;
    const std::optional<Desktop> desktop = OpenDesktop(kind, context.iniPath, failure);
    if (!desktop) {
        return Fail(failure.what);
    }
    context.backend = desktop->Name();
    // A diagnosis reads and never touches the game, whatever the board's cycle would do.
    ReadOnlyInput input(desktop->Input(), "a diagnosis reads the game and never presses on it");
    if (desktop->X11() != nullptr) {
        LogInfo("diagnosis on X11 display \"", Environment("DISPLAY"), "\"");
        CKessalyBoard board(
            BoardPlatform{desktop->Windows(), desktop->Capture(), input, clock, resources});
        return PrintDiagnosis(board, line.output, context, std::cout, std::cerr);
    }
    WaylandDesktop* wayland = desktop->Wayland();
    LogInfo("diagnosis on Wayland display \"", Environment("WAYLAND_DISPLAY"), "\" through the ",
            wayland->CaptureName());
    if (ScreenAccess* access = wayland->Access()) {
        access->Ask();
    }
    const auto deadline = std::chrono::steady_clock::now() + kFirstFrameWait;
    while (wayland->Source().FrameCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        const ScreenAccess* access = wayland->Access();
        if (access != nullptr && access->AccessState() == ScreenAccessState::Refused) {
            return Fail("the desktop's user did not allow the screen to be shared");
        }
        // Failed also covers a stream that was shared but never showed a picture.
        if (access != nullptr && access->AccessState() == ScreenAccessState::Failed &&
            !access->FailureRemedy().empty()) {
            return Fail(access->FailureStatus() + ": " + access->FailureRemedy());
        }
        if (access != nullptr && access->AccessState() == ScreenAccessState::Failed) {
            return Fail("the desktop's screen sharing failed, or showed no picture (the log "
                        "says which)");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (wayland->Source().FrameCount() == 0) {
        return Fail("the desktop showed no picture of its screen within a minute");
    }
    CKessalyBoard board(
        BoardPlatform{desktop->Windows(), desktop->Capture(), input, clock, resources});
    return PrintDiagnosis(board, line.output, context, std::cout, std::cerr);
}

} // namespace tabrovo
