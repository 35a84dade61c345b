#include "screen/Mouse.h"

#include "image/Regions.h"
#include "platform/fake/FakeDesktop.h"
#include "screen/CExtBitmap.h"
#include "screen/Capture.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using Event = FakeDesktop::InputEvent;

class MouseTest : public ::testing::Test {
protected:
    MouseTest() : mouse_(desktop_, desktop_, desktop_, 99) {
        FakeDesktop::Window window;
        window.className = "Chromium";
        window.title = "page";
        window.rect = {100, 200, 900, 800};
        window_ = desktop_.AddWindow(window);
    }
    std::vector<Event> Buttons() const {
        std::vector<Event> buttons;
        for (const Event& e : desktop_.Events()) {
            if (e.type == Event::Type::Button) {
                buttons.push_back(e);
            }
        }
        return buttons;
    }

    FakeDesktop desktop_;
    Mouse mouse_;
    WindowHandle window_ = kNoWindow;
};

TEST_F(MouseTest, ClickInRectPressesInsideAndPutsThePointerBack) {
    desktop_.MovePointer({7, 8});
    for (int i = 0; i < 50; ++i) {
        desktop_.ClearEvents();
        const std::uint64_t before = desktop_.TickMs();
        ASSERT_TRUE(mouse_.ClickInRect(window_, {10, 20, 40, 30}, MouseButton::Primary,
                                       CursorRestore::Yes, ClickCount::Single, 0, 0));
        const auto& events = desktop_.Events();
        ASSERT_EQ(events.size(), 4u);
        EXPECT_EQ(events[0].type, Event::Type::Move);
        EXPECT_GE(events[0].point.x, 110);
        EXPECT_LT(events[0].point.x, 140);
        EXPECT_GE(events[0].point.y, 220);
        EXPECT_LT(events[0].point.y, 230);
        EXPECT_EQ(events[1].press, Press::Down);
        EXPECT_EQ(events[2].press, Press::Up);
        const std::uint64_t hold = events[2].timeMs - events[1].timeMs;
        EXPECT_GE(hold, 8u);
        EXPECT_LE(hold, 15u);
        EXPECT_EQ(events[3].point, (Point{7, 8}));
        EXPECT_GE(desktop_.TickMs(), before + 8);
    }
}

// A desktop that keeps the pointer's place from programs (Wayland): nothing is known to go back
// to, so the pointer stays where it pressed rather than go to a corner (GNOME's top-left one
// opens the overview over the game).
TEST_F(MouseTest, ClickInRectLeavesThePointerWhereItPressedWhenItsPlaceIsUnknown) {
    desktop_.MovePointer({0, 0});
    desktop_.HideUserButtons();
    desktop_.ClearEvents();
    ASSERT_TRUE(mouse_.ClickInRect(window_, {10, 20, 40, 30}, MouseButton::Primary,
                                   CursorRestore::Yes, ClickCount::Single, 0, 0));
    const auto& events = desktop_.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, Event::Type::Move);
    EXPECT_EQ(events[1].type, Event::Type::Button);
    EXPECT_EQ(events[2].type, Event::Type::Button);
}

TEST_F(MouseTest, OnePixelRectangleAndEmptyOneAreSafe) {
    ASSERT_TRUE(mouse_.ClickInRect(window_, {10, 10, 11, 11}, MouseButton::Primary,
                                   CursorRestore::No, ClickCount::Single, 0, 0));
    EXPECT_EQ(desktop_.Events().front().point, (Point{110, 210}));
    desktop_.ClearEvents();
    ASSERT_TRUE(mouse_.ClickInRect(window_, {10, 10, 10, 10}, MouseButton::Primary,
                                   CursorRestore::No, ClickCount::Single, 0, 0));
    EXPECT_EQ(desktop_.Events().front().point, (Point{110, 210}));
}

