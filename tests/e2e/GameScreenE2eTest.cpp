// The game finder on a real X server: Xvfb with openbox, the practice table in Chromium,
// and real synthetic input judged by the page's own truth log.

#include "E2eDesktop.h"
#include "ProgramBitmaps.h"
#include "XSession.h"
#include "platform/SystemClock.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/x11/X11Desktop.h"
#include "screen/GameScreen.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <gtest/gtest.h>

namespace tabrovo::e2e {
namespace {

using namespace std::chrono_literals;

// The practice table's Let's Play, No Thanks and 25-chip controls, in page pixels.
constexpr Rect kLetsPlay{426, 401, 557, 430};
constexpr Point kNoThanks{488, 414};
constexpr Point kChip25{468, 383};

class GameScreenE2e : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session_ = new Session(); }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(session_->x_.IsReady()) << session_->x_.Error();
        ASSERT_NE(session_->desktop_, nullptr);
        desktop_ = session_->desktop_.get();
        mouse_ = std::make_unique<Mouse>(*desktop_, *desktop_, clock_, 5);
        screen_ = std::make_unique<GameScreen>(*desktop_, *desktop_, *desktop_, clock_, *mouse_,
                                               resources_);
    }

    // Where the page's pixel (x, y) lies in the window's coordinates: the client area of
    // an app window is the page.
    Point PageToWindow(WindowHandle window, Point page) const {
        xcb_connection_t* connection = xcb_connect(session_->x_.DisplayName().c_str(), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
        Point client{0, 0};
        if (reply != nullptr) {
            client = {reply->dst_x, reply->dst_y};
            free(reply);
        }
        xcb_disconnect(connection);
        const Rect outer = desktop_->OuterRect(window).value_or(Rect{});
        return {client.x - outer.left + page.x, client.y - outer.top + page.y};
    }
    Point PageToScreen(WindowHandle window, Point page) const {
        const Point inWindow = PageToWindow(window, page);
        const Rect outer = desktop_->OuterRect(window).value_or(Rect{});
        return {outer.left + inWindow.x, outer.top + inWindow.y};
    }
    bool LocateWithin(int readings) {
        for (int i = 0; i < readings; ++i) {
            if (screen_->Locate()) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    int Xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunCommand(command, {"DISPLAY=" + session_->x_.DisplayName()});
    }

    static Session* session_;
    X11Desktop* desktop_ = nullptr;
    SystemClock clock_;
    EmbeddedBitmapResources resources_{ProgramBitmaps()};
    std::unique_ptr<Mouse> mouse_;
    std::unique_ptr<GameScreen> screen_;
};

Session* GameScreenE2e::session_ = nullptr;

// A plain window the size of a terminal, in front of everything.
class TerminalWindow {
public:
    TerminalWindow(const std::string& display, Rect rect) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t values[] = {screen->black_pixel};
        xcb_create_window(
            connection_, XCB_COPY_FROM_PARENT, window_, screen->root,
            static_cast<std::int16_t>(rect.left), static_cast<std::int16_t>(rect.top),
            static_cast<std::uint16_t>(rect.Width()), static_cast<std::uint16_t>(rect.Height()), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const char wmClass[] = "xterm\0XTerm";
        xcb_icccm_set_wm_class(connection_, window_, sizeof wmClass, wmClass);
        const std::string title = "user@host: ~";
        xcb_icccm_set_wm_name(connection_, window_, XCB_ATOM_STRING, 8,
                              static_cast<std::uint32_t>(title.size()), title.data());
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }
    ~TerminalWindow() {
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
        xcb_disconnect(connection_);
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
};

TEST_F(GameScreenE2e, FindsTheGameAmongOtherWindowsAndFollowsIt) {
    Browser game(*session_, "scene=betting&seed=3", {20, 20});
    ASSERT_NE(game.window, kNoWindow);
    // A small browser window and a terminal-sized one in front; neither can hold the game
    // (their outer rectangles, frames included, stay within 450 x 400).
    Browser small(*session_, "scene=letsplay&seed=3", {500, 300}, {440, 380});
    TerminalWindow terminal(session_->x_.DisplayName(), {300, 200, 900, 560});
    std::this_thread::sleep_for(500ms);

    ASSERT_TRUE(LocateWithin(6));
    EXPECT_EQ(screen_->window, game.window);
    EXPECT_EQ(screen_->GetOrigin(), PageToWindow(game.window, game.origin));

    // Moved: still found within six readings, at the same place in the window.
    Xdotool({"windowmove", std::to_string(game.window), "200", "150"});
    WaitFor([&] { return desktop_->OuterRect(game.window).value_or(Rect{}).left >= 150; }, 5s);
    ASSERT_TRUE(LocateWithin(6));
    EXPECT_EQ(screen_->GetOrigin(), PageToWindow(game.window, game.origin));

    // Resized: tracking starts over and finds it again within six readings.
    Xdotool({"windowsize", std::to_string(game.window), "800", "560"});
    WaitFor([&] { return desktop_->OuterRect(game.window).value_or(Rect{}).Width() > 790; }, 5s);
    ASSERT_TRUE(LocateWithin(6));
    EXPECT_EQ(screen_->GetOrigin(), PageToWindow(game.window, game.origin));

    // Minimised: no longer a candidate.
    Xdotool({"windowminimize", std::to_string(game.window)});
    ASSERT_TRUE(WaitFor([&] { return desktop_->IsMinimised(game.window); }, 5s));
    std::vector<WindowHandle> candidates;
    screen_->CollectCandidateWindows(candidates);
    EXPECT_EQ(std::count(candidates.begin(), candidates.end(), game.window), 0);
    EXPECT_FALSE(screen_->FindGameWindow());
}

TEST_F(GameScreenE2e, ZoomedPageIsSeenScaledResetByTheZoomAndLocated) {
    Browser game(*session_, "scene=playing&seed=4", {30, 30});
    ASSERT_NE(game.window, kNoWindow);
    Xdotool({"windowactivate", "--sync", std::to_string(game.window)});
    Xdotool({"key", "--clearmodifiers", "ctrl+equal", "ctrl+equal"});
    ASSERT_TRUE(WaitFor([&] { return session_->server_.Events("ratio").size() >= 2; }, 5s));
    // At 125 % the anchor is not the reference's size: the game is seen drawn at 125 %, and
    // the zoom, with the window in front, sets it back with Control+0.
    const bool located = WaitFor([&] { return screen_->Locate(); }, 10s, 100ms);
    ASSERT_TRUE(located);
    EXPECT_EQ(screen_->GetOrigin(), PageToWindow(game.window, game.origin));
    ASSERT_EQ(screen_->Zoom().Steps().size(), 1U);
    EXPECT_EQ(screen_->Zoom().Steps()[0].keys, ZoomKeys::Reset);
    EXPECT_EQ(screen_->Zoom().ZoomSet(), 100);
    EXPECT_FALSE(screen_->chordPending);
    EXPECT_EQ(session_->server_.Events("ratio").back()["ratio"].get<double>(), 1.0);
}

TEST_F(GameScreenE2e, ClicksLandOnTheControlsWithEitherPointerMapping) {
    Browser game(*session_, "seed=9", {10, 10});
    ASSERT_NE(game.window, kNoWindow);
    const Point start{900, 700};
    desktop_->MovePointer(start);
    const std::size_t pressesBefore = session_->server_.Events("press").size();

    // Let's Play with a randomised primary click; the pointer comes back.
    const Point corner = PageToWindow(game.window, {kLetsPlay.left, kLetsPlay.top});
    ASSERT_TRUE(mouse_->ClickInRect(
        game.window,
        {corner.x, corner.y, corner.x + kLetsPlay.Width(), corner.y + kLetsPlay.Height()},
        MouseButton::Primary, CursorRestore::Yes, ClickCount::Single, 0, 0));
    ASSERT_TRUE(
        WaitFor([&] { return session_->server_.Events("press").size() > pressesBefore; }, 5s));
    auto presses = session_->server_.Events("press");
    EXPECT_EQ(presses.back()["control"], "letsplay");
    EXPECT_EQ(presses.back()["button"], 0);
    EXPECT_EQ(desktop_->PointerPosition(), start);

    // No Thanks with the secondary button, as the board presses table controls.
    const Point noThanks = PageToScreen(game.window, kNoThanks);
    mouse_->MoveMouseAbsolute(noThanks.x, noThanks.y);
    desktop_->Button(mouse_->Physical(MouseButton::Secondary), Press::Down);
    desktop_->Button(mouse_->Physical(MouseButton::Secondary), Press::Up);
    ASSERT_TRUE(
        WaitFor([&] { return session_->server_.Events("press").size() > pressesBefore + 1; }, 5s));
    presses = session_->server_.Events("press");
    EXPECT_EQ(presses.back()["control"], "sidebet-none");
    EXPECT_EQ(presses.back()["button"], 2);

    // Swapped buttons: the primary click still reaches the page as the primary button.
    RunCommand({"xmodmap", "-e", "pointer = 3 2 1"}, {"DISPLAY=" + session_->x_.DisplayName()});
    ASSERT_TRUE(WaitFor([&] { return desktop_->ButtonsSwapped(); }, 5s));
    const Point chip = PageToWindow(game.window, kChip25);
    const bool clicked =
        mouse_->ClickInRect(game.window, {chip.x - 3, chip.y - 3, chip.x + 3, chip.y + 3},
                            MouseButton::Primary, CursorRestore::Yes, ClickCount::Single, 0, 0);
    RunCommand({"xmodmap", "-e", "pointer = 1 2 3"}, {"DISPLAY=" + session_->x_.DisplayName()});
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(
        WaitFor([&] { return session_->server_.Events("press").size() > pressesBefore + 2; }, 5s));
    presses = session_->server_.Events("press");
    EXPECT_EQ(presses.back()["control"], "chip25");
    EXPECT_EQ(presses.back()["button"], 0);
    // Back where the pointer was before this click.
    EXPECT_EQ(desktop_->PointerPosition(), noThanks);
}

TEST_F(GameScreenE2e, ReadsTheEndPanelsTokenCount) {
    const std::size_t games = session_->server_.Events("game").size();
    Browser game(*session_, "scene=endpanel&seed=5", {60, 40});
    ASSERT_NE(game.window, kNoWindow);
    ASSERT_TRUE(WaitFor([&] { return session_->server_.Events("game").size() > games; }, 10s));
    const int tokens = session_->server_.Events("game").back()["tokens"].get<int>();
    ASSERT_TRUE(LocateWithin(6));
    EXPECT_EQ(screen_->GetOrigin(), PageToWindow(game.window, game.origin));
    EXPECT_EQ(screen_->FindEndPanel(PanelClick::No), 'X');
    EXPECT_EQ(screen_->ReadEndPanelTokens(), tokens);
}

} // namespace
} // namespace tabrovo::e2e
