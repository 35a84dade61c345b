#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace tabrovo {

// The mouse notifications of the tray icon that mean something to the program.
enum class TrayMouse { RightButtonUp, LeftDoubleClick, Other };

// The program's icon in the desktop's notification area, as the main window uses it.
class SystemTray {
public:
    virtual ~SystemTray() = default;

    // Adds the icon; false (and nothing later does anything) where it cannot be added.
    virtual bool Create(const QString& tooltip, const QIcon& icon, int id) = 0;
    // Re-adds a hidden icon.
    virtual void ShowIcon() = 0;
    // Takes the icon away but keeps it for ShowIcon.
    virtual void HideIcon() = 0;
    // Takes the icon away for good.
    virtual void RemoveIcon() = 0;
    // The tray menu's default entry, a command id or (byPosition) an entry's place.
    virtual bool SetDefaultMenuItem(int item, bool byPosition) = 0;
    virtual bool Enabled() const = 0;
    virtual bool Hidden() const = 0;
    // Puts a command of the program's own at the head of the tray menu.
    virtual void AddCommand(const QString& text, int command) = 0;

    // Where the commands of the icon's menu and of its double click go.
    std::function<void(int command)> onCommand;
    // Called before a double click's command: the main window comes to the front.
    std::function<void()> onBringToFront;
};

// The tray icon over Qt's status icon. Where the desktop has no notification area, Create
// fails and the icon is simply absent.
class CSystemTray final : public SystemTray {
public:
    // `available` answers whether the desktop has a notification area; by default Qt's own
    // answer.
    explicit CSystemTray(std::function<bool()> available = {});
    ~CSystemTray() override;

    bool Create(const QString& tooltip, const QIcon& icon, int id) override;
    void ShowIcon() override;
    void HideIcon() override;
    void RemoveIcon() override;
    bool SetDefaultMenuItem(int item, bool byPosition) override;
    bool Enabled() const override { return enabled_; }
    bool Hidden() const override { return hidden_; }
    void AddCommand(const QString& text, int command) override;

    // Reacts to a mouse notification of the icon with this id: the menu on a right-button
    // release, the default command on a double click. 0 when the notification is not for
    // this icon or the menu cannot be had, else 1.
    int OnTrayNotification(int id, TrayMouse message);
    // The tray menu as it was built for the last notification (for looking at it).
    QMenu* Menu() const { return menu_.get(); }
    // Whether the icon is in the notification area now.
    bool IconVisible() const;

private:
    std::unique_ptr<QMenu> BuildMenu() const;
    int DefaultCommand() const;

    std::function<bool()> available_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
    int id_ = 0;
    bool enabled_ = false;
    bool hidden_ = false;
    int defaultItem_ = 0;
    bool byPosition_ = true;
    // The program's own commands before the menu's entries.
    std::vector<std::pair<QString, int>> added_;
};

} // namespace tabrovo
