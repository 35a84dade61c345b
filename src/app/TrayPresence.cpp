#include "app/TrayPresence.h"

#include "ui/Menus.h"

#include <QTimer>
#include <QWidget>

namespace tabrovo {

namespace {

constexpr const char* kStopTrayText = "&Stop Autoplay";

} // namespace

void TrayPresence::Create(const QString& tooltip, const QIcon& icon, int id, bool stopCommand) {
    tray_.Create(tooltip, icon, id);
    tray_.SetDefaultMenuItem(CommandId::kRestore, false);
    tray_.HideIcon();
    if (stopCommand) {
        tray_.AddCommand(kStopTrayText, CommandId::kStopAutoPlay);
    }
}

void TrayPresence::ApplyOption(bool minimiseToTray) {
    if (minimiseToTray) {
        tray_.ShowIcon();
    } else if (window_.isVisible()) {
        tray_.HideIcon();
    }
}

void TrayPresence::Minimised(bool minimiseToTray) {
    if (!minimiseToTray || !tray_.Enabled()) {
        return;
    }
    // Not inside the state change itself: hiding then would fight the window manager's own
    // handling of the minimise.
    QTimer::singleShot(0, &window_, [this] {
        window_.hide();
        tray_.ShowIcon();
    });
}

void TrayPresence::Restore(bool minimiseToTray) {
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
    if (!minimiseToTray && window_.isVisible()) {
        tray_.HideIcon();
    }
}

} // namespace tabrovo
