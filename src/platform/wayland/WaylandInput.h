#pragma once

#include "platform/InputSystem.h"
#include "platform/wayland/FrameSource.h"

#include <cstdint>

namespace tabrovo {

// What every input of a Wayland desktop has in common: the screen is the frame read, and where
// the user's pointer is and what is held are not a client's to know there.
class WaylandInput : public InputSystem {
public:
    explicit WaylandInput(FrameSource& source) : source_(source) {}

    std::optional<Point> PointerPosition() const override { return std::nullopt; }
    bool IsButtonHeld(PhysicalButton) const override { return false; }
    // The desktop takes a program's buttons as they are named, without the user's
    // left-handed setting (which belongs to the physical mouse), so the program's primary
    // press is always the left button here.
    bool ButtonsSwapped() const override { return false; }
    Size ScreenSize() const override { return source_.FrameSize().value_or(Size{0, 0}); }
    bool IsControlHeld() const override { return false; }
    bool SeesUserButtons() const override { return false; }

    // evdev's code for a button, which the portal and the virtual pointer both take.
    static std::uint32_t EvdevButton(PhysicalButton button);

protected:
    FrameSource& source_;
};

} // namespace tabrovo
