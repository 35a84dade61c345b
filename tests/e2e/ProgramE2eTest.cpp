// The real program, started as a user starts it, beside the practice table in Chromium on a
// private X server with openbox. It is driven only through its own buttons, pressed with
// XTest, and judged by the page's truth log. Screenshots go to the e2e output folder.

#include "E2eDesktop.h"
#include "E2eJudge.h"
#include "ProgramBitmaps.h"
#include "history/HistoryQueries.h"
#include "history/Sqlite.h"
#include "image/Regions.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"
#include "strategy/ExpectedValue.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace tabrovo::e2e {
namespace {

namespace fs = std::filesystem;
using sqlite::Database;
using sqlite::OpenMode;
using test::Blackjack;
using test::Hand;
using test::LookAlike;
using test::PageName;
using test::PageRound;
using test::PageRounds;
using test::StrategyAdvice;

constexpr const char* kTitle = "Tabrovo 2.3 - Lumora Version";
// Places of the skin, in client pixels below the menu bar.
constexpr Point kStartPlace{120, 236};
constexpr Point kPlayHintPlace{12, 270};
constexpr Point kShowHintPlace{12, 236};
constexpr Point kCollapsePlace{120, 270};
constexpr Point kButtonCentre{48, 14};
constexpr Size kViewSize{227, 230};
constexpr Point kOutOfTheWay{1270, 790};

fs::path OutputFolder(const std::string& test) {
    const fs::path folder = fs::path(TABROVO_E2E_OUTPUT_DIR) / test;
    fs::create_directories(folder);
    return folder;
}

// Asks the window manager to close the window, as a task bar or the close box does.
void RequestClose(const std::string& display, WindowHandle window) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const char name[] = "_NET_CLOSE_WINDOW";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = atom != nullptr ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    event.data.data32[1] = 2; // from a pager, that is from the user
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // A round trip before hanging up: a request still unread when the connection closes may
    // never reach the window manager.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    free(atom);
    xcb_disconnect(connection);
}

