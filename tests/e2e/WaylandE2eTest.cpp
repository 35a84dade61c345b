// The real program on Wayland desktops, each private and headless: sway (wlroots), read
// through the compositor's screen copy, and GNOME's mutter, read through the desktop portal
// and PipeWire with the user's leave asked once. The practice table is shown by Chromium as a
// native Wayland client, and Tabrovo is one too.

#include "E2eJudge.h"
#include "E2eSupport.h"
#include "WaylandSession.h"
#include "image/Geometry.h"
#include "strategy/CardCount.h"
#include "strategy/Strategy.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <pwd.h>
#include <regex>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tabrovo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One "table read" line of the program's log: the hands, the count and the advice it showed.
struct Reading {
    std::string dealer;
    std::string player;
    int count = 0;
    std::string advice;
};

bool Has(const std::vector<std::string>& messages, const std::string& message) {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// Auto-play as fast as it goes, every game played again, no tray, no count.
constexpr const char* kPlaySettings = "[OPTIONS]\nPlaySpeed=200\nAlwaysHint=1\n"
                                      "AlwaysPlayAgain=1\nMinimizeToTray=0\nCardCount=0\n";

class WaylandE2e : public ::testing::Test {
protected:
    void TearDown() override {
        StopWatchingTheOverview();
        program_.reset();
        // A failure's story is in the program's log, which goes with the folder: its end is
        // printed, and the whole of it is kept beside the page's log of the same run.
        if (HasFailure() && !folder_.empty()) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(test->test_suite_name()) + "." + test->name();
            std::replace(name.begin(), name.end(), '/', '-');
            const fs::path kept = fs::path(TABROVO_E2E_OUTPUT_DIR) / "wayland-failures" / name;
            std::error_code error;
            fs::create_directories(kept, error);
            fs::copy_file(folder_ / "state" / "tabrovo" / "tabrovo.log", kept / "tabrovo.log",
                          fs::copy_options::overwrite_existing, error);
            std::ofstream page(kept / "page.jsonl");
            for (const auto& event : server_.Events()) {
                page << event.dump() << '\n';
            }
            KeepTheDesktopsStory(kept);
            std::cerr << "the whole logs of this run: " << kept << '\n';
            const auto messages = LogMessages();
            const std::size_t from = messages.size() > 200 ? messages.size() - 200 : 0;
            for (std::size_t i = from; i < messages.size(); ++i) {
                std::cerr << "program log: " << messages[i] << '\n';
            }
        }
        browser_.reset();
        session_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The desktop's own logs (its compositor's warnings, its portal's) and, on GNOME, a picture
    // of its screen as the failure left it.
    void KeepTheDesktopsStory(const fs::path& kept) const {
        if (session_ == nullptr || !session_->IsReady()) {
            return;
        }
        std::error_code error;
        fs::copy(fs::path(session_->Value("XDG_RUNTIME_DIR")) / "log", kept / "desktop",
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive, error);
        if (session_->Value("XDG_CURRENT_DESKTOP") != "GNOME" || folder_.empty()) {
            return;
        }
        // Written by the desktop's user, into the program's folder, which is theirs.
        const fs::path picture = folder_ / "screen.png";
        std::string output;
        if (RunTool("mutter-shot", {picture.string()}, &output) == 0) {
            fs::copy_file(picture, kept / "screen.png", fs::copy_options::overwrite_existing,
                          error);
        } else {
            std::cerr << "no picture of the screen: " << output << '\n';
        }
    }
    void StartDesktop(const std::string& script, const std::string& lastLine,
                      const std::string& settings = "[OPTIONS]\nAlwaysHint=1\n",
                      const std::vector<std::string>& arguments = {}) {
        session_ = std::make_unique<WaylandSession>(script, lastLine, arguments);
        ASSERT_TRUE(session_->IsReady())
            << "no headless desktop from " << script << ": " << session_->Errors();
        // The program's folder, settings and log belong to the user it runs as.
        folder_ = fs::temp_directory_path() / ("tabrovo-wayland-" + std::to_string(getpid()));
        fs::create_directories(folder_ / "state");
        fs::copy_file(TABROVO_PROGRAM, folder_ / "tabrovo", fs::copy_options::overwrite_existing);
        std::ofstream(folder_ / "Kessaly.ini") << settings;
        if (!session_->User().empty()) {
            const passwd* user = getpwnam(session_->User().c_str());
            ASSERT_NE(user, nullptr);
            for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
                ASSERT_EQ(chown(entry.path().c_str(), user->pw_uid, user->pw_gid), 0);
            }
            ASSERT_EQ(chown(folder_.c_str(), user->pw_uid, user->pw_gid), 0);
        }
    }
    // Runs `command` as the desktop's user, in its environment and the program's folder's.
    std::unique_ptr<ChildProcess> Run(const std::vector<std::string>& command) const {
        std::vector<std::string> env = session_->Environment();
        env.push_back("HOME=" + folder_.string());
        env.push_back("XDG_STATE_HOME=" + (folder_ / "state").string());
        env.push_back("QT_QPA_PLATFORM=wayland");
        // The GNOME tests press the program's buttons through the accessibility bus.
        env.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        return std::make_unique<ChildProcess>(AsUser(command), env);
    }
    // `command` run by the desktop's user (the session's own, when the test runs as root).
    std::vector<std::string> AsUser(std::vector<std::string> command) const {
        if (!session_->User().empty()) {
            const std::string user = session_->User();
            command.insert(command.begin(),
                           {"setpriv", "--reuid=" + user, "--regid=" + user, "--init-groups"});
        }
        return command;
    }
    void StartProgram() {
        program_ = Run({(folder_ / "tabrovo").string(), "--platform", "wayland"});
    }
    // Answers the portal's screen-share dialog as a user does: Share, or Cancel.
    bool AnswerDialog(bool allow) const {
        // Its reasons, on standard error, go into a failure's message.
        std::string output;
        const int status = RunTool(
            "portal-consent",
            allow ? std::vector<std::string>{} : std::vector<std::string>{"--refuse"}, &output);
        if (status != 0) {
            ADD_FAILURE() << "portal-consent: " << output;
        }
        return status == 0;
    }
    // Runs tests/wayland/`tool` with the desktop's environment and user; `output` gets what it
    // printed, its reasons on standard error included.
    int RunTool(const std::string& tool, std::vector<std::string> arguments,
                std::string* output) const {
        arguments.insert(arguments.begin(), {"bash", "-c", "exec \"$0\" \"$@\" 2>&1",
                                             ProjectRoot() + "/tests/wayland/" + tool});
        std::vector<std::string> env = session_->Environment();
        env.push_back("SESSION_USER=" + session_->User());
        return RunCommand(arguments, env, output);
    }
    // Runs `command` to its end as the desktop's user, in its environment.
    int RunAsUser(const std::vector<std::string>& command, std::string* output) const {
        return RunCommand(AsUser(command), session_->Environment(), output);
    }
    // The page in Chromium; `size` holds the page with the frame the desktop draws.
    // `scale` is the device scale the browser draws at ("desktop": the output's own).
    void OpenTable(const std::string& query, const std::string& size,
                   const std::string& scale = "1", const std::string& browser = "chromium") {
        const std::size_t layouts = server_.Events("layout").size();
        std::vector<std::string> command{ProjectRoot() + "/practice-table/open",
                                         "--wayland",
                                         "--browser",
                                         browser,
                                         "--url",
                                         server_.Url(),
                                         "--query",
                                         query,
                                         "--size",
                                         size,
                                         "--scale",
                                         scale};
        std::vector<std::string> env = session_->Environment();
        // Firefox runs in no session but its own user's ("Running Firefox as root in a regular
        // user's session is not supported").
        // sway runs as a user of its own when started by root, and says whom.
        const std::string user = !session_->User().empty() ? session_->User()
                                 : geteuid() == 0          ? session_->Value("SWAY_USER")
                                                           : std::string();
        if (browser == "firefox" && !user.empty()) {
            command.insert(command.begin(),
                           {"setpriv", "--reuid=" + user, "--regid=" + user, "--init-groups"});
            // The program's folder is that user's only where the program runs as it.
            const passwd* account = getpwnam(user.c_str());
            ASSERT_NE(account, nullptr);
            env.push_back("HOME=" + (session_->User().empty() ? std::string(account->pw_dir)
                                                              : folder_.string()));
        }
        browser_ = std::make_unique<ChildProcess>(command, env);
        ASSERT_TRUE(WaitFor([&] { return server_.Events("layout").size() > layouts; }, 40s, 200ms));
    }
    std::vector<std::string> LogMessages() const {
        return ProgramLogMessages((folder_ / "state").string());
    }
    bool Logged(const std::string& message) const { return Has(LogMessages(), message); }
    std::vector<Reading> Readings() const {
        std::vector<Reading> readings;
        const std::regex line(
            R"(^table read: dealer \[(.*)\] player \[(.*?)\](?: aside \[.*\])? count (-?\d+) advice (\S+)$)");
        for (const std::string& message : LogMessages()) {
            std::smatch match;
            if (std::regex_match(message, match, line)) {
                readings.push_back({match[1], match[2], std::stoi(match[3]), match[4]});
            }
        }
        return readings;
    }

    // The page plays one game by itself, a press every 2.5 s, so that the program, reading
    // every 0.9 s, sees every table it deals. Every table at which the player was to play was
    // read with its cards and advised as the strategy plays it; the count shown is the Hi-Lo
    // count of the tables read, in the order they were read; nothing was pressed but by the
    // page's own script.
    void PlayAGameAndJudgeTheReadings(const std::string& size) {
        OpenTable("seed=11&rounds=5&speed=0&script=auto&step=2500&games=1", size);
        EXPECT_TRUE(WaitFor([&] { return Logged("status: Monitoring game"); }, 20s, 200ms));
        ASSERT_TRUE(WaitFor([&] { return !server_.Events("game").empty(); }, 240s, 500ms))
            << "the page did not finish its game";

        const auto readings = Readings();
        const auto events = server_.Events();
        int judged = 0;
        bool splitThisRound = false;
        for (const auto& event : events) {
            if (event["ev"] == "press" && event["control"] == "deal") {
                splitThisRound = false;
            }
            if (event["ev"] == "press" && event["control"] == "split") {
                splitThisRound = true;
            }
            if (event["ev"] != "table" || !Offers(event, "hit")) {
                continue;
            }
            const std::string dealer = test::CardNames(event["dealer"]);
            const std::string player = test::CardNames(event["player"]);
            const auto read = std::find_if(readings.begin(), readings.end(), [&](const Reading& r) {
                return r.dealer == dealer && r.player == player;
            });
            if (read == readings.end()) {
                ADD_FAILURE() << "never read: dealer [" << dealer << "] player [" << player << "]";
                continue;
            }
            ++judged;
            const Play play =
                DecideOffered(Hand(event["player"]), Hand(event["dealer"]), 0, {},
                              Offers(event, "split") && !splitThisRound, Offers(event, "double"));
            EXPECT_EQ(read->advice, PlayControl(play))
                << "dealer [" << dealer << "] player [" << player << "]";
        }
        EXPECT_GE(judged, 3) << "too few dealt tables to judge";
        RecordProperty("tables judged", judged);

        CardCount count;
        for (const Reading& reading : readings) {
            const auto table = std::find_if(events.begin(), events.end(), [&](const auto& event) {
                return event["ev"] == "table" &&
                       test::CardNames(event["dealer"]) == reading.dealer &&
                       test::CardNames(event["player"]) == reading.player;
            });
            ASSERT_NE(table, events.end())
                << "read a table the page never showed: dealer [" << reading.dealer << "] player ["
                << reading.player << "]";
            count.RecordReading(Hand((*table)["player"]), Hand((*table)["dealer"]),
                                Offers(*table, "deal") ? DealButton::Visible : DealButton::Hidden);
            EXPECT_EQ(reading.count, count.RunningCount())
                << "dealer [" << reading.dealer << "] player [" << reading.player << "]";
        }
        for (const auto& press : server_.Events("press")) {
            EXPECT_FALSE(press["control"].is_null()) << press.dump();
        }
        for (const std::string& message : LogMessages()) {
            EXPECT_NE(message.rfind("click ", 0), 0u) << "the program pressed: " << message;
        }
    }

    int Count(const std::string& kind, const std::string& control = "") const {
        int count = 0;
        for (const auto& event : server_.Events(kind)) {
            count += control.empty() || event["control"] == control ? 1 : 0;
        }
        return count;
    }
    // No press on the page for a while.
    bool Quiet(std::chrono::milliseconds span) const {
        const int before = Count("press");
        std::this_thread::sleep_for(span);
        return Count("press") == before;
    }

    // Presses a button of the program's window with sway's own seat pointer, as the user's
    // mouse would: the window's place from sway's tree, the button's in the skin, which sits
    // at the bottom of the window below the menu bar.
    bool PressOnSway(const std::string& label) const {
        const std::map<std::string, Point> places = {
            {"Start", {120, 236}}, {"Stop", {120, 236}}, {"Play Hint", {12, 270}}};
        std::string tree;
        if (RunCommand({"swaymsg", "-t", "get_tree", "-r"}, session_->Environment(), &tree) != 0) {
            ADD_FAILURE() << "swaymsg: " << tree;
            return false;
        }
        std::optional<Rect> content;
        std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& node) {
            const std::string app = node.value("app_id", nlohmann::json()).is_string()
                                        ? node["app_id"].get<std::string>()
                                        : std::string();
            if (app.rfind("tabrovo", 0) == 0) {
                const auto& outer = node["rect"];
                const auto& inner = node["window_rect"];
                const int left = outer["x"].get<int>() + inner["x"].get<int>();
                const int top = outer["y"].get<int>() + inner["y"].get<int>();
                content = Rect{left, top, left + inner["width"].get<int>(),
                               top + inner["height"].get<int>()};
            }
            for (const char* children : {"nodes", "floating_nodes"}) {
                for (const auto& child : node.value(children, nlohmann::json::array())) {
                    find(child);
                }
            }
        };
        find(nlohmann::json::parse(tree));
        if (!content) {
            ADD_FAILURE() << "no window of the program in sway's tree";
            return false;
        }
        const Point place = places.at(label);
        const int x = content->left + place.x + 48;
        const int y = content->bottom - 328 + place.y + 14;
        for (const std::string& step :
             {"seat seat0 cursor set " + std::to_string(x) + " " + std::to_string(y),
              std::string("seat seat0 cursor press button1"),
              std::string("seat seat0 cursor release button1")}) {
            std::string output;
            if (RunCommand({"swaymsg", step}, session_->Environment(), &output) != 0) {
                ADD_FAILURE() << "swaymsg " << step << ": " << output;
                return false;
            }
            std::this_thread::sleep_for(60ms);
        }
        return true;
    }
    // Presses a button of the program's window through the accessibility bus, as a screen
    // reader's user does (GNOME's headless mutter has no pointer of its own to press with).
    bool PressOnGnome(const std::string& label) const {
        std::vector<std::string> env = session_->Environment();
        env.push_back("SESSION_USER=" + session_->User());
        std::string output;
        const int status = RunCommand({"bash", "-c", "exec \"$0\" \"$@\" 2>&1",
                                       ProjectRoot() + "/tests/wayland/press-button", label},
                                      env, &output);
        if (status != 0) {
            ADD_FAILURE() << "press-button: " << output;
        }
        return status == 0;
    }

    // Play Hint makes one move; Autoplay then plays two whole games, each ended by the site's
    // panel, every play the strategy's and every press on a control; a press on Stop ends it.
    // `press` presses a button of the program's window; `allow` answers the desktop's
    // question for the mouse and keyboard, where it asks one.
    void PlayHintThenTwoGames(const std::function<bool(const std::string&)>& press,
                              const std::function<void()>& allow) {
        OpenTable("seed=8&rounds=3&speed=0", size_, "1", browserName_);
        ASSERT_TRUE(WaitFor([&] { return Logged("status: Monitoring game"); }, 30s, 200ms));

        const int before = Count("press");
        ASSERT_TRUE(press("Play Hint"));
        allow();
        ASSERT_TRUE(WaitFor([&] { return Count("press") > before; }, 30s, 100ms))
            << "Play Hint pressed nothing";
        EXPECT_TRUE(Quiet(3s)) << "Play Hint made more than one move";
        EXPECT_EQ(Count("press"), before + 1);

        // Start and Stop are the same button, named for what it does now.
        AutoplayTwoGames(press);
        EXPECT_TRUE(Logged("auto-play stopped: Stop pressed") ||
                    Logged("auto-play stopped: a press on the program's window"));
    }
    // The same on GNOME Shell, the page in `browser`: the screen shared through the portal, the
    // program's buttons pressed through the accessibility bus, and the desktop's question for
    // its mouse and keyboard answered when the program first wants to press.
    void PlayHintThenTwoGamesOnGnomeShell(const std::string& browser) {
        StartGnomeShell(kPlaySettings);
        StartProgram();
        ASSERT_TRUE(AnswerDialog(true)) << "no screen-share dialog to answer";
        size_ = PageWindowSize(browser);
        browserName_ = browser;
        PlayHintThenTwoGames(
            [&](const std::string& label) { return PressOnGnome(label); },
            [&] { ASSERT_TRUE(AnswerDialog(true)) << "no remote-control dialog"; });
        EXPECT_TRUE(Logged("the desktop gives its pointer and keyboard"));
    }
    // GNOME Shell as GNOME ships it opens on its overview, which a user leaves with Escape; from
    // then on the shell is asked four times a second whether its overview is open, so that an
    // overview the program opened (its top-left hot corner, the Super key) is seen.
    void LeaveOverviewAndWatchIt() {
        std::string output;
        ASSERT_EQ(RunTool("overview", {"leave"}, &output), 0) << output;
        const std::vector<std::string> ask =
            AsUser({"gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                    "/org/gnome/Shell", "--method", "org.freedesktop.DBus.Properties.Get",
                    "org.gnome.Shell", "OverviewActive"});
        overviewWatch_ = std::thread([this, env = session_->Environment(), ask] {
            while (!stopWatch_.load()) {
                std::string answer;
                if (RunCommand(ask, env, &answer) == 0 &&
                    answer.find("true") != std::string::npos) {
                    overviewOpened_ = true;
                }
                std::this_thread::sleep_for(250ms);
            }
        });
    }
    void StopWatchingTheOverview() {
        stopWatch_ = true;
        if (overviewWatch_.joinable()) {
            overviewWatch_.join();
        }
    }
    // GNOME Shell as GNOME ships it (its overview, hot corner, top bar and notifications),
    // headless, with the overview left as a user leaves it at the start.
    void StartGnomeShell(const std::string& settings, std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), "--shell");
        StartDesktop("gnome-session", "SESSION_USER", settings, arguments);
        if (!HasFatalFailure()) {
            LeaveOverviewAndWatchIt();
        }
    }
    bool LoggedStart(const std::string& start) const {
        const auto messages = LogMessages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.rfind(start, 0) == 0; });
    }
    // Autoplay on a game drawn at another scale, whose window does not have the keyboard (the
    // program, started after it, took it): the zoom waits for it and says so, auto-play hands
    // the game the keyboard, the zoom is found by looking, its steps in the log, and two whole
    // games are played; a press on Stop ends it.
    void ZoomThenTwoGames(const std::function<bool(const std::string&)>& press) {
        ASSERT_TRUE(WaitFor([&] { return LoggedStart("game drawn at "); }, 30s, 200ms))
            << "the game was not seen drawn at another scale";
        ASSERT_TRUE(
            WaitFor([&] { return Logged("status: Zoom: bring game to front"); }, 10s, 100ms));
        AutoplayTwoGames(press);
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_TRUE(LoggedStart("zoom step 2 in window")) << "no zoom steps in the log";
        EXPECT_TRUE(Logged("zoom of window 1 set to 50 % for a scale of 200 %") ||
                    Logged("zoom of window 1 set to 67 % for a scale of 150 %"));
        // Where the keyboard follows the pointer, auto-play handed it to the game so.
        EXPECT_TRUE(LoggedStart("pointer rested on the game"));
    }
    // Autoplay pressed (and the desktop's question for its mouse and keyboard answered by
    // `allow`), two whole games played, each ended by the site's panel, then Stop pressed:
    // nothing is pressed after it, and every play was the strategy's.
    void AutoplayTwoGames(
        const std::function<bool(const std::string&)>& press,
        const std::function<void()>& allow = [] {}) {
        ASSERT_TRUE(press("Start"));
        allow();
        ASSERT_TRUE(WaitFor([&] { return Logged("auto-play started"); }, 20s, 100ms));
        const bool played =
            WaitFor([&] { return Count("press", "endpanel-continue") >= 2; }, 400s, 500ms);
        ASSERT_TRUE(press("Stop"));
        ASSERT_TRUE(played) << "fewer than two games"
                            << (overviewOpened_.load() ? " (the overview was opened)" : "");
        EXPECT_TRUE(Quiet(2500ms)) << "presses after Stop";
        ExpectOnlyCorrectPlays();
    }
    // The page opened at the desktop's 200 % in `browser`; once the game is seen drawn so (and
    // the status says `status`, when given), Autoplay finds the zoom by looking and plays two
    // whole games.
    void ZoomAt200ThenTwoGames(const std::string& browser,
                               const std::function<bool(const std::string&)>& press,
                               const std::function<void()>& allow, const std::string& status) {
        OpenTable("seed=27&rounds=2&speed=0", PageWindowSize(browser), "desktop", browser);
        ASSERT_TRUE(WaitFor([&] { return LoggedStart("game drawn at 200 %"); }, 30s, 200ms));
        if (!status.empty()) {
            ASSERT_TRUE(WaitFor([&] { return Logged(status); }, 10s, 100ms));
        }
        AutoplayTwoGames(press, allow);
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_TRUE(LoggedStart("zoom step 2 in window")) << "no zoom steps in the log";
        EXPECT_TRUE(Logged("zoom of window 1 set to 50 % for a scale of 200 %"));
    }
    // A window that holds the page with the frame the desktop, or Firefox itself, draws.
    static std::string PageWindowSize(const std::string& browser) {
        return browser == "firefox" ? "800,640" : "780,565";
    }
    // The log says the game was found resampled and read by similarity.
    void ExpectReadBySimilarity() const {
        const std::vector<std::string> log = LogMessages();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& m) {
            return m.find("read by similarity") != std::string::npos;
        })) << "the game was not read by similarity";
    }
    void ExpectOnlyCorrectPlays() {
        const PlayJudgement judgement = JudgePlays(server_.Events());
        EXPECT_EQ(judgement.pressesOutside, 0);
        EXPECT_TRUE(judgement.wrong.empty()) << judgement.wrong.front();
        EXPECT_GE(judgement.plays, 4);
        RecordProperty("plays judged", judgement.plays);
    }

    // Ends the program and starts it again, with the token the desktop gave the first start
    // kept in the settings file: the new start logs a line that begins with `seen` without a
    // question answered, and says it asked with the token.
    void RestartWithTheKeptLeave(const std::string& seen) {
        program_.reset();
        std::ifstream ini(folder_ / "Kessaly.ini");
        const std::string settings{std::istreambuf_iterator<char>(ini), {}};
        EXPECT_NE(settings.find("RestoreToken="), std::string::npos) << settings;
        const std::size_t before = LogMessages().size();
        StartProgram();
        EXPECT_TRUE(WaitFor(
            [&] {
                const auto messages = LogMessages();
                return messages.size() > before &&
                       std::any_of(messages.begin() + static_cast<long>(before), messages.end(),
                                   [&](const std::string& m) { return m.rfind(seen, 0) == 0; });
            },
            20s, 200ms))
            << "the second start did not see the screen without asking";
        EXPECT_TRUE(Logged("asking the desktop for its screen (with the token of the last start)"));
    }

    std::thread overviewWatch_;
    std::atomic<bool> stopWatch_{false};
    std::atomic<bool> overviewOpened_{false};
    std::unique_ptr<WaylandSession> session_;
    PracticeTableServer server_;
    std::string size_;
    std::string browserName_ = "chromium";
    fs::path folder_;
    std::unique_ptr<ChildProcess> browser_;
    std::unique_ptr<ChildProcess> program_;
};

