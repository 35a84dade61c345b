#pragma once

// A private X session with the practice table's server, and Chromium windows on the table.

#include "E2eSupport.h"
#include "XSession.h"
#include "platform/x11/X11Desktop.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace tabrovo::e2e {

using namespace std::chrono_literals;

class Session {
public:
    explicit Session(Size screen = {1280, 800})
        : x_(test::XSessionOptions{screen.width, screen.height, 24, test::WindowManager::Openbox}),
          desktop_(x_.IsReady() ? X11Desktop::Open(x_.DisplayName().c_str()) : nullptr) {}
    test::XSession x_;
    std::unique_ptr<X11Desktop> desktop_;
    PracticeTableServer server_;
};

// One browser window on the practice table (Chromium's app window unless said otherwise), drawn
// at a device scale ("desktop": the desktop's own).
class Browser {
public:
    // `kind` is chromium or firefox; `windowClass` Chromium's window class when not its own, as
    // a browser built on it has.
    Browser(Session& session, const std::string& query, Point position, Size size = {760, 520},
            const std::string& scale = "1", const std::string& kind = "chromium",
            const std::string& windowClass = "") {
        const std::string profile = std::filesystem::temp_directory_path().string() +
                                    "/tabrovo-profile-" + std::to_string(++count_) + "-" +
                                    std::to_string(getpid());
        std::filesystem::create_directories(profile);
        const auto before = session.desktop_->TopLevelWindows();
        const std::size_t layouts = session.server_.Events("layout").size();
        std::vector<std::string> command{
            ProjectRoot() + "/practice-table/open",
            "--url",
            session.server_.Url(),
            "--query",
            query,
            "--position",
            std::to_string(position.x) + "," + std::to_string(position.y),
            "--size",
            std::to_string(size.width) + "," + std::to_string(size.height),
            "--profile",
            profile,
            "--scale",
            scale,
            "--browser",
            kind};
        if (!windowClass.empty()) {
            command.insert(command.end(), {"--class", windowClass});
        }
        process_ = std::make_unique<ChildProcess>(
            command, std::vector<std::string>{"DISPLAY=" + session.x_.DisplayName()});
        auto& desktop = *session.desktop_;
        WaitFor(
            [&] {
                for (const WindowHandle w : desktop.TopLevelWindows()) {
                    if (std::find(before.begin(), before.end(), w) == before.end() &&
                        (desktop.IsBrowserWindow(w) ||
                         (!windowClass.empty() && desktop.ClassName(w) == windowClass)) &&
                        desktop.Title(w).find("Kessaly") != std::string::npos &&
                        desktop.IsVisible(w)) {
                        window = w;
                        return true;
                    }
                }
                return false;
            },
            30s);
        // The page has drawn once it has logged its layout, which holds the game origin.
        WaitFor([&] { return session.server_.Events("layout").size() > layouts; }, 30s);
        const auto logged = session.server_.Events("layout");
        if (logged.size() > layouts) {
            origin = {logged.back()["origin"][0].get<int>(), logged.back()["origin"][1].get<int>()};
        }
        std::this_thread::sleep_for(500ms);
        profile_ = profile;
    }
    ~Browser() {
        process_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(profile_, ignored);
    }

    WindowHandle window = kNoWindow;
    // The game origin in page pixels, as the page logged it.
    Point origin{-1, -1};

private:
    static inline int count_ = 0;
    std::unique_ptr<ChildProcess> process_;
    std::string profile_;
};

} // namespace tabrovo::e2e
