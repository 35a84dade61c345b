#include "app/CKessalyApp.h"

#include "ProgramBitmaps.h"
#include "app/CKessalyDlg.h"
#include "app/CommandLine.h"
#include "app/DesktopChoice.h"
#include "app/DiagnoseDesktop.h"
#include "app/HistoryCommand.h"
#include "app/OpenDesktop.h"
#include "app/QtSoundPlayer.h"
#include "app/StartFailure.h"
#include "base/FileLog.h"
#include "config/CConfig.h"
#include "history/HistoryStore.h"
#include "platform/SystemClock.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/wayland/WaylandDesktop.h"
#include "platform/x11/X11Desktop.h"
#include "ui/CSystemTray.h"
#include "ui/StatusBarTicker.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tabrovo {

namespace {

// An installed program starts from the settings file installed with it (with its room
// list); a missing one is fine, the built-in defaults then hold.
void SeedSettingsFile(const std::string& iniPath) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(iniPath, error)) {
        return;
    }
    const fs::path shipped =
        fs::path(GetProgramDirectory()) / ".." / "share" / "tabrovo" / "Kessaly.ini";
    if (fs::is_regular_file(shipped, error)) {
        fs::copy_file(shipped, iniPath, error);
    }
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

int CKessalyApp::Run(int argc, char** argv) {
    const CommandLine line = ParseCommandLine({argv + std::min(argc, 1), argv + argc});
    if (!line.error.empty()) {
        std::fprintf(stderr, "tabrovo: %s (see 'tabrovo --help')\n", line.error.c_str());
        return 2;
    }
    if (line.help || line.version) {
        std::fputs((line.help ? UsageText() : VersionText(TABROVO_VERSION)).c_str(), stdout);
        return 0;
    }
    const bool verbose = line.verbose;
    FileLog log(DefaultLogPath(), verbose ? LogEcho::StandardError : LogEcho::Off);
    const ScopedLogSink logSink(log);
    if (line.diagnose) {
        return RunDiagnoseCommand(line, TABROVO_VERSION, log.Path());
    }
    if (line.history) {
        return RunHistoryCommand(line);
    }
    // Started from the desktop's menu, a program that only writes its error and ends shows
    // nothing: the failure is also shown in a window wherever a display can show one.
    const auto fail = [&](const StartFailure& failure, const char* qtPlatform) {
        LogError(failure.what);
        if (!verbose) {
            std::fprintf(stderr, "tabrovo: %s\n", failure.what.c_str());
        }
        if (qtPlatform != nullptr) {
            ShowStartFailure(argc, argv, qtPlatform, failure, log.Path());
        }
        return 1;
    };

    const DesktopKind kind = ChooseDesktop(line.platform, Environment("XDG_SESSION_TYPE"),
                                           Environment("WAYLAND_DISPLAY"), Environment("DISPLAY"));
    const std::string iniPath = IniPath();
    SeedSettingsFile(iniPath);

    // The program's own window is a client of the same display server as the windows it
    // reads, whatever Qt would choose by itself.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", kind == DesktopKind::Wayland ? "wayland" : "xcb", 1);
    }
    // The desktop first: without one there is nothing to do, and Qt would only abort.
    StartFailure failure;
    std::optional<Desktop> desktop = OpenDesktop(kind, iniPath, failure);
    if (!desktop) {
        return fail(failure, WaylandDisplayAnswers() ? "wayland" : nullptr);
    }
    if (const X11Desktop* x11 = desktop->X11()) {
        LogInfo("Tabrovo ", TABROVO_VERSION, " starting on X11 display \"", Environment("DISPLAY"),
                "\" with window manager \"", x11->WindowManagerName(), "\"; session \"",
                Environment("XDG_SESSION_TYPE"), "\", desktop \"",
                Environment("XDG_CURRENT_DESKTOP"), "\"");
    } else {
        LogInfo("Tabrovo ", TABROVO_VERSION, " starting on Wayland display \"",
                Environment("WAYLAND_DISPLAY"), "\"; session \"", Environment("XDG_SESSION_TYPE"),
                "\", desktop \"", Environment("XDG_CURRENT_DESKTOP"), "\"");
    }
    // Qt's Wayland platform loads EGL, and with it a graphics driver or a software renderer of
    // some fifty megabytes, at the first window only to learn whether it may draw the window's
    // frame itself. The program draws with the CPU and needs no frame of its own where the
    // compositor draws one: on every desktop but GNOME, whose compositor leaves frames to the
    // programs.
    if (kind == DesktopKind::Wayland &&
        std::getenv("QT_WAYLAND_DISABLE_WINDOWDECORATION") == nullptr &&
        Environment("XDG_CURRENT_DESKTOP").find("GNOME") == std::string::npos) {
        setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 1);
    }
    // Scaled desktops: Qt scales the window by whole factors only (125 and 150 % draw at 1,
    // 200 % at 2), so that the skin's pixel art stays crisp; between them the window grows
    // for the larger text by the dialog's own dpi rule.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    // Qt gets none of the program's arguments: it would take --platform for its own (and end
    // the process for "x11", which names no plugin of its).
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName("Tabrovo");
    if (WaylandDesktop* wayland = desktop->Wayland()) {
        // Wayland tells no program which other window has the keyboard, but tells it when one
        // of its own has it: then the zoom's keys would reach the program, not the game.
        QObject::connect(&application, &QGuiApplication::applicationStateChanged,
                         [wayland](Qt::ApplicationState state) {
                             wayland->SetProgramFocused(state == Qt::ApplicationActive);
                         });
    }
    SystemClock clock;
    const EmbeddedBitmapResources resources(ProgramBitmaps());
    QtSoundPlayer sound;
    // Program-wide: it outlives the window, and its end waits for its worker.
    StatusBarTicker ticker;
    const AppPlatform platform{
        {desktop->Windows(), desktop->Capture(), desktop->Input(), clock, resources},
        sound,
        iniPath,
        {},
        DesktopUrlOpener(),
        &ticker,
        desktop->Access(),
        desktop->Name(),
        TABROVO_VERSION,
        log.Path(),
        DefaultHistoryFolder()};
    {
        // Ends with the window; its auto-player stops a running worker on the way out.
        CKessalyDlg dialog(platform, std::make_unique<CSystemTray>());
        dialog.OnInitDialog();
        dialog.exec();
        // The worker has 3 s to finish its cycle. One that is stuck beyond that is abandoned:
        // the process ends at once rather than wait for it (nothing is saved at the end).
        dialog.GetAutoPlayer().Stop(CounterReset::No);
        if (dialog.GetAutoPlayer().Running()) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
    }
    return 0;
}

} // namespace tabrovo
