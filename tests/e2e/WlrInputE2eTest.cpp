// The wlroots virtual pointer and keyboard on a private headless sway, with the practice table
// in Chromium as a native Wayland client: the program's finder places the game in the
// compositor's screen copy, the virtual devices press, and the page's truth log says where each
// press landed and what the keys did. Then the screen copy alone, on the scale the compositor
// gives its output. (An output's going away is tested against a compositor of the tests' own,
// tests/unit/platform/WlrScreencopyTest.cpp: sway 1.7 can neither unplug nor disable its headless
// output.)

#include "E2eSupport.h"
#include "ProgramBitmaps.h"
#include "RecordingLog.h"
#include "WaylandSession.h"
#include "platform/SystemClock.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/wayland/ScreenWindows.h"
#include "platform/wayland/StreamCapture.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WlrScreencopy.h"
#include "platform/wayland/WlrVirtualInput.h"
#include "screen/GameScreen.h"
#include "screen/Mouse.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tabrovo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One press and what the page must log for it: the screen it is made on, the page's pixel it
// is aimed at, the button, and the page's names for the button and the control hit (none for
// an empty spot).
struct PressCase {
    const char* screen;
    Point page;
    PhysicalButton button;
    int pageButton;
    const char* control;
};

class WlrInputE2e : public ::testing::Test {
protected:
    void SetUp() override {
        sway_ = std::make_unique<WaylandSession>("sway-session", "SWAY_PID");
        ASSERT_TRUE(sway_->IsReady()) << "no headless sway: " << sway_->Errors();
        // sway places the page's window at the screen's top-left corner, without a frame. The
        // browser draws at the output's own scale, as it does for a user.
        const std::size_t layouts = server_.Events("layout").size();
        browser_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{ProjectRoot() + "/practice-table/open", "--wayland", "--url",
                                     server_.Url(), "--query", "seed=9", "--size", "760,520",
                                     "--scale", "desktop"},
            sway_->Environment());
        ASSERT_TRUE(WaitFor([&] { return server_.Events("layout").size() > layouts; }, 40s, 200ms))
            << "the page did not open";
        wayland_ = WaylandConnection::Open(sway_->Display().c_str());
        ASSERT_NE(wayland_, nullptr);
        copy_ = WlrScreencopy::Open(*wayland_);
        ASSERT_NE(copy_, nullptr);
        input_ = WlrVirtualInput::Open(*copy_);
        ASSERT_NE(input_, nullptr);
        ASSERT_TRUE(WaitFor([&] { return copy_->FrameSize().has_value(); }, 10s));
    }

    // Presses at `screenPoint` once the page shows `press.screen`, and checks the page's
    // account: one press, at the page's pixel aimed at, with the button and control expected.
    void PressAndJudge(const PressCase& press, Point screenPoint) {
        SCOPED_TRACE(std::string(press.control != nullptr ? press.control : "empty spot") +
                     " at page (" + std::to_string(press.page.x) + ", " +
                     std::to_string(press.page.y) + "), screen (" + std::to_string(screenPoint.x) +
                     ", " + std::to_string(screenPoint.y) + ")");
        ASSERT_TRUE(WaitFor(
            [&] {
                const auto screens = server_.Events("screen");
                return !screens.empty() && screens.back()["screen"] == press.screen;
            },
            5s))
            << "the page does not show " << press.screen;
        const std::size_t before = server_.Events("press").size();
        input_->MovePointer(screenPoint);
        input_->Button(press.button, Press::Down);
        input_->Button(press.button, Press::Up);
        ASSERT_TRUE(WaitFor([&] { return server_.Events("press").size() > before; }, 5s))
            << "the page saw no press";
        std::this_thread::sleep_for(200ms);
        const auto presses = server_.Events("press");
        ASSERT_EQ(presses.size(), before + 1);
        const auto& logged = presses.back();
        EXPECT_EQ(logged["x"], press.page.x);
        EXPECT_EQ(logged["y"], press.page.y);
        EXPECT_EQ(logged["button"], press.pageButton);
        if (press.control != nullptr) {
            EXPECT_EQ(logged["control"], press.control);
        } else {
            EXPECT_TRUE(logged["control"].is_null()) << logged.dump();
        }
    }

    // The page's zooms that the page has logged since it opened, in percent: the browser's
    // device pixel ratio is a float, 0.9 only to within its precision.
    std::vector<long> Zooms() const {
        std::vector<long> zooms;
        for (const auto& event : server_.Events("ratio")) {
            zooms.push_back(std::lround(event["ratio"].get<double>() * 100));
        }
        return zooms;
    }
    // Whether sway has given the page's window the keyboard's focus.
    bool PageFocused() const {
        std::string tree;
        if (RunCommand({"swaymsg", "-s", sway_->Value("SWAYSOCK"), "-t", "get_tree", "-r"}, {},
                       &tree) != 0) {
            return false;
        }
        std::vector<nlohmann::json> nodes{nlohmann::json::parse(tree, nullptr, false)};
        while (!nodes.empty()) {
            const nlohmann::json node = nodes.back();
            nodes.pop_back();
            if (node.value("focused", false)) {
                const auto app = node.find("app_id");
                return app != node.end() && app->is_string() &&
                       app->get<std::string>().rfind("chrome-", 0) == 0;
            }
            for (const char* children : {"nodes", "floating_nodes"}) {
                if (node.contains(children)) {
                    nodes.insert(nodes.end(), node[children].begin(), node[children].end());
                }
            }
        }
        return false;
    }
    // Presses the keys in order and lets them go in the reverse order, as a hand does a chord.
    static void Keys(InputSystem& keyboard, std::initializer_list<Key> keys) {
        for (const Key key : keys) {
            keyboard.KeyEvent(key, Press::Down);
        }
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
            keyboard.KeyEvent(*key, Press::Up);
        }
    }

    std::unique_ptr<WaylandSession> sway_;
    PracticeTableServer server_;
    std::unique_ptr<ChildProcess> browser_;
    // The one connection the screen copy and the devices share, which goes after them.
    std::unique_ptr<WaylandConnection> wayland_;
    std::unique_ptr<WlrScreencopy> copy_;
    std::unique_ptr<WlrVirtualInput> input_;
};

