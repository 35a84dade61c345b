#pragma once

#include "base/WindowHandle.h"
#include "image/Geometry.h"
#include "platform/Clock.h"
#include "platform/InputSystem.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <optional>
#include <random>

namespace tabrovo {

// The buttons as the user sees them: primary and secondary follow the user's swap setting.
enum class MouseButton { Primary, Secondary, Middle };
enum class CursorRestore { No, Yes };
enum class ClickCount { Single, Double };

// The mouse as the program plays with it: pointer moves, the randomised click inside a
// rectangle, and whether the user is holding a button.
class Mouse {
public:
    Mouse(InputSystem& input, const WindowSystem& windows, Clock& clock, std::uint32_t seed);

    // Moves the pointer to an absolute screen point; answers the number of events sent.
    int MoveMouseAbsolute(int x, int y);
    // Clicks a random point of the rectangle (window coordinates; right and bottom
    // exclusive, so the far edges are never hit), holding the button 8 to 15 ms. False,
    // with nothing sent, when the window no longer exists.
    bool ClickInRect(WindowHandle window, const Rect& rect, MouseButton button,
                     CursorRestore restore, ClickCount count, int restoreDelayMs,
                     int preClickDelayMs);
    // Puts the pointer back where it was before a press. Where the desktop keeps the
    // pointer's place from programs (Wayland) nothing is known, and the pointer stays where it
    // pressed: a guessed place may be a hot corner (GNOME opens its overview at the top-left
    // one, over the game).
    void RestorePointer(const std::optional<Point>& place);
    // Whether the user holds the primary (or secondary) button now.
    bool IsMouseButtonDown(MouseButton button) const;

    // The physical button that acts as the given one under the user's swap setting.
    PhysicalButton Physical(MouseButton button) const;
    int Rand();

private:
    InputSystem& input_;
    const WindowSystem& windows_;
    Clock& clock_;
    std::minstd_rand random_;
};

// The distance between two points, squares summed as integers.
float PointDistance(int x0, int y0, int x1, int y1);

} // namespace tabrovo
