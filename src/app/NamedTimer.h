#pragma once

#include <QObject>
#include <functional>
#include <optional>

class QTimer;

namespace tabrovo {

// One timer of a window, named for what it drives: once started it calls its handler at every
// interval, on the window's thread, until it is stopped.
class NamedTimer {
public:
    NamedTimer(QObject& owner, const char* name, std::function<void()> onTick);
    ~NamedTimer();
    NamedTimer(const NamedTimer&) = delete;
    NamedTimer& operator=(const NamedTimer&) = delete;

    // Starts (or restarts) the timer at `milliseconds` (none below 0).
    void Start(int milliseconds);
    void Stop();
    // The interval while the timer runs; nothing when it does not.
    std::optional<int> Interval() const;
    // Calls the handler now, as the timer would (tests step the window with it).
    void Fire() { onTick_(); }

private:
    // Owned by the window, as Qt owns a child.
    QTimer* timer_;
    std::function<void()> onTick_;
};

} // namespace tabrovo
