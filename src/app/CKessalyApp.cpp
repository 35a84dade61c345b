#include "app/CKessalyApp.h"

#include "ProgramBitmaps.h"
#include "app/CKessalyDlg.h"
#include "app/QtSoundPlayer.h"
#include "config/CConfig.h"
#include "platform/SystemClock.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/x11/X11Desktop.h"
#include "ui/CSystemTray.h"
#include "ui/StatusBarTicker.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace tabrovo {

int CKessalyApp::Run(int argc, char** argv) {
    // The program reads and clicks X11 windows, so its own window must be one too, even
    // where the session would give Qt another platform.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tabrovo");
    const auto desktop = X11Desktop::Open();
    if (!desktop) {
        std::fputs("tabrovo: no X11 display to work on (is DISPLAY set?)\n", stderr);
        return 1;
    }
    SystemClock clock;
    const EmbeddedBitmapResources resources(ProgramBitmaps());
    QtSoundPlayer sound;
    // Program-wide: it outlives the window, and its end waits for its worker.
    StatusBarTicker ticker;
    const AppPlatform platform{{*desktop, *desktop, *desktop, clock, resources},
                               sound,
                               IniPath(),
                               {},
                               DesktopUrlOpener(),
                               &ticker};
    {
        // Ends with the window; its board stops a running worker on the way out.
        CKessalyDlg dialog(platform, std::make_unique<CSystemTray>());
        dialog.OnInitDialog();
        dialog.exec();
    }
    return 0;
}

} // namespace tabrovo
