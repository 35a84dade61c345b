#include "app/DiagnoseDesktop.h"

#include "ProgramBitmaps.h"
#include "app/DesktopChoice.h"
#include "app/Diagnose.h"
#include "base/Log.h"
#include "board/KessalyBoard.h"
#include "config/CConfig.h"
#include "platform/SystemClock.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/wayland/WaylandDesktop.h"
#include "platform/x11/X11Desktop.h"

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

// The desktop's input with every press dropped: a diagnosis reads and never touches the game,
// whatever the board's cycle would do. What the user's own pointer does is still seen.
class ReadOnlyInput final : public InputSystem {
public:
    explicit ReadOnlyInput(InputSystem& input) : input_(input) {}
    void MovePointer(Point) override {}
    void Button(PhysicalButton, Press) override {}
    void KeyEvent(Key, Press) override {}
    std::optional<Point> PointerPosition() const override { return input_.PointerPosition(); }
    bool IsButtonHeld(PhysicalButton button) const override { return input_.IsButtonHeld(button); }
    bool ButtonsSwapped() const override { return input_.ButtonsSwapped(); }
    Size ScreenSize() const override { return input_.ScreenSize(); }
    bool IsControlHeld() const override { return input_.IsControlHeld(); }
    bool CanSendInput() const override { return false; }
    bool SeesUserButtons() const override { return input_.SeesUserButtons(); }

private:
    InputSystem& input_;
};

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
    if (kind == DesktopKind::X11) {
        const auto x11 = X11Desktop::Open();
        if (!x11) {
            return Fail("no X11 display to read (is DISPLAY set?)");
        }
        context.backend = "X11, window manager \"" + x11->WindowManagerName() + "\"";
        LogInfo("diagnosis on X11 display \"", Environment("DISPLAY"), "\"");
        ReadOnlyInput input(*x11);
        CKessalyBoard board(BoardPlatform{*x11, *x11, input, clock, resources});
        return PrintDiagnosis(board, line.output, context, std::cout, std::cerr);
    }
    WaylandDesktop::Options options;
    options.restoreToken = CConfig(context.iniPath).GetString("Screen", "RestoreToken", "");
    options.keepToken = [iniPath = context.iniPath](const std::string& token) {
        CConfig(iniPath).WriteString("Screen", "RestoreToken", token);
    };
    const auto wayland = WaylandDesktop::Open(std::move(options));
    if (!wayland) {
        return Fail("this Wayland desktop shows its screen to no program (see the log)");
    }
    context.backend = "Wayland, screen through the " + wayland->CaptureName();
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
        if (access != nullptr && access->AccessState() == ScreenAccessState::Failed) {
            return Fail("the desktop's screen sharing failed, or showed no picture (the log "
                        "says which)");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (wayland->Source().FrameCount() == 0) {
        return Fail("the desktop showed no picture of its screen within a minute");
    }
    ReadOnlyInput input(wayland->Input());
    CKessalyBoard board(
        BoardPlatform{wayland->Windows(), wayland->Capture(), input, clock, resources});
    return PrintDiagnosis(board, line.output, context, std::cout, std::cerr);
}

} // namespace tabrovo