TEST_F(WaylandE2e, OnSwayTheScreenCopyShowsEveryTableAndTheAdviceIsTheStrategys) {
    StartDesktop("sway-session", "SWAY_PID");
    StartProgram();
    ASSERT_TRUE(WaitFor([&] { return Logged("the screen is read through the wlr-screencopy"); },
                        20s, 100ms))
        << "the program did not take the compositor's screen copy";
    // sway draws no frame around the page's window.
    PlayAGameAndJudgeTheReadings("760,520");
}

TEST_F(WaylandE2e, OnGnomeThePortalAsksOnceAndTheScreenShowsEveryTable) {
    StartGnomeShell("[OPTIONS]\nAlwaysHint=1\n");
    StartProgram();
    ASSERT_TRUE(AnswerDialog(true)) << "no screen-share dialog to answer";
    ASSERT_TRUE(WaitFor([&] { return Logged("PipeWire: first frame of the screen"); }, 20s, 100ms));
    EXPECT_TRUE(Logged("the screen is read through the ScreenCast portal"));
    // mutter draws the window's own title bar and shadow around the page.
    PlayAGameAndJudgeTheReadings("780,565");

    // The token of this start lets the next one see the screen without a question: nobody
    // answers a dialog now.
    RestartWithTheKeptLeave("status: Monitoring game");
}

