#pragma once

#include <QString>
#include <map>
#include <string>

class QMenu;
class QMenuBar;
class QWidget;

namespace tabrovo {

// The main window's menu bar: the program's menus, with the entries a desktop or a setting
// adds put into the menu they belong to, found by its name.
struct MainMenuChoices {
    // "Ask to see the screen again", beside the program's options, where the desktop shares
    // its screen only when the user allows it.
    bool askScreenAccess = false;
};
QMenuBar* BuildMainMenuBar(QWidget& parent, const MainMenuChoices& choices);

// The popup of the bar named `title` without its mnemonic ("Rooms" for "&Rooms"); null when
// the bar has none.
QMenu* FindMenu(const QMenuBar& bar, const QString& title);

// Fills the Rooms menu from the settings file's room list, in place of its placeholder; the
// address of each entry's command.
std::map<int, std::string> FillRoomsMenu(QMenuBar& bar, const std::string& iniPath);

} // namespace tabrovo