// The program copied into a folder of its own, with its settings file beside it.
class Program {
public:
    // `prefix` runs the program through another command (for example one that fakes time);
    // `environment` adds NAME=value entries.
    Program(Session& session, const std::map<std::string, int>& options,
            const std::vector<std::string>& prefix = {},
            const std::vector<std::string>& environment = {})
        : session_(session), desktop_(*session.desktop_) {
        folder_ = fs::temp_directory_path() /
                  ("tabrovo-program-" + std::to_string(getpid()) + "-" + std::to_string(++count_));
        fs::create_directories(folder_);
        fs::copy_file(TABROVO_PROGRAM, folder_ / "tabrovo", fs::copy_options::overwrite_existing);
        std::ofstream ini(folder_ / "Kessaly.ini");
        ini << "[OPTIONS]\n";
        for (const auto& [key, value] : options) {
            ini << key << "=" << value << "\n";
        }
        ini.close();
        command_ = prefix;
        command_.push_back((folder_ / "tabrovo").string());
        // The log and the history go to the program's folder, not to the user's.
        environment_ = {"DISPLAY=" + session.x_.DisplayName(), "QT_QPA_PLATFORM=xcb",
                        "XDG_STATE_HOME=" + (folder_ / "state").string(),
                        "XDG_DATA_HOME=" + (folder_ / "data").string()};
        environment_.insert(environment_.end(), environment.begin(), environment.end());
        Launch();
    }
    ~Program() {
        process_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Starts the program again in the same folder, once the last start has ended.
    void Restart() {
        process_.reset();
        window = kNoWindow;
        client_ = {0, 0};
        scale_ = 1;
        Launch();
    }

    // Starts the program and waits for its window.
    void Launch() {
        const auto before = desktop_.TopLevelWindows();
        process_ = std::make_unique<ChildProcess>(command_, environment_);
        WaitFor(
            [&] {
                for (const WindowHandle w : desktop_.TopLevelWindows()) {
                    if (std::find(before.begin(), before.end(), w) == before.end() &&
                        desktop_.Title(w) == kTitle && desktop_.IsVisible(w)) {
                        window = w;
                        return true;
                    }
                }
                return false;
            },
            20s);
    }

    // Moves the window (by the window manager) and finds its client by the Collapse button.
    bool MoveTo(Point where) {
        RunCommand({"xdotool", "windowmove", std::to_string(window), std::to_string(where.x),
                    std::to_string(where.y)},
                   {"DISPLAY=" + session_.x_.DisplayName()});
        desktop_.MovePointer(kOutOfTheWay);
        return WaitFor([&] { return FindClient(); }, 10s, 200ms);
    }
    std::optional<Rect> Outer() const { return desktop_.OuterRect(window); }
    Bitmap Shot() const {
        Bitmap shot;
        const auto rect = Outer();
        if (rect) {
            desktop_.CaptureInto(*rect, shot);
        }
        return shot;
    }
    void Save(const fs::path& folder, const std::string& name) const {
        SavePngFile(Shot(), (folder / (name + ".png")).string());
        Bitmap screen;
        const Size size = desktop_.ScreenSize();
        desktop_.CaptureInto({0, 0, size.width, size.height}, screen);
        SavePngFile(screen, (folder / (name + "-desktop.png")).string());
    }
    // Whether the button at this client place shows one of these pictures.
    bool Shows(Point place, std::initializer_list<int> pictures) const {
        const Bitmap shot = Shot();
        for (const int id : pictures) {
            const Bitmap picture = Scaled(*resources_.LoadBitmap(id));
            const Point at = Place(place);
            Point found;
            const Bitmap area =
                CropBitmap(shot, {at.x, at.y, at.x + picture.Width(), at.y + picture.Height()});
            if (FindTemplate(area, picture, found, 8)) {
                return true;
            }
        }
        return false;
    }
    // A press with the primary button on the button at this client place, as a user makes it.
    void Press(Point place) { Click({place.x + kButtonCentre.x, place.y + kButtonCentre.y}); }
    // A click with the primary button at this point of the skin (negative y: the menu bar).
    void Click(Point place) {
        const auto rect = Outer();
        ASSERT_TRUE(rect);
        const Point at = Place(place);
        const Point target{rect->left + at.x, rect->top + at.y};
        // The program's own clicks move the pointer during auto-play; press only once the
        // pointer rests on the button.
        ASSERT_TRUE(WaitFor(
            [&] {
                desktop_.MovePointer(target);
                std::this_thread::sleep_for(30ms);
                return desktop_.PointerPosition() == std::optional<Point>(target);
            },
            5s, 10ms));
        desktop_.Button(PhysicalButton::Left, Press::Down);
        std::this_thread::sleep_for(60ms);
        desktop_.MovePointer(target);
        desktop_.Button(PhysicalButton::Left, Press::Up);
        std::this_thread::sleep_for(100ms);
        desktop_.MovePointer(kOutOfTheWay);
    }
    // Pixels of the board view (or of its rows from `top` to `bottom`) in this colour.
    int ViewPixels(ColorRef colour, int top = 0, int bottom = kViewSize.height) const {
        const Bitmap shot = Shot();
        const Point start = Place({0, top});
        const Point end = Place({kViewSize.width, bottom});
        const Bitmap view = CropBitmap(shot, {start.x, start.y, end.x, end.y});
        return CountColour(view, colour, 0);
    }
    std::string IniText() const {
        std::ifstream ini(folder_ / "Kessaly.ini");
        return {std::istreambuf_iterator<char>(ini), std::istreambuf_iterator<char>()};
    }
    int IniInt(const std::string& key) const {
        std::ifstream ini(folder_ / "Kessaly.ini");
        std::string line;
        while (std::getline(ini, line)) {
            if (line.rfind(key + "=", 0) == 0) {
                return std::stoi(line.substr(key.size() + 1));
            }
        }
        return -1;
    }
    ChildProcess& Process() { return *process_; }
    // The history database the program keeps (its XDG_DATA_HOME is its own folder's).
    fs::path HistoryFile() const { return folder_ / "data" / "tabrovo" / "history.sqlite"; }
    // The messages of the program's log, without their time and level.
    std::vector<std::string> LogMessages() const {
        return ProgramLogMessages((folder_ / "state").string());
    }

    WindowHandle window = kNoWindow;

private:
public:
    // Finds the client by the Collapse button, drawn 1:1 or, on a desktop at 200 %, at twice
    // the size.
    bool FindClient() {
        const Bitmap shot = Shot();
        for (const int scale : {1, 2}) {
            scale_ = scale;
            const Bitmap collapse = Scaled(*resources_.LoadBitmap(60));
            Point centre;
            if (!shot.IsEmpty() && FindTemplate(shot, collapse, centre, 8)) {
                client_ = {centre.x - collapse.Width() / 2 - kCollapsePlace.x * scale,
                           centre.y - collapse.Height() / 2 - kCollapsePlace.y * scale};
                return true;
            }
        }
        scale_ = 1;
        return false;
    }

private:
    // A place of the skin, in the window's pixels.
    Point Place(Point place) const {
        return {client_.x + place.x * scale_, client_.y + place.y * scale_};
    }
    // A picture of the skin as the window draws it.
    Bitmap Scaled(const Bitmap& picture) const {
        if (scale_ == 1) {
            return picture;
        }
        Bitmap scaled(picture.Width() * scale_, picture.Height() * scale_);
        for (int y = 0; y < scaled.Height(); ++y) {
            for (int x = 0; x < scaled.Width(); ++x) {
                scaled.SetPixel(x, y, picture.GetPixel(x / scale_, y / scale_));
            }
        }
        return scaled;
    }

    static inline int count_ = 0;
    Session& session_;
    X11Desktop& desktop_;
    EmbeddedBitmapResources resources_{ProgramBitmaps()};
    fs::path folder_;
    std::vector<std::string> command_;
    std::vector<std::string> environment_;
    std::unique_ptr<ChildProcess> process_;
    // The client's top-left corner within the outer rectangle, and the scale the skin is drawn
    // at.
    Point client_{0, 0};
    int scale_ = 1;
};

// The hint marker's own colour (its most common one that is not transparent).
ColorRef MarkerColour() {
    const Bitmap marker = *EmbeddedBitmapResources(ProgramBitmaps()).LoadBitmap(574);
    std::map<ColorRef, int> counts;
    for (int y = 0; y < marker.Height(); ++y) {
        for (int x = 0; x < marker.Width(); ++x) {
            if (marker.GetPixel(x, y) != marker.GetPixel(0, 0)) {
                ++counts[marker.GetPixel(x, y)];
            }
        }
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

const std::map<std::string, int> kFastOptions = {{"PlaySpeed", 200},     {"AlwaysHint", 1},
                                                 {"AlwaysPlayAgain", 1}, {"AlwaysOnTop", 1},
                                                 {"MinimizeToTray", 0},  {"CardCount", 0}};

// The desktop a test runs on: its size, the scale the browser draws at ("desktop": the one
// the desktop's Xft.dpi sets, when given), and where the program's window goes.
struct Desk {
    Size screen{1280, 800};
    std::string browserScale = "1";
    int xftDpi = 0;
    Point programAt{800, 40};
    // Chromium's window class when not its own, as browsers built on it have.
    std::string browserClass;
};

// One private desktop with the practice table in Chromium and the program beside it. A test
// that fails leaves screenshots and the page's log in its output folder.
class ProgramE2e : public ::testing::Test {
protected:
    void Begin(const std::string& query, const std::map<std::string, int>& options = kFastOptions,
               const std::vector<std::string>& prefix = {},
               const std::vector<std::string>& environment = {}, const Desk& desk = {}) {
        output_ = OutputFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        session_ = std::make_unique<Session>(desk.screen);
        ASSERT_TRUE(session_->x_.IsReady() && session_->desktop_) << session_->x_.Error();
        if (desk.xftDpi != 0) {
            // As a desktop announces its scale to X11 programs.
            const fs::path resources = output_ / "resources";
            std::ofstream(resources) << "Xft.dpi:\t" << desk.xftDpi << "\n";
            ASSERT_EQ(RunCommand({"xrdb", "-merge", resources.string()}, Display()), 0);
        }
        browser_ = std::make_unique<Browser>(*session_, query, Point{20, 20}, Size{760, 520},
                                             desk.browserScale, "chromium", desk.browserClass);
        ASSERT_NE(browser_->window, kNoWindow) << "the practice table did not open";
        program_ = std::make_unique<Program>(*session_, options, prefix, environment);
        ASSERT_NE(program_->window, kNoWindow) << "the program's window did not appear";
        ASSERT_TRUE(program_->MoveTo(desk.programAt));
        // The game is found: Start becomes usable.
        ASSERT_TRUE(WaitFor(
            [&] {
                return program_->Shows(kStartPlace, {56, 54});
            },
            20s, 300ms))
            << "the program did not find the game";
    }
    void TearDown() override {
        if (HasFailure() && session_ && !output_.empty()) {
            if (program_) {
                program_->Save(output_, "failure");
                std::ofstream programLog(output_ / "program-log.txt");
                for (const std::string& message : program_->LogMessages()) {
                    programLog << message << "\n";
                }
            }
            std::ofstream log(output_ / "page-log.jsonl");
            for (const auto& event : session_->server_.Events()) {
                log << event.dump() << "\n";
            }
        }
        program_.reset();
        browser_.reset();
        session_.reset();
    }

    // A desktop set up as a user has it, and the program started as a user starts it: where the
    // window manager puts it, which on a screen this wide is beside the browser, and not moved
    // before it first looks. `xftDpi` is the desktop's scale as desktops tell X11 programs (the
    // browser draws at it); `handZoomTo` a page zoom the user set beforehand with Control+plus
    // (0: none).
    void BeginAsAUser(const std::string& browser, int xftDpi, double handZoomTo,
                      const std::string& query,
                      const std::map<std::string, int>& options = kFastOptions,
                      const std::string& browserScale = "desktop",
                      const std::string& browserClass = "") {
        output_ = OutputFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        session_ = std::make_unique<Session>(Size{3600, 1300});
        ASSERT_TRUE(session_->x_.IsReady() && session_->desktop_) << session_->x_.Error();
        const fs::path resources = output_ / "resources";
        std::ofstream(resources) << "Xft.dpi:\t" << xftDpi << "\n";
        ASSERT_EQ(RunCommand({"xrdb", "-merge", resources.string()}, Display()), 0);
        browser_ = std::make_unique<Browser>(*session_, query, Point{20, 20}, Size{760, 520},
                                             browserScale, browser, browserClass);
        ASSERT_NE(browser_->window, kNoWindow) << "the practice table did not open";
        if (handZoomTo != 0) {
            RunCommand({"xdotool", "windowactivate", "--sync", BrowserId()}, Display());
            for (int press = 0; press < 12 && PageRatio() < handZoomTo; ++press) {
                const std::size_t before = session_->server_.Events("ratio").size();
                RunCommand({"xdotool", "key", "--clearmodifiers", "ctrl+plus"}, Display());
                WaitFor([&] { return session_->server_.Events("ratio").size() > before; }, 5s);
            }
            std::string ratios;
            for (const auto& event : session_->server_.Events("ratio")) {
                ratios += ' ';
                ratios += event["ratio"].dump();
            }
            ASSERT_EQ(PageRatio(), handZoomTo) << "the page was not zoomed by hand:" << ratios;
        }
        program_ = std::make_unique<Program>(*session_, options);
        ASSERT_NE(program_->window, kNoWindow) << "the program's window did not appear";
        programShown_ = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitFor([&] { return program_->FindClient(); }, 10s, 200ms));
        // A browser window is there: Start becomes usable, the game read or not.
        ASSERT_TRUE(WaitFor(
            [&] {
                return program_->Shows(kStartPlace, {56, 54});
            },
            20s, 300ms))
            << "Autoplay is not usable";
    }
    // The device pixel ratio the page draws at now.
    double PageRatio() const {
        const auto ratios = session_->server_.Events("ratio");
        if (!ratios.empty()) {
            return ratios.back()["ratio"].get<double>();
        }
        return session_->server_.Events("layout").back()["ratio"].get<double>();
    }
    bool LogHas(const std::string& fragment) const {
        const std::vector<std::string> log = program_->LogMessages();
        return std::any_of(log.begin(), log.end(), [&](const std::string& m) {
            return m.find(fragment) != std::string::npos;
        });
    }

    int Count(const std::string& kind, const std::string& control = "") const {
        int count = 0;
        for (const auto& event : session_->server_.Events(kind)) {
            count += control.empty() || event["control"] == control ? 1 : 0;
        }
        return count;
    }
    bool Playing() const { return program_->Shows(kStartPlace, {70, 71, 72}); }
    bool Stopped() const { return program_->Shows(kStartPlace, {56, 54, 55}); }
    // Autoplay pressed, and the program seen playing: its face turns to Stop and it presses.
    void StartAutoPlay(int presses = 3) {
        const int before = Count("press");
        program_->Press(kStartPlace);
        ASSERT_TRUE(WaitFor([&] { return Playing(); }, 5s, 100ms)) << "Start did not turn to Stop";
        ASSERT_TRUE(WaitFor([&] { return Count("press") >= before + presses; }, 60s, 100ms))
            << "no presses after Start";
    }
    // No press on the page for a while.
    bool Quiet(std::chrono::milliseconds span) const {
        const int before = Count("press");
        std::this_thread::sleep_for(span);
        return Count("press") == before;
    }
    // Every play up to event `endEvent` was the strategy's (without a count).
    void ExpectOnlyCorrectPlays(int atLeast,
                                std::size_t endEvent = static_cast<std::size_t>(-1)) const {
        const PlayJudgement judgement = JudgePlays(session_->server_.Events(), endEvent);
        EXPECT_EQ(judgement.pressesOutside, 0);
        EXPECT_TRUE(judgement.wrong.empty()) << judgement.wrong.front();
        EXPECT_GE(judgement.plays, atLeast);
    }
    std::vector<std::string> Display() const { return {"DISPLAY=" + session_->x_.DisplayName()}; }
    std::string BrowserId() const { return std::to_string(browser_->window); }

    fs::path output_;
    std::chrono::steady_clock::time_point programShown_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<Browser> browser_;
    std::unique_ptr<Program> program_;
};

TEST_F(ProgramE2e, ShowsTheTableAndHintsThenPlaysGamesUntilStopped) {
    // The first round deals a pair of eights against a 6, which auto-play splits.
    Begin("seed=8&rounds=2&speed=0&stack=8S,6C,8D,10H,3S,2C");

    // Play Hint, pressed until cards are dealt; then the view shows the table and the hint.
    const ColorRef marker = MarkerColour();
    const auto dealt = [&] {
        for (const auto& table : session_->server_.Events("table")) {
            if (!table["player"].empty()) {
                return true;
            }
        }
        return false;
    };
    for (int press = 0; press < 10 && !dealt(); ++press) {
        const int before = Count("press");
        program_->Press(kPlayHintPlace);
        WaitFor([&] { return Count("press") > before; }, 5s, 100ms);
        std::this_thread::sleep_for(1500ms);
    }
    ASSERT_TRUE(dealt());
    EXPECT_TRUE(WaitFor([&] { return program_->ViewPixels(marker) > 0; }, 10s, 300ms))
        << "no hint marker in the view";
    EXPECT_GT(program_->ViewPixels(MakeColorRef(255, 255, 255)), 100) << "no cards in the view";
    program_->Save(output_, "hint");

    // Autoplay: three whole games, each ended by the site's panel, then Stop.
    StartAutoPlay();
    EXPECT_TRUE(WaitFor([&] { return Count("game") >= 1; }, 180s, 500ms));
    program_->Save(output_, "autoplay");
    const bool played =
        WaitFor([&] { return Count("press", "endpanel-continue") >= 3; }, 300s, 500ms);
    program_->Press(kStartPlace);
    ASSERT_TRUE(played) << "fewer than three games in five minutes";
    EXPECT_TRUE(WaitFor([&] { return Stopped(); }, 5s, 200ms)) << "Stop did not turn to Start";
    EXPECT_TRUE(Quiet(2500ms)) << "presses after Stop";
    program_->Save(output_, "stopped");
    ExpectOnlyCorrectPlays(6);
    EXPECT_GE(Count("press", "split"), 1);
    // The count given with each finished round is the Hi-Lo of every card the game showed on
    // the page, the hand set aside after the split too.
    const CountJudgement counts =
        JudgeRunningCounts(session_->server_.Events(), program_->LogMessages());
    EXPECT_GE(counts.rounds, 3);
    EXPECT_TRUE(counts.wrong.empty()) << counts.wrong.front();

    // Collapse and Expand: the window folds by the view's height and back.
    const Rect expanded = *program_->Outer();
    program_->Press(kCollapsePlace);
    EXPECT_TRUE(
        WaitFor([&] { return program_->Outer()->Height() == expanded.Height() - 234; }, 5s, 100ms));
    std::this_thread::sleep_for(300ms);
    program_->Save(output_, "collapsed");
    EXPECT_EQ(program_->IniInt("EXPANDED"), 0);
    program_->Press({kCollapsePlace.x, kCollapsePlace.y - 234});
    EXPECT_TRUE(
        WaitFor([&] { return program_->Outer()->Height() == expanded.Height(); }, 5s, 100ms));
    EXPECT_EQ(program_->IniInt("EXPANDED"), 1);
    program_->Save(output_, "expanded");
}

TEST_F(ProgramE2e, ShowHintShowsTheAdviceForAWhileAndPlayHintMakesOneMove) {
    std::map<std::string, int> options = kFastOptions;
    options["AlwaysHint"] = 0;
    Begin("seed=18&rounds=8&speed=0", options);
    const ColorRef marker = MarkerColour();
    // Play Hint until cards are dealt and a play is to be made.
    const auto playing = [&] {
        const auto tables = session_->server_.Events("table");
        if (tables.empty()) {
            return false;
        }
        const auto& buttons = tables.back()["buttons"];
        return std::find(buttons.begin(), buttons.end(), "hit") != buttons.end();
    };
    for (int press = 0; press < 10 && !playing(); ++press) {
        const int before = Count("press");
        program_->Press(kPlayHintPlace);
        WaitFor([&] { return Count("press") > before; }, 5s, 100ms);
        std::this_thread::sleep_for(1500ms);
    }
    ASSERT_TRUE(playing());
    EXPECT_TRUE(WaitFor([&] { return program_->ViewPixels(marker) == 0; }, 6s, 200ms))
        << "a hint without Show Hint";

    const int presses = Count("press");
    program_->Press(kShowHintPlace);
    EXPECT_TRUE(WaitFor([&] { return program_->ViewPixels(marker) > 0; }, 3s, 100ms));
    program_->Save(output_, "hint");
    // Shown for two seconds (and the board's own pause), then gone again.
    EXPECT_TRUE(WaitFor([&] { return program_->ViewPixels(marker) == 0; }, 6s, 200ms));
    EXPECT_EQ(Count("press"), presses) << "Show Hint pressed something";

    program_->Press(kPlayHintPlace);
    EXPECT_TRUE(WaitFor([&] { return Count("press") == presses + 1; }, 5s, 100ms));
    EXPECT_TRUE(Quiet(2000ms)) << "Play Hint made more than one move";
    ExpectOnlyCorrectPlays(1);
}

TEST_F(ProgramE2e, WithoutPlayingAgainAutoPlayStopsAfterOneGame) {
    std::map<std::string, int> options = kFastOptions;
    options["AlwaysPlayAgain"] = 0;
    Begin("seed=12&rounds=2&speed=0", options);
    StartAutoPlay();
    ASSERT_TRUE(WaitFor([&] { return Stopped(); }, 240s, 500ms)) << "still playing";
    EXPECT_TRUE(Quiet(3000ms));
    EXPECT_EQ(Count("game"), 1);
    EXPECT_EQ(Count("press", "endpanel-continue"), 0) << "the next game was started";
    ExpectOnlyCorrectPlays(1);

    // The log tells the run in order: the game found, the clicks, the end of the game, and
    // why auto-play stopped; each click names the control the page says it pressed.
    const std::vector<std::string> log = program_->LogMessages();
    const auto first = [&](const std::string& prefix) {
        return std::find_if(log.begin(), log.end(),
                            [&](const std::string& m) { return m.rfind(prefix, 0) == 0; }) -
               log.begin();
    };
    const auto found = first("game found in window " + std::to_string(browser_->window) +
                             " of class \"Chromium\"");
    const auto started = first("auto-play started");
    const auto firstClick = first("click ");
    const auto over = first("game over on the ");
    const auto stopped =
        first("auto-play stopped: the game ended and \"Always play again\" is off");
    const auto end = static_cast<std::ptrdiff_t>(log.size());
    EXPECT_LT(found, started);
    EXPECT_LT(started, firstClick);
    EXPECT_LT(firstClick, over);
    EXPECT_LT(over, stopped);
    EXPECT_LT(stopped, end);
    std::vector<std::string> logged;
    const std::regex click(R"(^click (\S+) at \(\d+, \d+\)$)");
    for (const std::string& message : log) {
        std::smatch match;
        if (std::regex_match(message, match, click)) {
            logged.push_back(match[1]);
        }
    }
    std::vector<std::string> pressed;
    for (const auto& press : session_->server_.Events("press")) {
        const bool named = press.contains("control") && press["control"].is_string();
        pressed.push_back(named ? press["control"].get<std::string>() : "(none)");
    }
    EXPECT_EQ(logged, pressed);
    EXPECT_GE(logged.size(), 3U);
}

// A scaled desktop, as the browser's flag or the desktop's Xft.dpi sets it.
struct ScaleCase {
    const char* name;
    const char* browserScale;
    int xftDpi;
    int zoom;
    // A window class no browser family is known by (a browser built on Chromium).
    const char* browserClass = "";
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.name;
}

class ScaledProgramE2e : public ProgramE2e, public ::testing::WithParamInterface<ScaleCase> {
protected:
    static Desk ScaledDesk(const ScaleCase& c) {
        return {{1920, 1200}, c.browserScale, c.xftDpi, {1650, 40}, c.browserClass};
    }
};

TEST_P(ScaledProgramE2e, TheZoomUndoesTheScaleAndAWholeGameIsPlayed) {
    const ScaleCase& c = GetParam();
    std::map<std::string, int> options = kFastOptions;
    options["AlwaysPlayAgain"] = 0;
    Begin("seed=21&rounds=2&speed=0", options, {}, {}, ScaledDesk(c));
    StartAutoPlay();
    ASSERT_TRUE(WaitFor([&] { return Stopped(); }, 240s, 500ms)) << "still playing";
    EXPECT_EQ(Count("game"), 1);
    ExpectOnlyCorrectPlays(1);
    // The page was drawn at 1:1 when it was played.
    const auto ratios = session_->server_.Events("ratio");
    ASSERT_FALSE(ratios.empty()) << "the page's zoom never changed";
    EXPECT_EQ(ratios.back()["ratio"].get<double>(), 1.0);
    const std::vector<std::string> log = program_->LogMessages();
    const std::string zoomed = "set to " + std::to_string(c.zoom) + " %";
    EXPECT_TRUE(
        std::any_of(log.begin(), log.end(),
                    [&](const std::string& m) { return m.find(zoomed) != std::string::npos; }))
        << "no zoom to " << c.zoom << " % in the log";
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledProgramE2e,
                         ::testing::Values(ScaleCase{"Flag125", "1.25", 0, 80},
                                           ScaleCase{"Flag150", "1.5", 0, 67},
                                           ScaleCase{"Flag200", "2", 0, 50},
                                           ScaleCase{"Desktop144", "desktop", 144, 67}),
                         [](const auto& test) { return std::string(test.param.name); });

// A desktop scaled to 200 % as GNOME, KDE and Xfce set it for X11 programs (Xft.dpi 192, no
// flag to the browser, which takes its scale from there), or a desktop at 100 % with the page
// zoomed to 200 % by hand, in either browser; and browsers built on Chromium, whose window
// class tells no family, on desktops at 150 % and 200 %.
struct UserScaleCase {
    const char* name;
    const char* browser;
    int xftDpi;
    double handZoomTo;
    int zoomSet;
    const char* browserScale = "desktop";
    const char* browserClass = "";
};

void PrintTo(const UserScaleCase& c, std::ostream* out) {
    *out << c.name;
}

class UserScaledProgramE2e : public ProgramE2e,
                             public ::testing::WithParamInterface<UserScaleCase> {};

TEST_P(UserScaledProgramE2e, TheZoomIsFoundByLookingAndTwoWholeGamesArePlayed) {
    const UserScaleCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(BeginAsAUser(c.browser, c.xftDpi, c.handZoomTo,
                                         "seed=29&rounds=2&speed=0", kFastOptions, c.browserScale,
                                         c.browserClass));
    StartAutoPlay();
    ASSERT_TRUE(WaitFor([&] { return Count("game") >= 2; }, 300s, 500ms))
        << "fewer than two games; the page shows " << PageRatio();
    program_->Save(output_, "two-games");
    program_->Press(kStartPlace);
    ASSERT_TRUE(WaitFor([&] { return Stopped(); }, 5s, 100ms)) << "still playing";
    EXPECT_TRUE(Quiet(2500ms));
    ExpectOnlyCorrectPlays(2);
    // Played at 1:1, at the zoom the log names, found one Control+minus at a time.
    EXPECT_EQ(PageRatio(), 1.0);
    EXPECT_TRUE(LogHas("set to " + std::to_string(c.zoomSet) + " %")) << "no zoom in the log";
    if (c.handZoomTo == 0) {
        EXPECT_TRUE(LogHas("zoom step 2 in window")) << "no zoom steps in the log";
    }
}

INSTANTIATE_TEST_SUITE_P(
    AsUsersHaveIt, UserScaledProgramE2e,
    ::testing::Values(
        UserScaleCase{"ChromiumXftDpi192", "chromium", 192, 0, 50},
        UserScaleCase{"FirefoxXftDpi192", "firefox", 192, 0, 50},
        UserScaleCase{"ChromiumZoomedByHand", "chromium", 96, 2.0, 100},
        UserScaleCase{"FirefoxZoomedByHand", "firefox", 96, 2.0, 100},
        UserScaleCase{"UnknownBrowserXftDpi144", "chromium", 144, 0, 67, "desktop", "Kessalyview"},
        UserScaleCase{"UnknownBrowserFlag200", "chromium", 96, 0, 50, "2", "Kessalyview"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ProgramE2e, AScaledGameWhoseBrowserIsNotInFrontIsSaidToWaitForIt) {
    ASSERT_NO_FATAL_FAILURE(BeginAsAUser("chromium", 192, 0, "seed=30&rounds=2&speed=0"));
    // The program took the front when it started, and nobody brings the browser back.
    const bool said =
        WaitFor([&] { return LogHas("status: Zoom: bring game to front"); }, 5s, 100ms);
    EXPECT_TRUE(said);
    EXPECT_LE(std::chrono::steady_clock::now() - programShown_, 5500ms);
    // The display says it too, in words where the table would be (above the statistics).
    EXPECT_GT(program_->ViewPixels(MakeColorRef(0x32, 0x00, 0x20), 20, 180), 200);
    program_->Save(output_, "waiting-for-the-front");
    // Nothing but Control+0 reached the page: it is still drawn at the desktop's scale.
    std::this_thread::sleep_for(3000ms);
    EXPECT_EQ(PageRatio(), 2.0);
    EXPECT_EQ(Count("press"), 0);
}

// No zoom level undoes 175 %: the zoom goes back to 100 % and the game is read as drawn, by
// similarity, and played there, every press on a control and every play the strategy's.
TEST_F(ProgramE2e, AtAScaleNoZoomUndoesTheGameIsReadAsDrawnAndPlayed) {
    Begin("seed=21&rounds=2&speed=0", kFastOptions, {}, {},
          {{1920, 1200}, "1.75", 0, {1650, 40}, ""});
    program_->Press(kStartPlace);
    ASSERT_TRUE(WaitFor([&] { return Playing(); }, 5s, 100ms)) << "Start did not turn to Stop";
    EXPECT_TRUE(WaitFor([&] { return Count("game") >= 1; }, 120s, 500ms)) << "no whole game played";
    const PlayJudgement judgement = JudgePlays(session_->server_.Events());
    EXPECT_EQ(judgement.pressesOutside, 0);
    EXPECT_TRUE(judgement.wrong.empty()) << judgement.wrong.front();
    program_->Save(output_, "scale-175");
    const std::vector<std::string> log = program_->LogMessages();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& m) {
        return m.rfind("game drawn at 175 % in window", 0) == 0;
    }));
}

TEST_F(ProgramE2e, ThePlayTimeLimitEndsAutoPlay) {
    // One hour of play time. The program's wall clock is faked: once it plays, it jumps an
    // hour ahead. Its monotonic clock, and so its timers and waits, run as usual.
    const fs::path offset =
        fs::temp_directory_path() / ("tabrovo-faketime-" + std::to_string(getpid()));
    std::ofstream(offset) << "+0\n";
    std::map<std::string, int> options = kFastOptions;
    options["PlayTime"] = 1;
    Begin("seed=13&rounds=50&speed=0", options, {},
          {"LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
           "FAKETIME_TIMESTAMP_FILE=" + offset.string(), "FAKETIME_NO_CACHE=1",
           "FAKETIME_DONT_FAKE_MONOTONIC=1"});
    StartAutoPlay();
    std::this_thread::sleep_for(2000ms);
    EXPECT_TRUE(Playing()) << "stopped before the hour";
    std::ofstream(offset) << "+3590\n";
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(Playing()) << "stopped before the hour was full";
    std::ofstream(offset) << "+3602\n";
    EXPECT_TRUE(WaitFor([&] { return Stopped(); }, 5s, 100ms)) << "still playing after the hour";
    EXPECT_TRUE(Quiet(2500ms));
    ExpectOnlyCorrectPlays(0);
    fs::remove(offset);
}

TEST_F(ProgramE2e, HoldingTheMouseButtonStillForThreeSecondsStopsAutoPlay) {
    Begin("seed=14&rounds=50&speed=0");
    StartAutoPlay();
    X11Desktop& desktop = *session_->desktop_;
    // On the bare desktop, away from every window.
    desktop.MovePointer({1200, 700});
    desktop.Button(PhysicalButton::Left, Press::Down);
    const int atHold = Count("press");
    const bool stopped = WaitFor([&] { return Stopped(); }, 8s, 100ms);
    const int afterHold = Count("press");
    desktop.Button(PhysicalButton::Left, Press::Up);
    EXPECT_TRUE(stopped) << "still playing after the hold";
    EXPECT_LE(afterHold, atHold + 1) << "presses while the button was held";
    EXPECT_TRUE(Quiet(2500ms));
    ExpectOnlyCorrectPlays(0);
}

TEST_F(ProgramE2e, AMinimisedOrClosedGameStopsAutoPlay) {
    Begin("seed=15&rounds=50&speed=0");
    StartAutoPlay();
    RunCommand({"xdotool", "windowminimize", BrowserId()}, Display());
    EXPECT_TRUE(WaitFor([&] { return Stopped(); }, 10s, 100ms)) << "played on while minimised";
    EXPECT_TRUE(Quiet(2000ms));

    // Back on the screen, the game is found again and can be played.
    RunCommand({"xdotool", "windowactivate", BrowserId()}, Display());
    std::this_thread::sleep_for(2500ms);
    StartAutoPlay(2);
    browser_.reset();
    EXPECT_TRUE(WaitFor([&] { return Stopped(); }, 10s, 100ms)) << "played on after closing";
    ExpectOnlyCorrectPlays(0);
}

TEST_F(ProgramE2e, AutoPlayFollowsTheGameWindowMovedMidGame) {
    Begin("seed=16&rounds=50&speed=0");
    StartAutoPlay(4);
    RunCommand({"xdotool", "windowmove", BrowserId(), "40", "220"}, Display());
    const int afterMove = Count("press");
    EXPECT_TRUE(WaitFor([&] { return Count("press") >= afterMove + 6; }, 60s, 200ms))
        << "play did not go on after the move";
    EXPECT_TRUE(Playing());
    program_->Press(kStartPlace);
    EXPECT_TRUE(WaitFor([&] { return Stopped(); }, 5s, 100ms));
    ExpectOnlyCorrectPlays(2);
}

TEST_F(ProgramE2e, OptionsChangedMidRunTakeEffect) {
    Begin("seed=17&rounds=50&speed=0");
    StartAutoPlay();

    // Options > Program options..., then in the dialog: the bet list to 25, OK. The dialog's
    // controls are found by their places in its layout, as a user sees them.
    const auto click = [&](Point at, int button = 1) {
        session_->desktop_->MovePointer(at);
        std::this_thread::sleep_for(50ms);
        if (button == 1) {
            session_->desktop_->Button(PhysicalButton::Left, Press::Down);
            session_->desktop_->Button(PhysicalButton::Left, Press::Up);
        } else {
            RunCommand({"xdotool", "click", std::to_string(button)}, Display());
        }
        std::this_thread::sleep_for(300ms);
    };
    const auto change = [&](const std::function<void(Point dialog)>& edit, const char* expect) {
        // The program's own clicks on the game close an open menu, as any click elsewhere
        // does; the menu is opened and its item chosen quickly, and tried again if need be.
        for (int attempt = 0; attempt < 8; ++attempt) {
            program_->Click({20, -10});
            std::this_thread::sleep_for(120ms);
            program_->Click({60, 12});
            std::string id;
            WaitFor(
                [&] {
                    RunCommand({"xdotool", "search", "--name", "^Program Options$"}, Display(),
                               &id);
                    return !id.empty();
                },
                2s, 100ms);
            if (id.empty()) {
                RunCommand({"xdotool", "key", "Escape"}, Display());
                continue;
            }
            std::string info;
            RunCommand({"xwininfo", "-id", id.substr(0, id.find('\n'))}, Display(), &info);
            const auto number = [&](const std::string& label) {
                const auto at = info.find(label);
                return at == std::string::npos ? 0 : std::stoi(info.substr(at + label.size()));
            };
            const Point dialog{number("Absolute upper-left X:"), number("Absolute upper-left Y:")};
            edit(dialog);
            program_->Save(output_, expect);
            click({dialog.x + 329, dialog.y + 346}); // OK
            if (WaitFor([&] { return program_->IniText().find(expect) != std::string::npos; }, 6s,
                        100ms)) {
                return true;
            }
            click({dialog.x + 414, dialog.y + 346}); // Cancel
            // A press the program's own pointer moves took away leaves the dialog open with
            // this attempt's changes; the next attempt starts from a closed one.
            const auto open = [&] {
                std::string still;
                RunCommand({"xdotool", "search", "--name", "^Program Options$"}, Display(), &still);
                return !still.empty();
            };
            if (!WaitFor([&] { return !open(); }, 2s, 100ms)) {
                RunCommand({"xdotool", "key", "--window", id.substr(0, id.find('\n')), "Escape"},
                           Display());
                WaitFor([&] { return !open(); }, 2s, 100ms);
            }
        }
        return false;
    };
    const std::size_t beforeBet = session_->server_.Events().size();
    ASSERT_TRUE(change(
        [&](Point dialog) {
            // Two turns of the wheel over the list: from "Current" past "10" to "25".
            click({dialog.x + 166, dialog.y + 65}, 5);
            click({dialog.x + 166, dialog.y + 65}, 5);
        },
        "bMeldImmediately=2"))
        << "the bet did not change";
    // Every deal from the next round on goes with the 25 chip.
    ASSERT_TRUE(WaitFor([&] { return Count("press", "deal") >= 3; }, 120s, 200ms));
    const auto events = session_->server_.Events();
    nlohmann::json table;
    int deals = 0;
    int at25 = 0;
    for (std::size_t i = beforeBet; i < events.size(); ++i) {
        if (events[i]["ev"] == "table") {
            table = events[i];
        } else if (events[i]["ev"] == "press" && events[i]["control"] == "deal") {
            ++deals;
            at25 += table["chip"] == 25 ? 1 : 0;
        }
    }
    EXPECT_GE(deals, 1);
    EXPECT_GE(at25, deals - 1) << "deals after the bet changed: " << deals;

    // Counting on: the view shows the running count from then on, and Auto Deal stays off.
    const ColorRef countText = 0x00E2D8;
    const std::size_t beforeCount = session_->server_.Events().size();
    EXPECT_EQ(program_->ViewPixels(countText), 0) << "a count shown before counting was on";
    ASSERT_TRUE(change(
        [&](Point dialog) {
            click({dialog.x + 123, dialog.y + 91});
        },
        "CardCount=1"))
        << "counting did not change";
    const std::size_t counting = session_->server_.Events().size();
    EXPECT_TRUE(WaitFor([&] { return program_->ViewPixels(countText) > 20; }, 10s, 200ms))
        << "no count in the view";
    const int dealsBefore = Count("press", "deal");
    ASSERT_TRUE(WaitFor([&] { return Count("press", "deal") >= dealsBefore + 8; }, 120s, 200ms));
    program_->Save(output_, "counting");
    program_->Press(kStartPlace);
    EXPECT_TRUE(WaitFor([&] { return Stopped(); }, 5s, 100ms));
    // From the second deal after the change on, every bet is the count's, the count taken
    // over the tables the program logged as read since Start (the first deal may have been
    // chosen just before the change; a loaded machine may miss a table shown briefly).
    const auto played = session_->server_.Events();
    std::size_t judgedFrom = counting;
    while (judgedFrom < played.size() &&
           !(played[judgedFrom]["ev"] == "press" && played[judgedFrom]["control"] == "deal")) {
        ++judgedFrom;
    }
    const std::set<std::string> read = TablesReadInLog(program_->LogMessages());
    const BetJudgement bets = JudgeCountedBets(played, judgedFrom + 1, &read);
    EXPECT_GE(bets.deals, 7);
    EXPECT_TRUE(bets.wrong.empty()) << bets.wrong.front();
    // With counting on, the count may change a play; the plays before are judged.
    ExpectOnlyCorrectPlays(1, beforeCount);
}

TEST_F(ProgramE2e, ClosingTheWindowDuringAutoPlayEndsTheProgramQuickly) {
    Begin("seed=9&rounds=50&speed=0");
    StartAutoPlay();
    const auto asked = std::chrono::steady_clock::now();
    RequestClose(session_->x_.DisplayName(), program_->window);
    const bool ended = program_->Process().WaitExit(5s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - asked);
    RecordProperty("close_ms", static_cast<int>(took.count()));
    ASSERT_TRUE(ended) << "still running 5 s after the close";
    EXPECT_LE(took.count(), 3300) << "ended after " << took.count() << " ms";
}

// The user plays the table by hand, with the program beside it watching: each press is made
// once the program has read the table it answers, a seeded few of them planned mistakes.
class HandPlayE2e : public ProgramE2e {
protected:
    // Where on the screen a point of the game (the program's click space) is: found once by a
    // press on a bare part of the page, which the page logs in its own pixels.
    void FindThePage() {
        const auto rect = session_->desktop_->OuterRect(browser_->window);
        ASSERT_TRUE(rect);
        const Point at{rect->left + 100, rect->top + 120};
        const std::size_t before = Count("press");
        PressAt(at);
        ASSERT_TRUE(WaitFor([&] { return Count("press") > static_cast<int>(before); }, 5s));
        const auto press = session_->server_.Events("press").back();
        ASSERT_TRUE(press["control"].is_null()) << press.dump();
        pageOnScreen_ = {at.x - press["x"].get<int>(), at.y - press["y"].get<int>()};
    }
    void PressAt(Point at) {
        auto& desktop = *session_->desktop_;
        desktop.MovePointer(at);
        std::this_thread::sleep_for(60ms);
        desktop.Button(PhysicalButton::Left, Press::Down);
        std::this_thread::sleep_for(60ms);
        desktop.Button(PhysicalButton::Left, Press::Up);
        std::this_thread::sleep_for(60ms);
        desktop.MovePointer(kOutOfTheWay);
    }
    // Presses a control of the page at its click point in the game.
    void PressControl(const std::string& control) {
        static const std::map<std::string, Point> points = {
            {"hit", {238, 346}},      {"stand", {348, 346}},        {"deal", {348, 346}},
            {"double", {134, 288}},   {"split", {448, 288}},        {"insurance", {368, 138}},
            {"letsplay", {291, 325}}, {"sidebet-none", {288, 324}}, {"ok", {298, 296}}};
        const Point game = points.at(control);
        // The game lies at (200, 90) of the page.
        PressAt({pageOnScreen_.x + 200 + game.x, pageOnScreen_.y + 90 + game.y});
    }
    // Whether the program's log says it read this table and advised on it.
    bool ProgramAdvisedOn(const nlohmann::json& table) const {
        const std::string wanted = "table read: " + TableKey(table) + " count ";
        for (const std::string& message : program_->LogMessages()) {
            if (message.rfind(wanted, 0) == 0 &&
                message.find(" advice none") == std::string::npos) {
                return true;
            }
        }
        return false;
    }
    nlohmann::json LastTable() const {
        const auto tables = session_->server_.Events("table");
        return tables.empty() ? nlohmann::json() : tables.back();
    }
    std::string LastScreen() const {
        const auto screens = session_->server_.Events("screen");
        return screens.empty() ? "" : screens.back()["screen"].get<std::string>();
    }

