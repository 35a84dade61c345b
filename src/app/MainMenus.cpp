#include "app/MainMenus.h"

#include "base/Log.h"
#include "config/CConfig.h"
#include "ui/Menus.h"

#include <QMenu>
#include <QMenuBar>
#include <vector>

namespace tabrovo {

namespace {

constexpr const char* kAskScreenAccessText = "Ask to &see the screen again";
constexpr const char* kWhatTabrovoSeesText = "What &Tabrovo sees...";
constexpr const char* kReportProblemText = "Report a &problem...";
constexpr const char* kHistoryText = "&History...";
constexpr const char* kRoomsSection = "LumoraRooms";

QString WithoutMnemonic(QString title) {
    return title.remove(QLatin1Char('&'));
}

} // namespace

QMenuBar* BuildMainMenuBar(QWidget& parent, const MainMenuChoices& choices) {
    auto* bar = new QMenuBar(&parent);
    bar->setObjectName(QStringLiteral("menu128"));
    for (const MenuPopup& popup : LoadMenu(MenuId::kMainMenu)) {
        QMenu* menu = bar->addMenu(popup.title);
        AddMenuEntries(*menu, popup.entries);
    }
    if (QMenu* options = FindMenu(*bar, QStringLiteral("Options")); options != nullptr) {
        // The history sits beside the program's options, the first place a user opens.
        AddMenuEntries(*options, {{kHistoryText, CommandId::kHistory}});
        QAction* history = options->actions().constLast();
        options->removeAction(history);
        options->insertAction(options->actions().value(1), history);
        if (choices.askScreenAccess) {
            AddMenuEntries(*options, {{}, {kAskScreenAccessText, CommandId::kAskScreenAccess}});
        }
    }
    // What the program sees, and a report of it, where a user looks for help.
    if (QMenu* help = FindMenu(*bar, QStringLiteral("Help")); help != nullptr) {
        AddMenuEntries(*help, {{},
                               {kWhatTabrovoSeesText, CommandId::kWhatTabrovoSees},
                               {kReportProblemText, CommandId::kReportProblem}});
    }
    return bar;
}

QMenu* FindMenu(const QMenuBar& bar, const QString& title) {
    for (QAction* action : bar.actions()) {
        if (action->menu() != nullptr && WithoutMnemonic(action->text()) == title) {
            return action->menu();
        }
    }
    return nullptr;
}

std::map<int, std::string> FillRoomsMenu(QMenuBar& bar, const std::string& iniPath) {
    std::map<int, std::string> addresses;
    QMenu* rooms = FindMenu(bar, QStringLiteral("Rooms"));
    if (rooms == nullptr) {
        LogWarning("the menu bar has no Rooms menu to fill");
        return addresses;
    }
    // The placeholder entry the menu is built with.
    if (!rooms->actions().isEmpty()) {
        rooms->removeAction(rooms->actions().front());
    }
    std::vector<std::string> keys;
    std::vector<std::string> values;
    CConfig(iniPath).ReadSection(kRoomsSection, keys, values);
    for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        const int command = CommandId::kFirstRoom + static_cast<int>(i);
        if (command > CommandId::kLastRoom) {
            LogWarning("the Rooms menu holds ", CommandId::kLastRoom - CommandId::kFirstRoom + 1,
                       " rooms; the rest of the room list is left out");
            break;
        }
        AddMenuEntries(*rooms, {{QString::fromStdString(keys[i]), command}});
        addresses[command] = values[i];
    }
    return addresses;
}

} // namespace tabrovo
