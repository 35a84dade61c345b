#pragma once

#include "image/Geometry.h"

#include <optional>
#include <string>

namespace tabrovo {

// Buttons as they are built into the mouse; the user's pointer mapping (swapped buttons)
// turns them into primary and secondary.
enum class PhysicalButton { Left, Right, Middle };
enum class Press { Down, Up };
enum class Key { Control, Digit0, Minus };

// Synthetic input into the desktop, and the state of the user's own devices.
class InputSystem {
public:
    virtual ~InputSystem() = default;

    // Moves the pointer to an absolute screen point.
    virtual void MovePointer(Point screenPoint) = 0;
    // One button event where the pointer is, as if the physical button was used.
    virtual void Button(PhysicalButton button, Press press) = 0;
    virtual void KeyEvent(Key key, Press press) = 0;

    virtual std::optional<Point> PointerPosition() const = 0;
    // Whether the physical button is held now.
    virtual bool IsButtonHeld(PhysicalButton button) const = 0;
    // Whether the user has swapped the primary and secondary buttons.
    virtual bool ButtonsSwapped() const = 0;
    virtual Size ScreenSize() const = 0;
    virtual bool IsControlHeld() const = 0;
    // Whether the desktop lets the program press anything at all; a desktop that only shows
    // its screen leaves the program to read and advise.
    virtual bool CanSendInput() const { return true; }
    // Whether presses reach the desktop now: one that gives its pointer and keyboard only when
    // asked drops them until then.
    virtual bool InputGiven() const { return CanSendInput(); }
    // What the desktop shows over every window now, on which a press would land instead of the
    // window it is meant for (GNOME Shell's overview), in words; empty when nothing.
    virtual std::string DesktopOverWindows() const { return {}; }
    // Whether the user's pointer and buttons can be read (IsButtonHeld, PointerPosition): not
    // on a desktop that keeps them from its clients.
    virtual bool SeesUserButtons() const { return true; }
};

} // namespace tabrovo
