/*
 * Maps the program's buttons to Linux evdev button codes.
 */
#include "platform/wayland/WaylandInput.h"

#include <linux/input-event-codes.h>

namespace tabrovo {

std::uint32_t WaylandInput::EvdevButton(PhysicalButton button) {
    switch (button) {
    case PhysicalButton::Left:
        return BTN_LEFT;
    case PhysicalButton::Right:
        return BTN_RIGHT;
    case PhysicalButton::Middle:
        return BTN_MIDDLE;
    }
    // An out-of-range enum value lands here and becomes the left button.
    return BTN_LEFT;
}

} // namespace tabrovo
