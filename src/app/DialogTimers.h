#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <optional>

class QTimer;

namespace tabrovo {

// The main window's timers by number, as the window's commands name them: each one, once
// set, calls back with its number at every interval until it is killed.
class DialogTimers {
public:
    DialogTimers(QObject& owner, std::function<void(int)> onTimer);

    // Starts (or restarts) the timer `id` at `milliseconds` (none below 0).
    void Set(int id, int milliseconds);
    void Kill(int id);
    void KillAll();
    // The interval of a running timer; nothing for one that is not running.
    std::optional<int> Interval(int id) const;

private:
    QObject& owner_;
    std::function<void(int)> onTimer_;
    // Owned by `owner_`, as Qt owns a child.
    std::map<int, QTimer*> timers_;
};

} // namespace tabrovo
