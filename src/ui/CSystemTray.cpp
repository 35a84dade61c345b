#include "ui/CSystemTray.h"

#include "ui/Menus.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace tabrovo {

CSystemTray::CSystemTray(std::function<bool()> available) : available_(std::move(available)) {
    if (!available_) {
        available_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    }
}

CSystemTray::~CSystemTray() {
    RemoveIcon();
}

bool CSystemTray::Create(const QString& tooltip, const QIcon& icon, int id) {
    id_ = id;
    if (!available_()) {
        enabled_ = false;
        return false;
    }
    icon_ = std::make_unique<QSystemTrayIcon>(icon);
    // The platform keeps tooltips short; so do we.
    icon_->setToolTip(tooltip.left(127));
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         const TrayMouse message =
                             reason == QSystemTrayIcon::Context       ? TrayMouse::RightButtonUp
                             : reason == QSystemTrayIcon::DoubleClick ? TrayMouse::LeftDoubleClick
                                                                      : TrayMouse::Other;
                         OnTrayNotification(id_, message);
                     });
    icon_->show();
    enabled_ = true;
    hidden_ = false;
    return true;
}

void CSystemTray::ShowIcon() {
    if (enabled_ && hidden_) {
        icon_->show();
        hidden_ = false;
    }
}

void CSystemTray::HideIcon() {
    if (enabled_ && !hidden_) {
        icon_->hide();
        hidden_ = true;
    }
}

void CSystemTray::RemoveIcon() {
    if (enabled_) {
        icon_->hide();
        enabled_ = false;
    }
}

bool CSystemTray::IconVisible() const {
    return icon_ != nullptr && icon_->isVisible();
}

bool CSystemTray::SetDefaultMenuItem(int item, bool byPosition) {
    if (item == defaultItem_ && byPosition == byPosition_) {
        return true;
    }
    defaultItem_ = item;
    byPosition_ = byPosition;
    return !LoadMenu(id_).empty();
}

void CSystemTray::AddCommand(const QString& text, int command) {
    added_.emplace_back(text, command);
}

std::unique_ptr<QMenu> CSystemTray::BuildMenu() const {
    const auto popups = LoadMenu(id_);
    if (popups.empty()) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("trayMenu"));
    std::vector<MenuEntry> entries;
    for (const auto& [text, command] : added_) {
        entries.push_back({text, command});
    }
    if (!entries.empty()) {
        entries.push_back({});
    }
    entries.insert(entries.end(), popups.front().entries.begin(), popups.front().entries.end());
    AddMenuEntries(*menu, entries);
    const auto actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        const bool chosen = byPosition_ ? i == defaultItem_ : CommandOf(actions[i]) == defaultItem_;
        if (chosen && !actions[i]->isSeparator()) {
            menu->setDefaultAction(actions[i]);
        }
    }
    return menu;
}

int CSystemTray::DefaultCommand() const {
    if (!byPosition_) {
        return defaultItem_;
    }
    const auto popups = LoadMenu(id_);
    if (popups.empty() || defaultItem_ < 0 ||
        static_cast<std::size_t>(defaultItem_) >= popups.front().entries.size()) {
        return 0;
    }
    return popups.front().entries[static_cast<std::size_t>(defaultItem_)].command;
}

int CSystemTray::OnTrayNotification(int id, TrayMouse message) {
    if (id != id_) {
        return 0;
    }
    switch (message) {
    case TrayMouse::RightButtonUp: {
        menu_ = BuildMenu();
        if (!menu_) {
            return 0;
        }
        QObject::connect(menu_.get(), &QMenu::triggered, [this](QAction* action) {
            if (onCommand) {
                onCommand(CommandOf(action));
            }
        });
        menu_->popup(QCursor::pos());
        break;
    }
    case TrayMouse::LeftDoubleClick: {
        if (LoadMenu(id_).empty()) {
            return 0;
        }
        if (onBringToFront) {
            onBringToFront();
        }
        const int command = DefaultCommand();
        if (command != 0 && onCommand) {
            onCommand(command);
        }
        break;
    }
    case TrayMouse::Other:
        break;
    }
    return 1;
}

} // namespace tabrovo