TEST_F(WlrInputE2e, PressesLandOnThePixelAimedAtOnOutputsAtScale100And150) {
    // The program's finder places the game in the screen copy's frame; the page lies around
    // it as the page's layout says.
    ScreenWindows windows(*copy_);
    StreamCapture capture(*copy_);
    SystemClock clock;
    Mouse mouse(*input_, windows, clock, 5);
    const EmbeddedBitmapResources resources(ProgramBitmaps());
    GameScreen finder(windows, capture, *input_, clock, mouse, resources);
    ASSERT_TRUE(WaitFor([&] { return finder.Locate(); }, 20s, 100ms))
        << "the game was not found in the screen copy";
    const Point game = finder.WindowPointToScreen(finder.window, finder.originX, finder.originY);
    const auto origin = server_.Events("layout").back()["origin"];
    const Point page{game.x - origin[0].get<int>(), game.y - origin[1].get<int>()};

    // Let's Play, an empty spot of the side-bet screen, No Thanks, then a chip of the table;
    // each button once.
    const PressCase atScale100[] = {
        {"letsplay", {491, 415}, PhysicalButton::Left, 0, "letsplay"},
        {"sidebet", {101, 57}, PhysicalButton::Left, 0, nullptr},
        {"sidebet", {488, 414}, PhysicalButton::Right, 2, "sidebet-none"},
        {"betting", {468, 383}, PhysicalButton::Middle, 1, "chip25"},
    };
    for (const PressCase& press : atScale100) {
        PressAndJudge(press, {page.x + press.page.x, page.y + press.page.y});
    }

    // At 150 % the output's 1280 x 800 pixels show 853 x 533 of the desktop's layout, where the
    // page keeps its place and size; Chromium draws it at the output's scale, rounded up to 2 by
    // sway, and the compositor shrinks that to 1.5. The layout's pixel n is covered by the
    // frame's pixels from 1.5 n on, the first of them (3 n + 1) / 2. Odd places, whose pixels
    // begin half-way through a frame pixel, and even ones.
    ASSERT_EQ(RunCommand({"swaymsg", "-s", sway_->Value("SWAYSOCK"), "output", "HEADLESS-1",
                          "scale", "1.5"},
                         {}),
              0);
    ASSERT_TRUE(WaitFor([&] { return !server_.Events("ratio").empty(); }, 10s))
        << "the page was not drawn anew at the output's scale";
    const auto framePixel = [](int layout) { return (3 * layout + 1) / 2; };
    const PressCase atScale150[] = {
        {"betting", {423, 377}, PhysicalButton::Left, 0, "chip10"},
        {"betting", {101, 57}, PhysicalButton::Left, 0, nullptr},
        {"betting", {562, 375}, PhysicalButton::Right, 2, "chip250"},
    };
    // The output stays at the layout's origin, where the frame's pixels are the screen's.
    ASSERT_EQ(copy_->Origin(), (Point{0, 0}));
    for (const PressCase& press : atScale150) {
        PressAndJudge(press,
                      {framePixel(page.x + press.page.x), framePixel(page.y + press.page.y)});
    }
}