    Point pageOnScreen_;
};

// The shoe's first cards for the hand-play test, dealt in this order (the player's card, the
// dealer's up card, the player's, the hole card; a split's card for each hand; hits), with the
// plays the user makes on them. The running count (Hi-Lo) is told after each round.
//  1. A pair of aces stood on against a king (a mistake).                              -3
//  2. Eights split against a 6; the first hand doubles on 11, the second stands on 10
//     (a mistake: double).                                                              -2
//  3. Small cards: 6 against a 3, hit, hit to a bust.                                   +2
//  4. Insurance offered at count 2 and taken (a mistake); 13 hit to 18, stand.          +3
//  5. Insurance offered at count 3 and declined by a hit on 10 (a mistake).             +3
//  6. Insurance offered at count 3 and taken; 13 hit to 17, stand.                      +5
//  7. 20 against a 9, stand.                                                            +2
//  8. Insurance offered at count 2 and declined by the advised play on 11.
// After the script the policy plays the advice with a seeded share of other plays.
constexpr const char* kScriptedShoe = "AH,KC,AD,7S,"
                                      "8S,6C,8D,10H,3S,2C,9D,10S,"
                                      "2H,3C,4D,5S,6C,10D,"
                                      "4H,AS,9D,8C,5C,"
                                      "7H,AC,3S,9H,8D,"
                                      "5D,AD,8S,6S,4C,"
                                      "10S,9C,QD,JH,"
                                      "9S,AH,2C,7D";
const std::vector<std::string> kScriptedPlays = {
    "stand",                         // 1
    "split",     "double", "stand",  // 2
    "advice",    "advice",           // 3
    "insurance", "advice", "advice", // 4
    "hit",       "advice",           // 5
    "insurance", "advice", "advice", // 6
    "advice",                        // 7
    "advice",                        // 8
};

// What a mistake costs by the expected values of the table's rules, in bets: the advised play's
// value less the one made, for the hand as the page showed it (a hand of a split by the values
// of split hands), or insurance's value against none.
// Empty when the values cannot be computed.
std::optional<double> ExpectedCost(ExpectedValueCalculator& values, const nlohmann::json& table,
                                   const std::string& made, const std::string& advised) {
    const CardSet hand = Hand(table["player"]);
    const Card up = Hand(table["dealer"]).GetAt(0);
    if (made == "insurance" || advised == "insurance") {
        const std::optional<double> insurance = values.InsuranceValue(hand, up);
        if (!insurance) {
            return std::nullopt;
        }
        return made == "insurance" ? -*insurance : *insurance;
    }
    const std::optional<PlayValues> cell = table.contains("aside")
                                               ? values.SplitHandValues(hand, hand.GetAt(0), up, 2)
                                               : values.Values(hand, up);
    static const std::map<std::string, Play> plays = {{"hit", Play::Hit},
                                                      {"stand", Play::Stand},
                                                      {"double", Play::DoubleDown},
                                                      {"split", Play::Split}};
    if (!cell) {
        return std::nullopt;
    }
    const std::optional<double> better = cell->ValueOf(plays.at(advised));
    const std::optional<double> worse = cell->ValueOf(plays.at(made));
    if (!better || !worse) {
        return std::nullopt;
    }
    return *better - *worse;
}

// Every decision the user makes is told by the program exactly as the page logged it, every
// planned mistake and nothing else is graded a mistake at the cost the expected values give,
// and the history holds each round with every hand's cards, the decisions and the outcome the
// page logged. The shoe begins with split hands, a pair of aces stood on, a double after a
// split and insurance answered both ways at counts 2 and 3.
TEST_F(HandPlayE2e, EveryPlayIsInferredOnlyTheMistakesAreFlaggedAndEveryRoundIsKept) {
    Begin(std::string("seed=31&rounds=12&stack=") + kScriptedShoe);
    FindThePage();
    std::mt19937 random(31);
    std::bernoulli_distribution mistake(0.3);
    std::size_t scripted = 0;
    // Each decision as the coach will tell it: what was made and what was advised, at which
    // table. An insurance offer answered by a play is two.
    struct Decision {
        nlohmann::json table;
        std::string made;
        std::string advised;
        // The page's log where the decision was made.
        std::size_t event = 0;
    };
    std::vector<Decision> decisions;
    int plays = 0;
    bool insuranceAnswered = false;
    const auto deadline = std::chrono::steady_clock::now() + 8min;
    while (Count("game") == 0 && std::chrono::steady_clock::now() < deadline) {
        const std::string screen = LastScreen();
        if (screen == "letsplay" || screen == "ok") {
            PressControl(screen);
        } else if (screen == "sidebet") {
            PressControl("sidebet-none");
        } else {
            const nlohmann::json table = LastTable();
            const bool deal = !table.is_null() && Offers(table, "deal");
            const bool decide = !table.is_null() && Offers(table, "hit");
            if ((!deal && !decide) || (!table["player"].empty() && !ProgramAdvisedOn(table))) {
                // Cards moving, or the program has not read this table yet.
                std::this_thread::sleep_for(100ms);
                continue;
            }
            if (deal) {
                insuranceAnswered = false;
                PressControl("deal");
            } else {
                const std::string advice = StrategyAdvice(table);
                std::string play = advice;
                if (scripted < kScriptedPlays.size()) {
                    const std::string& next = kScriptedPlays[scripted++];
                    play = next == "advice" ? advice : next;
                } else {
                    std::vector<std::string> others;
                    for (const char* name : {"hit", "stand", "double", "split"}) {
                        if (Offers(table, name) && advice != name) {
                            others.emplace_back(name);
                        }
                    }
                    if (mistake(random) && !others.empty()) {
                        play = others[random() % others.size()];
                    }
                }
                const std::vector<nlohmann::json> now = session_->server_.Events();
                const bool offer = table.value("insurance", false) && !insuranceAnswered;
                const std::string insure = PageRunningCount(now) >= 3 ? "insurance" : "none";
                if (play == "insurance") {
                    insuranceAnswered = true;
                    decisions.push_back({table, "insurance", insure, now.size()});
                } else {
                    if (offer) {
                        insuranceAnswered = true;
                        decisions.push_back({table, "none", insure, now.size()});
                    }
                    decisions.push_back({table, play, advice, now.size()});
                    ++plays;
                }
                PressControl(play);
            }
        }
        // The page logs the table the press made before the next look.
        const std::size_t events = session_->server_.Events().size();
        WaitFor([&] { return session_->server_.Events().size() > events; }, 3s, 50ms);
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_EQ(Count("game"), 1) << "the game did not end in time";
    ASSERT_EQ(scripted, kScriptedPlays.size()) << "the shoe did not play as scripted";
    // The last round ends without a Deal: the program has read its last table.
    const std::string last = "table read: " + TableKey(LastTable()) + " count ";
    ASSERT_TRUE(WaitFor([&] { return LogHas(last); }, 20s, 300ms));
    EXPECT_EQ(Count("press", "hit") + Count("press", "stand") + Count("press", "double") +
                  Count("press", "split"),
              plays);
    RequestClose(session_->x_.DisplayName(), program_->window);
    ASSERT_TRUE(program_->Process().WaitExit(20s));
    const std::vector<nlohmann::json> events = session_->server_.Events();
    const std::vector<PageRound> truth = PageRounds(events);

    // When a blackjack ends the round at the insurance offer, the play that answered it is not
    // made, and the readings cannot tell how the offer was answered: neither is told.
    std::vector<Decision> told;
    for (const Decision& decision : decisions) {
        const auto round = std::find_if(truth.begin(), truth.end(), [&](const PageRound& r) {
            return r.firstEvent <= decision.event && decision.event < r.endEvent;
        });
        const bool endedAtOnce =
            round != truth.end() && decision.table.value("insurance", false) &&
            (Blackjack(round->dealer) || (round->hands.size() == 1 && Blackjack(round->hands[0])));
        if (!endedAtOnce) {
            told.push_back(decision);
        }
    }
    // The coach's words in the log: one for each decision, a mistake for each planned one,
    // priced as the expected values price it.
    std::vector<std::string> words;
    for (const std::string& message : program_->LogMessages()) {
        if (message.rfind("coach: ", 0) == 0 && message.find(" on ") != std::string::npos) {
            words.push_back(message);
        }
    }
    ASSERT_EQ(words.size(), told.size());
    ExpectedValueCalculator values(Rules::Table());
    int planned = 0;
    for (std::size_t i = 0; i < told.size(); ++i) {
        const Decision& decision = told[i];
        SCOPED_TRACE(words[i] + " for " + decision.made + " on " + decision.table.dump());
        if (decision.made == decision.advised) {
            EXPECT_NE(words[i].find(": as advised"), std::string::npos);
            continue;
        }
        ++planned;
        EXPECT_EQ(words[i].find(": as advised"), std::string::npos);
        std::optional<double> priced =
            ExpectedCost(values, decision.table, decision.made, decision.advised);
        ASSERT_TRUE(priced.has_value());
        if (words[i].find("at least") != std::string::npos) {
            // A hit that ended the hand on 21 or a bust looks like a double: the cost is the
            // smaller of the two.
            ASSERT_TRUE((decision.made == "hit" || decision.made == "double") &&
                        Offers(decision.table, "double"));
            const std::optional<double> other =
                ExpectedCost(values, decision.table, decision.made == "hit" ? "double" : "hit",
                             decision.advised);
            ASSERT_TRUE(other.has_value());
            priced = std::min(*priced, *other);
        }
        const double cost = *priced;
        const std::size_t percent = words[i].find(" % of the bet");
        if (cost <= 0.0005) {
            EXPECT_NE(words[i].find("at no cost"), std::string::npos) << cost;
            continue;
        }
        ASSERT_NE(percent, std::string::npos) << cost;
        const std::size_t minus = words[i].rfind('-', percent);
        ASSERT_NE(minus, std::string::npos);
        const double stated = std::stod(words[i].substr(minus + 1, percent - minus - 1));
        EXPECT_NEAR(stated, cost * 100.0, 0.1);
    }
    EXPECT_GE(planned, 6);

    // Every round in the history, with every hand's cards as the page showed them.
    const HistoryQueries history(program_->HistoryFile());
    const std::vector<RoundRecord> rounds = history.Rounds();
    ASSERT_EQ(rounds.size(), truth.size());
    int mistakes = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        SCOPED_TRACE("round " + std::to_string(i + 1));
        const RoundRecord& round = rounds[i];
        EXPECT_EQ(round.actor, Actor::User);
        std::vector<std::vector<std::string>> hands;
        for (const auto& hand : round.hands) {
            std::vector<std::string> names;
            for (const Card& card : hand) {
                names.push_back(PageName(card));
            }
            hands.push_back(names);
        }
        std::vector<std::string> dealer;
        for (const Card& card : round.dealer) {
            dealer.push_back(PageName(card));
        }
        std::vector<std::string> actions;
        for (const Play action : round.actions) {
            actions.emplace_back(PlayName(action));
        }
        EXPECT_EQ(dealer, truth[i].dealer);
        EXPECT_EQ(round.bet, truth[i].bet);
        EXPECT_EQ(hands, truth[i].hands);
        const std::string result = truth[i].results.front();
        const bool alike = std::all_of(truth[i].results.begin(), truth[i].results.end(),
                                       [&](const std::string& r) { return r == result; });
        EXPECT_EQ(OutcomeName(round.outcome), !alike             ? "mixed"
                                              : result == "lose" ? "loss"
                                                                 : result);
        // A double that ends the hand on 21 or a bust shows as a hit would: the planned
        // mistake is still flagged, its kind a guess.
        ASSERT_EQ(actions.size(), truth[i].actions.size());
        for (std::size_t a = 0; a < actions.size(); ++a) {
            EXPECT_TRUE(actions[a] == truth[i].actions[a] ||
                        LookAlike(actions[a], truth[i].actions[a], truth[i]))
                << actions[a] << " kept for " << truth[i].actions[a];
        }
        mistakes += static_cast<int>(round.mistakes.size());
    }
    EXPECT_EQ(mistakes, planned);
    // The count the program gave with each finished round is the page's; the game's last
    // round ends on the score panel, without Deal.
    const CountJudgement counts = JudgeRunningCounts(events, program_->LogMessages());
    EXPECT_EQ(counts.rounds + 1, static_cast<int>(truth.size()));
    EXPECT_TRUE(counts.wrong.empty()) << counts.wrong.front();
}

// The rounds of the history against the page's log, by their cards: the history's are the
// page's first ones, in order.
void ExpectHistoryIsThePagesFirstRounds(const std::vector<RoundRecord>& rounds,
                                        const std::vector<PageRound>& truth) {
    ASSERT_LE(rounds.size(), truth.size());
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        std::vector<std::string> dealer;
        for (const Card& card : rounds[i].dealer) {
            dealer.push_back(PageName(card));
        }
        EXPECT_EQ(dealer, truth[i].dealer) << "round " << i + 1;
        EXPECT_EQ(rounds[i].actor, Actor::Auto) << "round " << i + 1;
    }
}