TEST_F(MouseTest, ButtonsFollowTheUsersSwapSetting) {
    const std::tuple<bool, MouseButton, PhysicalButton> cases[] = {
        {false, MouseButton::Primary, PhysicalButton::Left},
        {false, MouseButton::Secondary, PhysicalButton::Right},
        {false, MouseButton::Middle, PhysicalButton::Middle},
        {true, MouseButton::Primary, PhysicalButton::Right},
        {true, MouseButton::Secondary, PhysicalButton::Left},
        {true, MouseButton::Middle, PhysicalButton::Middle},
    };
    for (const auto& [swapped, button, physical] : cases) {
        desktop_.SetSwapped(swapped);
        desktop_.ClearEvents();
        ASSERT_TRUE(mouse_.ClickInRect(window_, {0, 0, 5, 5}, button, CursorRestore::No,
                                       ClickCount::Double, 0, 0));
        const auto buttons = Buttons();
        ASSERT_EQ(buttons.size(), 4u);
        for (const Event& e : buttons) {
            EXPECT_EQ(e.button, physical);
        }
    }
}

TEST_F(MouseTest, HeldButtonIsThePhysicalOneForTheRole) {
    desktop_.HoldButton(PhysicalButton::Right, true);
    EXPECT_FALSE(mouse_.IsMouseButtonDown(MouseButton::Primary));
    EXPECT_TRUE(mouse_.IsMouseButtonDown(MouseButton::Secondary));
    desktop_.SetSwapped(true);
    EXPECT_TRUE(mouse_.IsMouseButtonDown(MouseButton::Primary));
    EXPECT_FALSE(mouse_.IsMouseButtonDown(MouseButton::Secondary));
}

TEST_F(MouseTest, VanishedWindowSendsNothing) {
    desktop_.RemoveWindow(window_);
    EXPECT_FALSE(mouse_.ClickInRect(window_, {0, 0, 5, 5}, MouseButton::Primary, CursorRestore::Yes,
                                    ClickCount::Single, 0, 0));
    EXPECT_TRUE(desktop_.Events().empty());
}

TEST(PointDistanceTest, Distances) {
    EXPECT_FLOAT_EQ(PointDistance(0, 0, 3, 4), 5.0f);
    EXPECT_FLOAT_EQ(PointDistance(3, 4, 0, 0), 5.0f);
    EXPECT_FLOAT_EQ(PointDistance(10, 10, 10, 10), 0.0f);
    EXPECT_FLOAT_EQ(PointDistance(0, 0, 15, 0), 15.0f);
}

TEST(CaptureTest, CaptureScreenRectClipsAndReportsTheDepth) {
    FakeDesktop desktop({800, 600}, 24);
    FakeDesktop::Window window;
    window.title = "w";
    window.rect = {0, 0, 100, 100};
    window.fill = 0x0000FF;
    desktop.AddWindow(window);
    CExtBitmap image;
    int depth = 0;
    ASSERT_TRUE(image.CaptureScreenRect({-10, -5, 40, 20}, depth, desktop));
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(image.GetSize(), (Size{40, 20}));
    EXPECT_EQ(image.PixelAt(0, 0), 0x0000FFu);
    EXPECT_FALSE(image.CaptureScreenRect({-50, 0, -10, 20}, depth, desktop));
    EXPECT_FALSE(image.CaptureScreenRect({0, -30, 20, 0}, depth, desktop));
    EXPECT_FALSE(image.CaptureScreenRect({10, 10, 10, 20}, depth, desktop));
    EXPECT_FALSE(image.HasImage());
    desktop.SetDepth(8);
    ASSERT_TRUE(image.CaptureScreenRect({0, 0, 10, 10}, depth, desktop));
    EXPECT_EQ(depth, 8);
}

TEST(CaptureTest, SnapshotIncludesTheRightAndBottomEdges) {
    FakeDesktop desktop({1920, 1080}, 24);
    FakeDesktop::Window window;
    window.title = "w";
    window.rect = {50, 60, 850, 660};
    window.fill = 0x00FF00;
    const WindowHandle handle = desktop.AddWindow(window);
    ScreenState screen;
    SnapshotWindow(screen, desktop, desktop, handle);
    EXPECT_EQ(screen.windowSnapshot.GetSize(), (Size{801, 601}));
    EXPECT_EQ(screen.windowSnapshot.GetPixel(0, 0), 0x00FF00u);
    EXPECT_EQ(GrabRegion(screen, {3, 4, 3, 4}).GetSize(), (Size{1, 1}));
    desktop.RemoveWindow(handle);
    SnapshotWindow(screen, desktop, desktop, handle);
    EXPECT_TRUE(screen.windowSnapshot.IsEmpty());
    EXPECT_TRUE(GrabScreenArea(desktop, {5, 5, 4, 4}).IsEmpty());
}

} // namespace
} // namespace tabrovo
