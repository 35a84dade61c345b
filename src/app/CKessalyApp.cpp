#include "app/CKessalyApp.h"

#include "ProgramBitmaps.h"
#include "app/CKessalyDlg.h"
#include "app/QtSoundPlayer.h"
#include "base/FileLog.h"
#include "config/CConfig.h"
#include "platform/SystemClock.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/x11/X11Desktop.h"
#include "ui/CSystemTray.h"
#include "ui/StatusBarTicker.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

} // namespace

int CKessalyApp::Run(int argc, char** argv) {
    // --verbose copies the log to the terminal as well.
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true;
        }
    }
    FileLog log(DefaultLogPath(), verbose ? LogEcho::StandardError : LogEcho::Off);
    const ScopedLogSink logSink(log);

    // The program reads and clicks X11 windows, so its own window must be one too, even
    // where the session would give Qt another platform.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    // The desktop first: without one there is nothing to do, and Qt would only abort.
    const auto desktop = X11Desktop::Open();
    if (!desktop) {
        LogError("no X11 display to work on (is DISPLAY set?)");
        if (!verbose) {
            std::fputs("tabrovo: no X11 display to work on (is DISPLAY set?)\n", stderr);
        }
        return 1;
    }
    const auto environment = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    LogInfo("Tabrovo ", TABROVO_VERSION, " starting on X11 display \"", environment("DISPLAY"),
            "\" with window manager \"", desktop->WindowManagerName(), "\"; session \"",
            environment("XDG_SESSION_TYPE"), "\", desktop \"", environment("XDG_CURRENT_DESKTOP"),
            "\"");
    // Scaled desktops: Qt scales the window by whole factors only (125 and 150 % draw at 1,
    // 200 % at 2), so that the skin's pixel art stays crisp; between them the window grows
    // for the larger text by the dialog's own dpi rule.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tabrovo");
    SystemClock clock;
    const EmbeddedBitmapResources resources(ProgramBitmaps());
    QtSoundPlayer sound;
    const std::string iniPath = IniPath();
    SeedSettingsFile(iniPath);
    // Program-wide: it outlives the window, and its end waits for its worker.
    StatusBarTicker ticker;
    const AppPlatform platform{{*desktop, *desktop, *desktop, clock, resources},
                               sound,
                               iniPath,
                               {},
                               DesktopUrlOpener(),
                               &ticker};
    {
        // Ends with the window; its board stops a running worker on the way out.
        CKessalyDlg dialog(platform, std::make_unique<CSystemTray>());
        dialog.OnInitDialog();
        dialog.exec();
        // The worker has 3 s to finish its cycle. One that is stuck beyond that is abandoned:
        // the process ends at once rather than wait for it (nothing is saved at the end).
        dialog.GetBoard().StopAutoPlay(CounterReset::No);
        if (dialog.GetBoard().WorkerRunning()) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
    }
    return 0;
}

} // namespace tabrovo
