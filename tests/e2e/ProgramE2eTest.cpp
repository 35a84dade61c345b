// The real program, started as a user starts it, beside the practice table in Chromium on a
// private X server with openbox. It is driven only through its own buttons, pressed with
// XTest, and judged by the page's truth log. Screenshots go to the e2e output folder.

#include "E2eDesktop.h"
#include "E2eJudge.h"
#include "ProgramBitmaps.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"
#include "screen/Regions.h"

#include <fstream>
#include <map>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace tabrovo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "Tabrovo 2.3 - Lumora Version";
// Places of the skin, in client pixels below the menu bar.
constexpr Point kStartPlace{120, 236};
constexpr Point kPlayHintPlace{12, 270};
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
    xcb_flush(connection);
    free(atom);
    xcb_disconnect(connection);
}

// The program copied into a folder of its own, with its settings file beside it.
class Program {
public:
    Program(Session& session, const std::map<std::string, int>& options)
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
        const auto before = desktop_.TopLevelWindows();
        process_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{(folder_ / "tabrovo").string()},
            std::vector<std::string>{"DISPLAY=" + session.x_.DisplayName(), "QT_QPA_PLATFORM=xcb"});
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
    ~Program() {
        process_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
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
            const Bitmap picture = *resources_.LoadBitmap(id);
            Point found;
            const Bitmap area = CropBitmap(shot, {client_.x + place.x, client_.y + place.y,
                                                  client_.x + place.x + picture.Width(),
                                                  client_.y + place.y + picture.Height()});
            if (FindTemplate(area, picture, found, 8)) {
                return true;
            }
        }
        return false;
    }
    // A press with the primary button on the button at this client place, as a user makes it.
    void Press(Point place) {
        const auto rect = Outer();
        ASSERT_TRUE(rect);
        const Point target{rect->left + client_.x + place.x + kButtonCentre.x,
                           rect->top + client_.y + place.y + kButtonCentre.y};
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
    // Pixels of the board view in this colour.
    int ViewPixels(ColorRef colour) const {
        const Bitmap shot = Shot();
        const Bitmap view = CropBitmap(shot, {client_.x, client_.y, client_.x + kViewSize.width,
                                              client_.y + kViewSize.height});
        return CountColour(view, colour, 0);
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

    WindowHandle window = kNoWindow;

private:
    bool FindClient() {
        const Bitmap shot = Shot();
        const Bitmap collapse = *resources_.LoadBitmap(60);
        Point centre;
        if (shot.IsEmpty() || !FindTemplate(shot, collapse, centre, 8)) {
            return false;
        }
        client_ = {centre.x - collapse.Width() / 2 - kCollapsePlace.x,
                   centre.y - collapse.Height() / 2 - kCollapsePlace.y};
        return true;
    }

    static inline int count_ = 0;
    Session& session_;
    X11Desktop& desktop_;
    EmbeddedBitmapResources resources_{ProgramBitmaps()};
    fs::path folder_;
    std::unique_ptr<ChildProcess> process_;
    // The client's top-left corner within the outer rectangle.
    Point client_{0, 0};
};

int Count(const Session& session, const std::string& kind, const std::string& control = "") {
    int count = 0;
    for (const auto& event : session.server_.Events(kind)) {
        count += control.empty() || event["control"] == control ? 1 : 0;
    }
    return count;
}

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

TEST(ProgramE2e, ShowsTheTableAndHintsThenPlaysGamesUntilStopped) {
    Session session;
    ASSERT_TRUE(session.x_.IsReady() && session.desktop_) << session.x_.Error();
    const fs::path output = OutputFolder("ShowsTheTableAndHintsThenPlaysGamesUntilStopped");
    Browser browser(session, "seed=8&rounds=2&speed=0", {20, 20});
    ASSERT_NE(browser.window, kNoWindow);
    Program program(session, kFastOptions);
    ASSERT_NE(program.window, kNoWindow) << "the program's window did not appear";
    ASSERT_TRUE(program.MoveTo({800, 40}));

    // The game is found: the hint buttons become usable.
    ASSERT_TRUE(WaitFor([&] { return program.Shows(kPlayHintPlace, {66}); }, 20s, 300ms));

    // Play Hint, pressed until cards are dealt; then the view shows the table and the hint.
    const ColorRef marker = MarkerColour();
    const auto dealt = [&] {
        for (const auto& table : session.server_.Events("table")) {
            if (!table["player"].empty()) {
                return true;
            }
        }
        return false;
    };
    for (int press = 0; press < 10 && !dealt(); ++press) {
        const int before = Count(session, "press");
        program.Press(kPlayHintPlace);
        WaitFor([&] { return Count(session, "press") > before; }, 5s, 100ms);
        std::this_thread::sleep_for(1500ms);
    }
    ASSERT_TRUE(dealt());
    EXPECT_TRUE(WaitFor([&] { return program.ViewPixels(marker) > 0; }, 10s, 300ms))
        << "no hint marker in the view";
    EXPECT_GT(program.ViewPixels(MakeColorRef(255, 255, 255)), 100) << "no cards in the view";
    program.Save(output, "hint");

    // Autoplay: three whole games, each ended by the site's panel, then Stop.
    program.Press(kStartPlace);
    EXPECT_TRUE(WaitFor(
        [&] {
            return program.Shows(kStartPlace, {70, 71, 72});
        },
        5s, 200ms))
        << "Start did not turn into Stop";
    EXPECT_TRUE(WaitFor([&] { return Count(session, "game") >= 1; }, 180s, 500ms));
    program.Save(output, "autoplay");
    const bool played =
        WaitFor([&] { return Count(session, "press", "endpanel-continue") >= 3; }, 300s, 500ms);
    program.Press(kStartPlace);
    ASSERT_TRUE(played) << "fewer than three games in five minutes";
    EXPECT_TRUE(WaitFor(
        [&] {
            return program.Shows(kStartPlace, {56, 54});
        },
        5s, 200ms))
        << "Stop did not turn back into Start";
    const int afterStop = Count(session, "press");
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(Count(session, "press"), afterStop) << "presses after Stop";
    program.Save(output, "stopped");

    const PlayJudgement judgement = JudgePlays(session.server_.Events());
    EXPECT_EQ(judgement.pressesOutside, 0);
    EXPECT_TRUE(judgement.wrong.empty()) << judgement.wrong.front();
    EXPECT_GT(judgement.plays, 5);

    // Collapse and Expand: the window folds by the view's height and back.
    const Rect expanded = *program.Outer();
    program.Press({kCollapsePlace.x, kCollapsePlace.y});
    EXPECT_TRUE(
        WaitFor([&] { return program.Outer()->Height() == expanded.Height() - 234; }, 5s, 100ms));
    std::this_thread::sleep_for(300ms);
    program.Save(output, "collapsed");
    EXPECT_EQ(program.IniInt("EXPANDED"), 0);
    program.Press({kCollapsePlace.x, kCollapsePlace.y - 234});
    EXPECT_TRUE(WaitFor([&] { return program.Outer()->Height() == expanded.Height(); }, 5s, 100ms));
    EXPECT_EQ(program.IniInt("EXPANDED"), 1);
    program.Save(output, "expanded");
}

TEST(ProgramE2e, ClosingTheWindowDuringAutoPlayEndsTheProgramQuickly) {
    Session session;
    ASSERT_TRUE(session.x_.IsReady() && session.desktop_) << session.x_.Error();
    Browser browser(session, "seed=9&rounds=50&speed=0", {20, 20});
    ASSERT_NE(browser.window, kNoWindow);
    Program program(session, kFastOptions);
    ASSERT_NE(program.window, kNoWindow);
    ASSERT_TRUE(program.MoveTo({800, 40}));
    ASSERT_TRUE(WaitFor([&] { return program.Shows(kStartPlace, {56}); }, 20s, 300ms));
    program.Press(kStartPlace);
    ASSERT_TRUE(WaitFor([&] { return Count(session, "press") >= 3; }, 60s, 100ms));

    const auto asked = std::chrono::steady_clock::now();
    RequestClose(session.x_.DisplayName(), program.window);
    const bool ended = program.Process().WaitExit(5s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - asked);
    RecordProperty("close_ms", static_cast<int>(took.count()));
    ASSERT_TRUE(ended) << "still running 5 s after the close";
    EXPECT_LE(took.count(), 3300) << "ended after " << took.count() << " ms";
}

} // namespace
} // namespace tabrovo::e2e
