// Started from a desktop's menu, the program shows why it cannot work in a window, not only on
// a standard error nobody reads: here it is told to read X11 on a Wayland desktop that has no
// X11 display, on a real headless sway. And --platform is the program's own option, not Qt's.

#include "E2eDesktop.h"
#include "WaylandSession.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tabrovo::e2e {
namespace {

using namespace std::chrono_literals;

// The title of a window of sway's tree whose app id starts with "tabrovo"; empty when none.
std::string ProgramWindowTitle(const WaylandSession& session) {
    std::string tree;
    if (RunCommand({"swaymsg", "-t", "get_tree", "-r"}, session.Environment(), &tree) != 0) {
        return {};
    }
    std::string title;
    std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& node) {
        const auto app = node.value("app_id", nlohmann::json());
        if (app.is_string() && app.get<std::string>().rfind("tabrovo", 0) == 0 &&
            node.value("name", nlohmann::json()).is_string()) {
            title = node["name"].get<std::string>();
        }
        for (const char* children : {"nodes", "floating_nodes"}) {
            for (const auto& child : node.value(children, nlohmann::json::array())) {
                find(child);
            }
        }
    };
    find(nlohmann::json::parse(tree, nullptr, false));
    return title;
}

TEST(StartFailureE2eTest, ADesktopTheProgramCannotReadIsNamedInAWindowAndItEndsWithStatusOne) {
    WaylandSession session("sway-session", "SWAY_PID");
    ASSERT_TRUE(session.IsReady()) << "no headless sway: " << session.Errors();
    const std::string folder = std::filesystem::temp_directory_path().string() +
                               "/tabrovo-start-failure-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    std::vector<std::string> command = {TABROVO_PROGRAM, "--platform", "x11"};
    if (!session.User().empty()) {
        command.insert(command.begin(), {"setpriv", "--reuid=" + session.User(),
                                         "--regid=" + session.User(), "--init-groups"});
        std::filesystem::permissions(folder, std::filesystem::perms::all);
    }
    std::vector<std::string> env = session.Environment();
    env.push_back("XDG_STATE_HOME=" + folder);
    env.push_back("HOME=" + folder);
    ChildProcess program(command, env);

    ASSERT_TRUE(WaitFor([&] { return ProgramWindowTitle(session) == "Tabrovo"; }, 20s, 200ms))
        << "no window told why";
    EXPECT_FALSE(program.WaitExit(500ms)) << "the program ended before the window was closed";
    ASSERT_EQ(RunCommand({"swaymsg", "[app_id=\"^tabrovo\"] kill"}, session.Environment()), 0);
    // What the program logged says where it stayed, should it not end.
    ASSERT_TRUE(program.WaitExit(20s)) << [&] {
        std::ifstream file(folder + "/tabrovo/tabrovo.log");
        return std::string(std::istreambuf_iterator<char>(file), {});
    }();
    EXPECT_EQ(program.ExitStatus(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST(StartFailureE2eTest, ThePlatformOptionChoosesTheDesktopAndIsNotQts) {
    // Qt would take --platform x11 for a plugin of its own, which it does not have, and end.
    Session session;
    ASSERT_TRUE(session.x_.IsReady() && session.desktop_) << session.x_.Error();
    const std::string folder = std::filesystem::temp_directory_path().string() +
                               "/tabrovo-platform-option-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    ChildProcess program({TABROVO_PROGRAM, "--platform", "x11"},
                         {"DISPLAY=" + session.x_.DisplayName(), "XDG_STATE_HOME=" + folder});
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const WindowHandle w : session.desktop_->TopLevelWindows()) {
                if (session.desktop_->Title(w).rfind("Tabrovo 2.3", 0) == 0) {
                    return true;
                }
            }
            return false;
        },
        20s, 200ms))
        << "no window";
    EXPECT_FALSE(program.WaitExit(100ms));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace
} // namespace tabrovo::e2e