std::string IntegrityOf(const fs::path& file) {
    Database database(file, OpenMode::ReadOnly);
    return database.QueryText("PRAGMA integrity_check");
}

// Auto-play killed mid-game (kill -9): every round the program had finished and started the
// next one after is in the history, the file is whole, and the program started again plays on
// and adds its session to the same file.
TEST_F(ProgramE2e, KilledMidGameTheHistoryKeepsEveryFinishedRoundAndPlaysOnWhenStartedAgain) {
    Begin("seed=41&rounds=30&speed=0");
    StartAutoPlay();
    ASSERT_TRUE(WaitFor([&] { return Count("round") >= 4; }, 180s, 200ms));
    // A deal pressed by the program: it had read the round before it as over.
    const int dealsBefore = Count("press", "deal");
    ASSERT_EQ(kill(program_->Process().Pid(), SIGKILL), 0);
    ASSERT_TRUE(program_->Process().WaitExit(10s));

    ASSERT_EQ(IntegrityOf(program_->HistoryFile()), "ok");
    const std::vector<PageRound> truth = PageRounds(session_->server_.Events());
    std::vector<RoundRecord> rounds = HistoryQueries(program_->HistoryFile()).Rounds();
    // Each deal after the first followed a round the program had read as over; only the one
    // read last may not have reached the disk.
    EXPECT_GE(static_cast<int>(rounds.size()), dealsBefore - 2);
    ExpectHistoryIsThePagesFirstRounds(rounds, truth);
    const std::size_t keptBefore = rounds.size();

    program_->Restart();
    ASSERT_NE(program_->window, kNoWindow);
    ASSERT_TRUE(program_->MoveTo({800, 40}));
    ASSERT_TRUE(WaitFor([&] { return program_->Shows(kStartPlace, {56, 54}); }, 20s, 300ms));
    const int roundsBefore = Count("round");
    StartAutoPlay();
    ASSERT_TRUE(WaitFor([&] { return Count("round") >= roundsBefore + 2; }, 180s, 200ms));
    RequestClose(session_->x_.DisplayName(), program_->window);
    ASSERT_TRUE(program_->Process().WaitExit(20s));
    EXPECT_EQ(IntegrityOf(program_->HistoryFile()), "ok");
    const HistoryQueries history(program_->HistoryFile());
    EXPECT_EQ(history.Sessions().size(), 2U);
    EXPECT_GE(history.Rounds().size(), keptBefore + 1);
}

