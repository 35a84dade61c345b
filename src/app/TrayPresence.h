#pragma once

#include "ui/CSystemTray.h"

#include <QIcon>
#include <QString>

class QWidget;

namespace tabrovo {

// The program in the notification area: the icon shown while the window is minimised to it,
// or always with the "minimise to tray" option, and the window brought back from it.
class TrayPresence {
public:
    TrayPresence(SystemTray& tray, QWidget& window) : tray_(tray), window_(window) {}

    // The icon with its tooltip and menu, hidden at first. `stopCommand`: the menu also stops
    // auto-play, for a desktop where holding the mouse button cannot.
    void Create(const QString& tooltip, const QIcon& icon, int id, bool stopCommand);
    // The option changed: the icon is shown with it, and hidden without it while the window
    // shows.
    void ApplyOption(bool minimiseToTray);
    // The window was minimised: with the option (and a tray to go to) it hides, and only the
    // icon stays.
    void Minimised(bool minimiseToTray);
    // Back from the tray: the window shows in front, the icon goes unless the option keeps it.
    void Restore(bool minimiseToTray);

private:
    SystemTray& tray_;
    QWidget& window_;
};

} // namespace tabrovo
