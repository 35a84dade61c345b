#pragma once

#include "platform/InputSystem.h"
#include "platform/wayland/FrameSource.h"

#include <atomic>

namespace tabrovo {

// Input on a Wayland desktop that gives the program none: it reads and advises, and every
// press it is asked for is refused (and said once in the log) rather than sent anywhere.
class ViewOnlyInput final : public InputSystem {
public:
    explicit ViewOnlyInput(FrameSource& source) : source_(source) {}

    void MovePointer(Point screenPoint) override;
    void Button(PhysicalButton button, Press press) override;
    void KeyEvent(Key key, Press press) override;
    // Where the user's pointer is and what is held are not a client's to know on Wayland.
    std::optional<Point> PointerPosition() const override { return std::nullopt; }
    bool IsButtonHeld(PhysicalButton) const override { return false; }
    bool ButtonsSwapped() const override { return false; }
    Size ScreenSize() const override;
    bool IsControlHeld() const override { return false; }
    bool SeesUserButtons() const override { return false; }
    bool CanSendInput() const override { return false; }

private:
    void Refuse(const char* what);

    FrameSource& source_;
    std::atomic<bool> refusalLogged_{false};
};

} // namespace tabrovo
