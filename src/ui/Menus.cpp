#include "ui/Menus.h"

#include <QAction>

namespace tabrovo {

std::vector<MenuPopup> LoadMenu(int id) {
    using namespace CommandId;
    switch (id) {
    case MenuId::kMainMenu:
        return {
            {"&Options",
             {{"&Program options...", kProgramOptions},
              {},
              {"Request a feature", kRequestFeature}}},
            {"&Rooms", {{"ID_ROOMS", kFirstRoom}}},
            {"&Help",
             {{"&About...", kAbout},
              {},
              {"&Website", kWebsite},
              {"&Instructions", kInstructions},
              {},
              {"&Submit a bug report", kBugReport}}},
        };
    case MenuId::kTrayMenu:
        return {
            {"",
             {{"&Restore", kRestore}, {}, {"&Options...", kProgramOptions}, {}, {"&Exit", kExit}}}};
    default:
        return {};
    }
}

void AddMenuEntries(QMenu& menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& entry : entries) {
        if (entry.command == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.text);
        action->setData(entry.command);
        action->setObjectName(QStringLiteral("command%1").arg(entry.command));
    }
}

int CommandOf(const QAction* action) {
    return action != nullptr ? action->data().toInt() : 0;
}

} // namespace tabrovo
