#pragma once

#include "platform/wayland/WaylandInput.h"

#include <atomic>

namespace tabrovo {

// Input on a Wayland desktop that gives the program none: it reads and advises, and every
// press it is asked for is refused (and said once in the log) rather than sent anywhere.
class ViewOnlyInput final : public WaylandInput {
public:
    explicit ViewOnlyInput(FrameSource& source) : WaylandInput(source) {}

    void MovePointer(Point screenPoint) override;
    void Button(PhysicalButton button, Press press) override;
    void KeyEvent(Key key, Press press) override;
    bool CanSendInput() const override { return false; }

private:
    void Refuse(const char* what);

    std::atomic<bool> refusalLogged_{false};
};

} // namespace tabrovo