TEST_F(WlrInputE2e, ControlMinusIsAChordThatZoomsThePageOutAndControlZeroBringsItBack) {
    // A second virtual keyboard stands for the user's own: a key of it between two chords of
    // the program's makes the seat switch keyboards, and the page their keymaps, each time.
    const auto user = WlrVirtualInput::Open(*copy_);
    ASSERT_NE(user, nullptr);
    ASSERT_TRUE(WaitFor([&] { return PageFocused(); }, 10s, 100ms)) << "the page has no focus";

    // Minus alone zooms nothing; with Control held it steps Chromium's zoom from 100 to 90 %.
    Keys(*input_, {Key::Minus});
    Keys(*input_, {Key::Control, Key::Minus});
    ASSERT_TRUE(WaitFor([&] { return !Zooms().empty(); }, 5s)) << "the page did not zoom";
    Keys(*user, {Key::Minus});
    Keys(*input_, {Key::Control, Key::Digit0});
    ASSERT_TRUE(WaitFor([&] { return Zooms().size() >= 2; }, 5s)) << "the zoom did not go back";
    // Control was let go: minus alone zooms nothing again, and the next chord zooms once.
    Keys(*user, {Key::Minus});
    Keys(*input_, {Key::Minus});
    Keys(*input_, {Key::Control, Key::Minus});
    ASSERT_TRUE(WaitFor([&] { return Zooms().size() >= 3; }, 5s));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Zooms(), (std::vector<long>{90, 100, 90}));
}

// The screen copy and the virtual devices on their one connection to a private headless sway,
// without a page.
class WaylandScreenE2e : public ::testing::Test {
protected:
    void SetUp() override {
        sway_ = std::make_unique<WaylandSession>("sway-session", "SWAY_PID");
        ASSERT_TRUE(sway_->IsReady()) << "no headless sway: " << sway_->Errors();
        wayland_ = WaylandConnection::Open(sway_->Display().c_str());
        ASSERT_NE(wayland_, nullptr);
        copy_ = WlrScreencopy::Open(*wayland_);
        ASSERT_NE(copy_, nullptr);
        input_ = WlrVirtualInput::Open(*copy_);
        ASSERT_NE(input_, nullptr);
        ASSERT_TRUE(WaitFor([&] { return copy_->FrameSize().has_value(); }, 10s));
    }
    bool Sway(std::vector<std::string> command) const {
        command.insert(command.begin(), {"swaymsg", "-s", sway_->Value("SWAYSOCK")});
        std::string output;
        const bool done = RunCommand(command, {}, &output) == 0;
        EXPECT_TRUE(done) << output;
        return done;
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const auto& line : log_.Lines()) {
                std::cerr << "log: " << line.second << '\n';
            }
        }
    }

    test::RecordingLog log_;
    std::unique_ptr<WaylandSession> sway_;
    std::unique_ptr<WaylandConnection> wayland_;
    std::unique_ptr<WlrScreencopy> copy_;
    std::unique_ptr<WlrVirtualInput> input_;
};

TEST_F(WaylandScreenE2e, TheDesktopsScaleIsTheOutputsAt100And200And150) {
    const ScreenWindows windows(*copy_);
    EXPECT_EQ(windows.DesktopScalePercent(), 100);
    const struct {
        const char* scale;
        int percent;
    } scales[] = {{"2", 200}, {"1.5", 150}, {"1", 100}};
    for (const auto& scale : scales) {
        SCOPED_TRACE(std::string("output scale ") + scale.scale);
        ASSERT_TRUE(Sway({"output", "HEADLESS-1", "scale", scale.scale}));
        EXPECT_TRUE(WaitFor([&] { return windows.DesktopScalePercent() == scale.percent; }, 5s))
            << "the desktop's scale is said to be " << windows.DesktopScalePercent() << " %";
        // The frames are the output's pixels at every scale.
        EXPECT_EQ(copy_->FrameSize(), (Size{1280, 800}));
    }
}

} // namespace
} // namespace tabrovo::e2e