TEST_F(WaylandE2e, OnGnomeARefusalIsSaidAndAskingAgainSeesTheScreen) {
    StartGnomeShell("[OPTIONS]\nAlwaysHint=1\n");
    // The program, refused, says so and goes on running.
    StartProgram();
    ASSERT_TRUE(AnswerDialog(false));
    EXPECT_TRUE(WaitFor(
        [&] {
            return Logged("the user did not allow the screen to be shared: Screencast canceled");
        },
        10s, 100ms));
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(program_->WaitExit(0ms)) << "the program ended on a refusal";
    program_.reset();

    // Asking again after a refusal brings the dialog back, and allowed, the frames.
    fs::copy_file(TABROVO_PORTAL_CHECK, folder_ / "portal_check");
    if (!session_->User().empty()) {
        const passwd* user = getpwnam(session_->User().c_str());
        ASSERT_EQ(chown((folder_ / "portal_check").c_str(), user->pw_uid, user->pw_gid), 0);
    }
    auto check = Run({(folder_ / "portal_check").string()});
    ASSERT_TRUE(AnswerDialog(false));
    ASSERT_TRUE(AnswerDialog(true)) << "no dialog when asked again";
    std::vector<std::string> lines;
    for (std::string line = check->FirstLine(); !line.empty() && lines.size() < 4;) {
        lines.push_back(line);
        if (line == "frames arrive" || line == "frames none") {
            break;
        }
        line = check->FirstLine();
    }
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "state refused");
    EXPECT_EQ(lines[1].rfind("token ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "state granted");
    EXPECT_EQ(lines.back(), "frames arrive");
}

// GNOME Shell draws its notification banners and its overview over every window, and neither is
// the game. Auto-play is running when a notification comes (notify-send, as another program of
// the user's would send it) while the page is scrolled so that the dealer's cards lie under the
// banner: the program stops pressing and says why, nothing is pressed on the banner (its default
// action would be printed), and play goes on once it has gone. Then the overview is opened with
// the Super key in the middle of play: nothing is pressed on it (a press on a window's picture
// would close it), and play goes on after Escape. Two whole games, every play the strategy's.
TEST_F(WaylandE2e, OnGnomeShellABannerOrTheOverviewOverTheGameIsNeverPressed) {
    StartGnomeShell(kPlaySettings);
    StartProgram();
    ASSERT_TRUE(AnswerDialog(true)) << "no screen-share dialog to answer";
    OpenTable("seed=27&rounds=4&speed=0&scroll=80", PageWindowSize("chromium"));
    ASSERT_TRUE(WaitFor([&] { return Logged("status: Monitoring game"); }, 30s, 200ms));
    ASSERT_TRUE(PressOnGnome("Start"));
    ASSERT_TRUE(AnswerDialog(true)) << "no remote-control dialog";
    ASSERT_TRUE(WaitFor([&] { return Count("press", "deal") >= 1; }, 60s, 100ms));

    std::string banner;
    int bannerStatus = -1;
    std::thread notify([&] {
        // Its complaints, on standard error, go into a failure's message.
        bannerStatus = RunAsUser({"bash", "-c", "exec \"$0\" \"$@\" 2>&1", "notify-send",
                                  "--transient", "--action=default=Open", "--app-name=Mail",
                                  "A new message", "Shown over the game for the usual few seconds"},
                                 &banner);
    });
    const bool covered = WaitFor(
        [&] { return LoggedStart("table not read: the dealer's card is not seen"); }, 30s, 100ms);
    notify.join();
    EXPECT_TRUE(covered) << "the banner never lay over the dealer's cards";
    EXPECT_EQ(bannerStatus, 0) << banner;
    EXPECT_EQ(banner.find("default"), std::string::npos) << "a press landed on the banner";
    const int afterBanner = Count("press");
    ASSERT_TRUE(WaitFor([&] { return Count("press") > afterBanner; }, 20s, 100ms))
        << "play did not go on after the banner";

    std::string output;
    ASSERT_EQ(RunTool("overview", {"open"}, &output), 0) << output;
    // A press on its way when the overview opened may still land, made on a picture of the
    // screen from just before it, and close it; the overview is opened once more then. Once
    // the screen's picture shows it, no press.
    std::this_thread::sleep_for(1500ms);
    if (RunTool("overview", {"shown"}, &output) != 0) {
        ASSERT_EQ(RunTool("overview", {"open"}, &output), 0) << output;
        std::this_thread::sleep_for(1500ms);
    }
    const int inOverview = Count("press");
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(Count("press"), inOverview) << "presses while the overview showed";
    ASSERT_EQ(RunTool("overview", {"shown"}, &output), 0)
        << "the overview closed by itself (a press on it?): " << output;
    ASSERT_EQ(RunTool("overview", {"leave"}, &output), 0) << output;

    const bool played =
        WaitFor([&] { return Count("press", "endpanel-continue") >= 2; }, 400s, 500ms);
    ASSERT_TRUE(PressOnGnome("Stop"));
    ASSERT_TRUE(played) << "fewer than two games";
    ExpectOnlyCorrectPlays();
    // The streamed picture may show the game a while after the overview opened: the shell
    // itself is asked before each press.
    EXPECT_TRUE(Logged("GNOME Shell is asked before each press whether its overview lies over "
                       "the windows"));
}

TEST_F(WaylandE2e, OnSwayTheVirtualPointerPlaysAHintAndTwoGames) {
    StartDesktop("sway-session", "SWAY_PID", kPlaySettings);
    StartProgram();
    ASSERT_TRUE(WaitFor([&] { return Logged("the screen is read through the wlr-screencopy"); },
                        20s, 100ms));
    size_ = "760,520";
    PlayHintThenTwoGames([&](const std::string& label) { return PressOnSway(label); }, [] {});
}

// sway with the keyboard following the pointer, as sway's own default has it. At output scale 2
// Chromium draws the page at 2 and the zoom undoes it: two games are played.
TEST_F(WaylandE2e, OnSwayAtScale200TheZoomIsFoundByLookingAndTwoGamesArePlayed) {
    StartDesktop("sway-session", "SWAY_PID", kPlaySettings,
                 {"--size", "2560x1600", "--scale", "2", "--focus-follows-mouse"});
    size_ = "760,520";
    OpenTable("seed=26&rounds=2&speed=0", size_, "desktop");
    StartProgram();
    ASSERT_TRUE(WaitFor([&] { return Logged("the screen is read through the wlr-screencopy"); },
                        20s, 100ms));
    ZoomThenTwoGames([&](const std::string& label) { return PressOnSway(label); });
}

// At 1.5 Debian's sway (1.7, before the fractional-scale protocol) has clients draw at 2 and
// scales their pictures by three quarters, which softens edges: the zoom still finds the level
// that draws the game 1:1 (67 %, through steps the search cannot measure) and the game is
// found, but its table's pictures no longer match pixel for pixel, and it is not played.
TEST_F(WaylandE2e, OnSwayAtScale150TheZoomIsFoundThroughStepsItCannotMeasure) {
    StartDesktop("sway-session", "SWAY_PID", kPlaySettings,
                 {"--size", "1920x1200", "--scale", "1.5", "--focus-follows-mouse"});
    size_ = "760,520";
    OpenTable("seed=26&rounds=2&speed=0", size_, "desktop");
    StartProgram();
    ASSERT_TRUE(WaitFor([&] { return LoggedStart("game drawn at 150 %"); }, 30s, 200ms));
    ASSERT_TRUE(WaitFor([&] { return Logged("status: Zoom: bring game to front"); }, 10s, 100ms));
    ASSERT_TRUE(PressOnSway("Start"));
    EXPECT_TRUE(WaitFor([&] { return LoggedStart("game found in window 1"); }, 30s, 200ms));
    ASSERT_TRUE(PressOnSway("Stop"));
    EXPECT_TRUE(Logged("zoom of window 1 set to 67 % for a scale of 150 %"));
    EXPECT_TRUE(LoggedStart("pointer rested on the game"));
    EXPECT_TRUE(LoggedStart("zoom step 4 in window 1: Control+minus, then the game is drawn at "
                            "no scale the program knows"));
    // Nothing was pressed but what the program read for sure.
    EXPECT_EQ(JudgePlays(server_.Events()).pressesOutside, 0);
}

// At a fractional scale Debian's sway (1.7, before the fractional-scale protocol) has clients
// draw at 2 and shows their pictures resampled, so that no zoom gives back the page's pixels:
// the game is read where it is drawn, by similarity, and Autoplay plays two whole games, every
// play the strategy's.
struct FractionalCase {
    const char* scale;
    const char* size;
    const char* browser;
};

void PrintTo(const FractionalCase& c, std::ostream* out) {
    *out << c.browser << " at " << c.scale;
}

class SwayFractionalE2e : public WaylandE2e,
                          public ::testing::WithParamInterface<FractionalCase> {};

TEST_P(SwayFractionalE2e, ReadsTheResampledGameAndPlaysTwoGames) {
    const FractionalCase& c = GetParam();
    StartDesktop("sway-session", "SWAY_PID", kPlaySettings,
                 {"--size", c.size, "--scale", c.scale, "--focus-follows-mouse"});
    OpenTable("seed=26&rounds=2&speed=0", PageWindowSize(c.browser), "desktop", c.browser);
    StartProgram();
    ASSERT_TRUE(WaitFor([&] { return LoggedStart("game drawn at "); }, 30s, 200ms))
        << "the game was not seen drawn at another scale";
    ASSERT_TRUE(WaitFor([&] { return Logged("status: Zoom: bring game to front"); }, 10s, 100ms));
    AutoplayTwoGames([&](const std::string& label) { return PressOnSway(label); });
    if (HasFatalFailure()) {
        return;
    }
    ExpectReadBySimilarity();
}

INSTANTIATE_TEST_SUITE_P(, SwayFractionalE2e,
                         ::testing::Values(FractionalCase{"1.5", "1920x1200", "chromium"},
                                           FractionalCase{"1.25", "1600x1000", "chromium"},
                                           FractionalCase{"1.75", "2240x1400", "chromium"},
                                           FractionalCase{"1.5", "1920x1200", "firefox"},
                                           FractionalCase{"1.25", "1600x1000", "firefox"},
                                           FractionalCase{"1.75", "2240x1400", "firefox"}),
                         [](const ::testing::TestParamInfo<FractionalCase>& param) {
                             std::string scale = param.param.scale;
                             scale.erase(std::remove(scale.begin(), scale.end(), '.'), scale.end());
                             return std::string(param.param.browser) + "At" + scale;
                         });

// GNOME Shell as it ships, the page in Chromium (native Wayland) or Firefox (native Wayland):
// at 100 % Play Hint makes one move and Autoplay plays two whole games; at 200 %, the monitor
// scaled as the display settings save it and the browser drawing the page at the monitor's
// scale, the zoom is found by looking once Autoplay is pressed (the program asks for the
// desktop's keyboard then) and two whole games are played. Every play is the strategy's, no
// press falls off a control, the overview never opens, and the next start shares the screen
// without a question (the token).
struct ShellCase {
    const char* browser;
    int scalePercent;
};

std::string ShellCaseName(const ::testing::TestParamInfo<ShellCase>& param) {
    return std::string(param.param.browser == std::string("firefox") ? "Firefox" : "Chromium") +
           "At" + std::to_string(param.param.scalePercent);
}

class GnomeShellE2e : public WaylandE2e, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(GnomeShellE2e, PlaysTwoGamesWithoutOpeningTheOverview) {
    const ShellCase c = GetParam();
    if (c.scalePercent == 100) {
        PlayHintThenTwoGamesOnGnomeShell(c.browser);
        if (HasFatalFailure()) {
            return;
        }
    } else {
        StartGnomeShell(kPlaySettings, {"--size", "2560x1600", "--scale", "2"});
        StartProgram();
        ASSERT_TRUE(AnswerDialog(true)) << "no screen-share dialog to answer";
        ASSERT_TRUE(
            WaitFor([&] { return Logged("PipeWire: first frame of the screen"); }, 20s, 100ms));
        ZoomAt200ThenTwoGames(
            c.browser, [&](const std::string& label) { return PressOnGnome(label); },
            [&] { ASSERT_TRUE(AnswerDialog(true)) << "no remote-control dialog"; },
            "status: Zoom: press Autoplay");
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_FALSE(overviewOpened_.load()) << "the overview opened while the program played";
    RestartWithTheKeptLeave("the desktop shares its screen: PipeWire node ");
}

INSTANTIATE_TEST_SUITE_P(, GnomeShellE2e,
                         ::testing::Values(ShellCase{"chromium", 100}, ShellCase{"firefox", 100},
                                           ShellCase{"chromium", 200}, ShellCase{"firefox", 200}),
                         ShellCaseName);

// GNOME Shell at 150 % (mutter's experimental scale-monitor-framebuffer): Chromium draws the page
// at 2 and the shell shows it resampled to 1.5. The game is read by similarity where it is
// drawn, and Autoplay plays two whole games, every play the strategy's.
TEST_F(WaylandE2e, OnGnomeShellAt150TheResampledGameIsReadAndTwoGamesArePlayed) {
    StartGnomeShell(kPlaySettings, {"--size", "1920x1200", "--scale", "1.5"});
    StartProgram();
    ASSERT_TRUE(AnswerDialog(true)) << "no screen-share dialog to answer";
    ASSERT_TRUE(WaitFor([&] { return Logged("PipeWire: first frame of the screen"); }, 20s, 100ms));
    OpenTable("seed=27&rounds=2&speed=0", PageWindowSize("chromium"), "desktop", "chromium");
    ASSERT_TRUE(WaitFor([&] { return LoggedStart("game drawn at 150 %"); }, 30s, 200ms));
    AutoplayTwoGames([&](const std::string& label) { return PressOnGnome(label); },
                     [&] { ASSERT_TRUE(AnswerDialog(true)) << "no remote-control dialog"; });
    if (HasFatalFailure()) {
        return;
    }
    ExpectReadBySimilarity();
    EXPECT_FALSE(overviewOpened_.load()) << "the overview opened while the program played";
}

// KDE Plasma's own compositor and portal: KWin 5.27 headless (--virtual) and
// xdg-desktop-portal-kde. The portal asks with KDE's dialog, keeps the user's leave in a
// token and starts a PipeWire stream, but KWin's virtual backend, like KWin without a GPU,
// never records a picture into a stream of an output. The program then reads the screen
// through KWin's own ScreenShot2, which KWin allows only to a program whose desktop file names
// it: refused here (no such file for the test's copy of the program), which the status line
// says, while the leave is still kept for the next start.
TEST_F(WaylandE2e, OnKdeThePortalAsksOnceKeepsTheLeaveAndKWinsRefusalIsSaid) {
    StartDesktop("kde-session", "SESSION_USER");
    StartProgram();
    ASSERT_TRUE(AnswerDialog(true)) << "no screen-share dialog to answer";
    ASSERT_TRUE(WaitFor(
        [&] { return LoggedStart("the desktop shares its screen: PipeWire node "); }, 20s, 100ms));
    EXPECT_TRUE(WaitFor(
        [&] {
            return LoggedStart("PipeWire: the screen's stream (node ") &&
                   LoggedStart("KWin refuses the program its screenshots") &&
                   Logged("status: KWin refused the screen");
        },
        30s, 200ms))
        << "KWin's refusal was not said";
    EXPECT_FALSE(program_->WaitExit(0ms)) << "the program ended when the screen showed nothing";

    // The leave is kept: the next start is not asked again (nobody answers a dialog now) and
    // gets its stream.
    RestartWithTheKeptLeave("the desktop shares its screen: PipeWire node ");
}

// KDE Plasma as a user has it once Tabrovo is installed: its desktop file names KWin's
// ScreenShot2 (here a file of the user's for the test's copy of the program), so the screen is
// read through KWin's pictures where the stream shows none, and the RemoteDesktop portal
// presses. At 100 % Play Hint makes one move and Autoplay plays two whole games; at 200 % the
// zoom is found by looking first. Every play is the strategy's, no press off a control.
class KdeE2e : public WaylandE2e, public ::testing::WithParamInterface<ShellCase> {
protected:
    // A desktop file of the user's that lets the program's copy take KWin's pictures.
    void AllowKWinScreenShots() {
        const fs::path applications =
            fs::path(session_->Value("XDG_RUNTIME_DIR")) / "home/.local/share/applications";
        fs::create_directories(applications);
        std::ofstream(applications / "tabrovo-e2e.desktop")
            << "[Desktop Entry]\nType=Application\nName=Tabrovo (test)\nExec="
            << (folder_ / "tabrovo").string()
            << "\nNoDisplay=true\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n";
        if (!session_->User().empty()) {
            const passwd* user = getpwnam(session_->User().c_str());
            ASSERT_NE(user, nullptr);
            for (fs::path part = applications; part.filename() != "home";
                 part = part.parent_path()) {
                ASSERT_EQ(chown(part.c_str(), user->pw_uid, user->pw_gid), 0);
            }
            ASSERT_EQ(
                chown((applications / "tabrovo-e2e.desktop").c_str(), user->pw_uid, user->pw_gid),
                0);
        }
    }
};

TEST_P(KdeE2e, ReadsThroughKWinsPicturesAndPlaysTwoGames) {
    const ShellCase c = GetParam();
    const bool scaled = c.scalePercent != 100;
    StartDesktop("kde-session", "SESSION_USER", kPlaySettings,
                 scaled ? std::vector<std::string>{"--size", "2560x1600", "--scale", "2"}
                        : std::vector<std::string>{});
    AllowKWinScreenShots();
    if (HasFatalFailure()) {
        return;
    }
    StartProgram();
    ASSERT_TRUE(AnswerDialog(true)) << "no screen-share dialog to answer";
    ASSERT_TRUE(WaitFor([&] { return Logged("KWin: first picture of the screen"); }, 30s, 100ms));
    const auto press = [&](const std::string& label) { return PressOnGnome(label); };
    // KDE gives the pointer and keyboard without a question.
    if (!scaled) {
        size_ = PageWindowSize(c.browser);
        browserName_ = c.browser;
        PlayHintThenTwoGames(press, [] {});
    } else {
        ZoomAt200ThenTwoGames(
            c.browser, press, [] {}, "");
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_TRUE(Logged("the desktop gives its pointer and keyboard"));
}

INSTANTIATE_TEST_SUITE_P(, KdeE2e,
                         ::testing::Values(ShellCase{"chromium", 100}, ShellCase{"firefox", 100},
                                           ShellCase{"chromium", 200}, ShellCase{"firefox", 200}),
                         ShellCaseName);

TEST_F(WaylandE2e, OnKdeARefusalIsSaidAndTheProgramGoesOn) {
    StartDesktop("kde-session", "SESSION_USER");
    StartProgram();
    ASSERT_TRUE(AnswerDialog(false));
    EXPECT_TRUE(
        WaitFor([&] { return LoggedStart("the user did not allow the screen to be shared: "); },
                10s, 100ms));
    EXPECT_TRUE(WaitFor([&] { return Logged("status: Screen sharing refused"); }, 5s, 100ms));
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(program_->WaitExit(0ms)) << "the program ended on a refusal";
}

} // namespace
} // namespace tabrovo::e2e
