#pragma once

#include <QMenu>
#include <QString>
#include <vector>

namespace tabrovo {

// Menu resources by number: 128 is the main window's menu bar, 129 the tray icon's menu.
namespace MenuId {
inline constexpr int kMainMenu = 128;
inline constexpr int kTrayMenu = 129;
} // namespace MenuId

// Command ids the menus send.
namespace CommandId {
inline constexpr int kAbout = 57664;
inline constexpr int kExit = 57665;
inline constexpr int kRestore = 61728;
inline constexpr int kProgramOptions = 32771;
inline constexpr int kRequestFeature = 32772;
inline constexpr int kWebsite = 32839;
inline constexpr int kInstructions = 32840;
inline constexpr int kBugReport = 32842;
inline constexpr int kAskScreenAccess = 32900;
inline constexpr int kStopAutoPlay = 32901;
inline constexpr int kWhatTabrovoSees = 32902;
inline constexpr int kReportProblem = 32903;
inline constexpr int kHistory = 32904;
inline constexpr int kFirstRoom = 50000;
inline constexpr int kLastRoom = 52000;
} // namespace CommandId

// One entry of a pop-up list; a command of 0 is a separator.
struct MenuEntry {
    QString text;
    int command = 0;
};

struct MenuPopup {
    QString title;
    std::vector<MenuEntry> entries;
};

// The pop-up lists of a menu resource; empty for an unknown id.
std::vector<MenuPopup> LoadMenu(int id);

// Fills `menu` with the entries; each action carries its command id as its data.
void AddMenuEntries(QMenu& menu, const std::vector<MenuEntry>& entries);

// The command id an action of these menus carries, or 0.
int CommandOf(const QAction* action);

} // namespace tabrovo
