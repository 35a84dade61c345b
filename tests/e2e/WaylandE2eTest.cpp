// The real program on a Wayland desktop: a private headless sway (wlroots), the practice table
// in Chromium as a native Wayland client, and Tabrovo as one too, reading the screen through
// the compositor's screen copy.

#include "E2eJudge.h"
#include "E2eSupport.h"
#include "strategy/CardCount.h"
#include "strategy/Strategy.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tabrovo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A headless sway desktop of its own, as tests/wayland/sway-session starts it.
class SwaySession {
public:
    SwaySession() {
        folder_ = fs::temp_directory_path() / ("tabrovo-sway-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        const fs::path env = folder_ / "session.env";
        process_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"bash", "-c", "exec \"$0\" > \"$1\"",
                                     ProjectRoot() + "/tests/wayland/sway-session", env.string()});
        WaitFor(
            [&] {
                std::ifstream in(env);
                std::map<std::string, std::string> values;
                for (std::string line; std::getline(in, line);) {
                    if (const auto equals = line.find('='); equals != std::string::npos) {
                        values[line.substr(0, equals)] = line.substr(equals + 1);
                    }
                }
                if (values.count("SWAY_PID") == 0) {
                    return false;
                }
                environment_ = {"WAYLAND_DISPLAY=" + values["WAYLAND_DISPLAY"],
                                "XDG_RUNTIME_DIR=" + values["XDG_RUNTIME_DIR"],
                                "SWAYSOCK=" + values["SWAYSOCK"], "XDG_SESSION_TYPE=wayland",
                                "DISPLAY="};
                return true;
            },
            40s, 100ms);
    }
    ~SwaySession() {
        process_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    bool IsReady() const { return !environment_.empty(); }
    const std::vector<std::string>& Environment() const { return environment_; }

private:
    fs::path folder_;
    std::unique_ptr<ChildProcess> process_;
    std::vector<std::string> environment_;
};

// One "table read" line of the program's log: the hands, the count and the advice it showed.
struct Reading {
    std::string dealer;
    std::string player;
    int count = 0;
    std::string advice;
};

std::string Joined(const nlohmann::json& cards) {
    std::string text;
    for (const auto& card : cards) {
        if (!text.empty()) {
            text += ' ';
        }
        text += card.get<std::string>();
    }
    return text;
}

bool Offers(const nlohmann::json& table, const char* button) {
    const auto& buttons = table["buttons"];
    return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
}

class WaylandE2e : public ::testing::Test {
protected:
    void SetUp() override {
        sway_ = std::make_unique<SwaySession>();
        ASSERT_TRUE(sway_->IsReady()) << "no headless sway desktop";
        folder_ = fs::temp_directory_path() / ("tabrovo-wayland-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        fs::copy_file(TABROVO_PROGRAM, folder_ / "tabrovo", fs::copy_options::overwrite_existing);
        std::ofstream(folder_ / "Kessaly.ini") << "[OPTIONS]\nAlwaysHint=1\n";
    }
    void TearDown() override {
        program_.reset();
        browser_.reset();
        sway_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void StartProgram() {
        std::vector<std::string> env = sway_->Environment();
        env.push_back("QT_QPA_PLATFORM=wayland");
        env.push_back("XDG_STATE_HOME=" + (folder_ / "state").string());
        program_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{(folder_ / "tabrovo").string(), "--platform", "wayland"}, env);
    }
    void OpenTable(const std::string& query) {
        const std::size_t layouts = server_.Events("layout").size();
        browser_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{ProjectRoot() + "/practice-table/open", "--wayland", "--url",
                                     server_.Url(), "--query", query},
            sway_->Environment());
        ASSERT_TRUE(WaitFor([&] { return server_.Events("layout").size() > layouts; }, 40s, 200ms));
    }
    std::vector<std::string> LogMessages() const {
        return ProgramLogMessages((folder_ / "state").string());
    }
    bool Logged(const std::string& message) const {
        const auto messages = LogMessages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
    std::vector<Reading> Readings() const {
        std::vector<Reading> readings;
        const std::regex line(
            R"(^table read: dealer \[(.*)\] player \[(.*)\] count (-?\d+) advice (\S+)$)");
        for (const std::string& message : LogMessages()) {
            std::smatch match;
            if (std::regex_match(message, match, line)) {
                readings.push_back({match[1], match[2], std::stoi(match[3]), match[4]});
            }
        }
        return readings;
    }

    std::unique_ptr<SwaySession> sway_;
    PracticeTableServer server_;
    fs::path folder_;
    std::unique_ptr<ChildProcess> browser_;
    std::unique_ptr<ChildProcess> program_;
};

TEST_F(WaylandE2e, ReadsEveryDealtTableAndAdvisesAsTheStrategyWithTheCount) {
    StartProgram();
    ASSERT_TRUE(WaitFor([&] { return Logged("the screen is read through the wlr-screencopy"); },
                        20s, 100ms))
        << "the program did not take the compositor's screen copy";
    // The page plays one game by itself, a press every 2.5 s: the program, reading every
    // 0.9 s, sees every table it deals.
    OpenTable("seed=11&rounds=5&speed=0&script=auto&step=2500&games=1");
    EXPECT_TRUE(WaitFor([&] { return Logged("status: Monitoring game"); }, 20s, 200ms));
    ASSERT_TRUE(WaitFor([&] { return !server_.Events("game").empty(); }, 240s, 500ms))
        << "the page did not finish its game";

    // Every table at which the player was to play was read with its cards, and advised as
    // the strategy plays it.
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
        const std::string dealer = Joined(event["dealer"]);
        const std::string player = Joined(event["player"]);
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
        static const std::map<Play, std::string> controls = {{Play::Hit, "hit"},
                                                             {Play::Stand, "stand"},
                                                             {Play::DoubleDown, "double"},
                                                             {Play::Split, "split"}};
        EXPECT_EQ(read->advice, controls.at(play))
            << "dealer [" << dealer << "] player [" << player << "]";
    }
    EXPECT_GE(judged, 3) << "too few dealt tables to judge";
    RecordProperty("tables judged", judged);
    RecordProperty("readings", static_cast<int>(readings.size()));

    // The count shown is the Hi-Lo count of the tables read, in the order they were read.
    CardCount count;
    for (const Reading& reading : readings) {
        const auto table = std::find_if(events.begin(), events.end(), [&](const auto& event) {
            return event["ev"] == "table" && Joined(event["dealer"]) == reading.dealer &&
                   Joined(event["player"]) == reading.player;
        });
        ASSERT_NE(table, events.end()) << "read a table the page never showed: dealer ["
                                       << reading.dealer << "] player [" << reading.player << "]";
        count.RecordReading(Hand((*table)["player"]), Hand((*table)["dealer"]),
                            Offers(*table, "deal") ? DealButton::Visible : DealButton::Hidden);
        EXPECT_EQ(reading.count, count.RunningCount())
            << "dealer [" << reading.dealer << "] player [" << reading.player << "]";
    }
    // Nothing was pressed but what the page's own script pressed, all on its controls.
    for (const auto& press : server_.Events("press")) {
        EXPECT_FALSE(press["control"].is_null()) << press.dump();
    }
    for (const std::string& message : LogMessages()) {
        EXPECT_NE(message.rfind("click ", 0), 0u) << "the program pressed: " << message;
    }
}

} // namespace
} // namespace tabrovo::e2e
