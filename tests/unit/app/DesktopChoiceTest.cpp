#include "app/DesktopChoice.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

TEST(DesktopChoiceTest, TheOptionFirstThenTheSessionsKind) {
    const struct {
        const char* forced;
        const char* sessionType;
        const char* waylandDisplay;
        const char* x11Display;
        DesktopKind kind;
    } cases[] = {
        // A Wayland session with its X server for older programs: the browsers are Wayland's.
        {"", "wayland", "wayland-0", ":0", DesktopKind::Wayland},
        {"", "x11", "", ":0", DesktopKind::X11},
        // The session type says wayland but no compositor is named: X11 is all there is.
        {"", "wayland", "", ":0", DesktopKind::X11},
        {"", "", "", ":1", DesktopKind::X11},
        {"", "", "wayland-1", "", DesktopKind::Wayland},
        {"", "tty", "", "", DesktopKind::X11},
        {"x11", "wayland", "wayland-0", ":0", DesktopKind::X11},
        {"wayland", "x11", "", ":0", DesktopKind::Wayland},
        {"mir", "", "", ":0", DesktopKind::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseDesktop(c.forced, c.sessionType, c.waylandDisplay, c.x11Display), c.kind)
            << "forced \"" << c.forced << "\", session \"" << c.sessionType << "\", wayland \""
            << c.waylandDisplay << "\", x11 \"" << c.x11Display << "\"";
    }
}

} // namespace
} // namespace tabrovo