// What can be wrong with the history's file when the program starts.
struct HistoryTrouble {
    const char* name;
    // Makes the trouble in the history's folder.
    void (*make)(const fs::path& file);
    // What the program's log says of it.
    const char* said;
};

void PrintTo(const HistoryTrouble& trouble, std::ostream* out) {
    *out << trouble.name;
}

class HistoryTroubleE2e : public ProgramE2e,
                          public ::testing::WithParamInterface<HistoryTrouble> {};

// The trouble is said, the history goes on or pauses, and the program plays whole games.
TEST_P(HistoryTroubleE2e, IsSaidAndTheProgramPlaysOn) {
    const HistoryTrouble& trouble = GetParam();
    Begin("seed=43&rounds=2&speed=0");
    RequestClose(session_->x_.DisplayName(), program_->window);
    ASSERT_TRUE(program_->Process().WaitExit(20s));
    trouble.make(program_->HistoryFile());
    program_->Restart();
    ASSERT_TRUE(program_->MoveTo({800, 40}));
    ASSERT_TRUE(WaitFor([&] { return program_->Shows(kStartPlace, {56, 54}); }, 20s, 300ms));
    EXPECT_TRUE(WaitFor([&] { return LogHas(trouble.said); }, 10s, 200ms))
        << "the log does not say \"" << trouble.said << "\"";
    StartAutoPlay();
    ASSERT_TRUE(WaitFor([&] { return Count("game") >= 1; }, 240s, 300ms));
    ExpectOnlyCorrectPlays(1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HistoryTroubleE2e,
    ::testing::Values(HistoryTrouble{"Damaged",
                                     [](const fs::path& file) {
                                         std::ofstream(file, std::ios::trunc)
                                             << std::string(4096, 'x') << "not a database";
                                         fs::remove(file.string() + "-wal");
                                         fs::remove(file.string() + "-shm");
                                     },
                                     "history.sqlite is damaged ("},
                      HistoryTrouble{"Newer",
                                     [](const fs::path& file) {
                                         Database(file, OpenMode::ReadWriteCreate)
                                             .Execute("PRAGMA user_version = 999");
                                     },
                                     "history.sqlite is newer ("},
                      // As root a folder's permissions stop nothing; a directory where the file
                      // should be cannot be opened by anyone. (A read-only folder of an ordinary
                      // user is the history's own unit test.)
                      HistoryTrouble{"Unwritable",
                                     [](const fs::path& file) {
                                         fs::remove(file);
                                         fs::remove(file.string() + "-wal");
                                         fs::remove(file.string() + "-shm");
                                         fs::create_directory(file);
                                     },
                                     "History paused: cannot open "}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace tabrovo::e2e
