// `tabrovo --diagnose` on a private X server with the practice table in Chromium: one reading
// of the real screen through xcb, its cause named when the user has zoomed the page or
// another window covers the game.

#include "E2eDesktop.h"

#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

namespace tabrovo::e2e {
namespace {

// The program's diagnosis of the session's screen: its exit status and what it printed.
int Diagnose(Session& session, const std::string& stateHome, std::string& out) {
    return RunCommand({TABROVO_PROGRAM, "--diagnose"},
                      {"DISPLAY=" + session.x_.DisplayName(), "XDG_STATE_HOME=" + stateHome}, &out);
}

TEST(DiagnoseE2eTest, ThePageAsShownIsReadAndAZoomTo110PercentOrACoveringWindowIsNamed) {
    Session session;
    ASSERT_TRUE(session.x_.IsReady() && session.desktop_) << session.x_.Error();
    Browser browser(session, "scene=playing&seed=2", Point{40, 30});
    ASSERT_NE(browser.window, kNoWindow) << "the practice table did not open";
    const std::string stateHome = std::filesystem::temp_directory_path().string() +
                                  "/tabrovo-diagnose-e2e-" + std::to_string(getpid());
    const auto outer = session.desktop_->OuterRect(browser.window);
    ASSERT_TRUE(outer);

    // As shown: found at the page's origin inside the browser's window.
    std::string out;
    EXPECT_EQ(Diagnose(session, stateHome, out), 0) << out;
    EXPECT_EQ(out.rfind("game: found at ", 0), 0U) << out;
    EXPECT_NE(out.find("table: playing table"), std::string::npos) << out;
    EXPECT_NE(out.find("class Chromium"), std::string::npos) << out;

    // Control+plus, as a user zooms the page: Chromium's next level is 110 %.
    const std::size_t ratios = session.server_.Events("ratio").size();
    ASSERT_EQ(RunCommand({"xdotool", "windowactivate", "--sync", std::to_string(browser.window),
                          "key", "--clearmodifiers", "ctrl+plus"},
                         {"DISPLAY=" + session.x_.DisplayName()}),
              0);
    ASSERT_TRUE(WaitFor([&] { return session.server_.Events("ratio").size() > ratios; }, 10s))
        << "the page was not zoomed";
    EXPECT_NEAR(session.server_.Events("ratio").back()["ratio"].get<double>(), 1.1, 1e-6);
    // The page may be drawn anew a moment after its zoom changed: each diagnosis is a new
    // look, until one sees it at its new scale.
    int status = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            status = Diagnose(session, stateHome, out);
            return out.rfind("game: not found\nscale: 110 %\n", 0) == 0;
        },
        10s, 200ms))
        << out;
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("The game is drawn at 110 %"), std::string::npos) << out;
    EXPECT_NE(out.find("Control+0"), std::string::npos) << out;

    // Back at 100 %, another window over the whole game: not found, and the window is named.
    ASSERT_EQ(RunCommand({"xdotool", "windowactivate", "--sync", std::to_string(browser.window),
                          "key", "--clearmodifiers", "ctrl+0"},
                         {"DISPLAY=" + session.x_.DisplayName()}),
              0);
    ASSERT_TRUE(WaitFor(
        [&] {
            return std::abs(session.server_.Events("ratio").back()["ratio"].get<double>() - 1.0) <
                   1e-6;
        },
        10s));
    const std::string geometry = std::to_string(outer->Width()) + "x" +
                                 std::to_string(outer->Height()) + "+" +
                                 std::to_string(outer->left) + "+" + std::to_string(outer->top);
    ChildProcess cover({"xmessage", "-geometry", geometry, "A window over the game"},
                       {"DISPLAY=" + session.x_.DisplayName()});
    ASSERT_TRUE(WaitFor(
        [&] {
            Diagnose(session, stateHome, out);
            return out.find("\"xmessage\"") != std::string::npos;
        },
        10s, 300ms))
        << out;
    EXPECT_EQ(Diagnose(session, stateHome, out), 1) << out;
    EXPECT_EQ(out.rfind("game: not found\n", 0), 0U) << out;
    // The window in front is the one searched, and said to be no browser.
    EXPECT_NE(out.find("the game is not showing in this window"), std::string::npos) << out;
    EXPECT_NE(out.find("Searched the front one: \"xmessage\" (class Xmessage)"), std::string::npos)
        << out;
    EXPECT_NE(out.find("not a browser the program knows"), std::string::npos) << out;
    std::filesystem::remove_all(stateHome);
}

TEST(DiagnoseE2eTest, ADesktopScaledTo150PercentWithoutZoomIsReadAsDrawn) {
    Session session;
    ASSERT_TRUE(session.x_.IsReady() && session.desktop_) << session.x_.Error();
    // The desktop says 150 % (144 dpi), and the browser draws the page at that scale.
    const std::string stateHome = std::filesystem::temp_directory_path().string() +
                                  "/tabrovo-diagnose-scaled-" + std::to_string(getpid());
    std::filesystem::create_directories(stateHome);
    const std::string resources = stateHome + "/resources";
    std::ofstream(resources) << "Xft.dpi:\t144\n";
    ASSERT_EQ(RunCommand({"xrdb", "-merge", resources}, {"DISPLAY=" + session.x_.DisplayName()}),
              0);
    Browser browser(session, "scene=playing&seed=2", Point{10, 10}, {1160, 760}, "desktop");
    ASSERT_NE(browser.window, kNoWindow) << "the practice table did not open";

    // A diagnosis presses nothing, so no zoom comes: the game is read as drawn, by similarity.
    // The browser may draw its first picture at another size: each diagnosis is a new look,
    // until one sees the page at the desktop's scale and reads its table.
    std::string out;
    int status = 1;
    EXPECT_TRUE(WaitFor(
        [&] {
            status = Diagnose(session, stateHome, out);
            return out.find("table: playing table\n") != std::string::npos;
        },
        10s, 200ms))
        << out;
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.rfind("game: found at ", 0), 0U) << out;
    EXPECT_NE(out.find("dealer: 9H ??"), std::string::npos) << out;
    std::filesystem::remove_all(stateHome);
}

} // namespace
} // namespace tabrovo::e2e
