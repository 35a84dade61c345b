#include "platform/ReadOnlyInput.h"

#include "RecordingLog.h"
#include "platform/fake/FakeDesktop.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// Nothing asked of it reaches the desktop, and the log says so once, with why; the user's own
// pointer and keys are still seen where the desktop shows them.
TEST(ReadOnlyInputTest, DropsEveryPressSaysSoOnceAndStillSeesTheUser) {
    test::RecordingLog log;
    FakeDesktop desktop({1280, 800});
    desktop.MovePointer({40, 50});
    desktop.ClearEvents();
    ReadOnlyInput input(desktop, "a diagnosis never presses");
    EXPECT_FALSE(input.CanSendInput());
    EXPECT_FALSE(input.InputGiven());
    input.MovePointer({300, 300});
    input.Button(PhysicalButton::Left, Press::Down);
    input.Button(PhysicalButton::Left, Press::Up);
    input.KeyEvent(Key::Control, Press::Down);
    EXPECT_TRUE(desktop.Events().empty());
    int said = 0;
    for (const auto& [level, line] : log.Lines()) {
        said += line.find("a diagnosis never presses") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(said, 1);
    EXPECT_EQ(input.PointerPosition(), (Point{40, 50}));
    EXPECT_EQ(input.ScreenSize(), (Size{1280, 800}));
    EXPECT_TRUE(input.SeesUserButtons());
}

// With no desktop input to ask, it answers as a desktop that keeps the user's devices to
// itself, and the screen is as big as its picture says now.
TEST(ReadOnlyInputTest, WithoutTheDesktopsInputTheUserIsUnseenAndTheScreenIsThePictures) {
    Size picture{0, 0};
    ReadOnlyInput input([&picture] { return picture; }, "no input on this desktop");
    EXPECT_EQ(input.ScreenSize(), (Size{0, 0}));
    picture = {3840, 2160};
    EXPECT_EQ(input.ScreenSize(), (Size{3840, 2160}));
    EXPECT_FALSE(input.PointerPosition());
    EXPECT_FALSE(input.IsButtonHeld(PhysicalButton::Left));
    EXPECT_FALSE(input.SeesUserButtons());
    EXPECT_FALSE(input.CanSendInput());
}

} // namespace
} // namespace tabrovo
