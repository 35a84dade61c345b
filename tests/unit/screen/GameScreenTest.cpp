#include "screen/GameScreen.h"

#include "FakeTable.h"
#include "ProgramBitmaps.h"
#include "RecordingLog.h"
#include "image/Regions.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"
#include "screen/Templates.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// A browser window's frame around the page: borders and a title bar.
constexpr int kBorder = 4;
constexpr int kTitleBar = 24;
constexpr ColorRef kChrome = 0x505050;

struct Fixture {
    Bitmap page;
    Point origin; // in page coordinates
    int tokens = 0;
};

Fixture LoadFixture(const std::string& name) {
    const std::string base = std::string(TABROVO_FIXTURE_DIR) + "/practice-table/" + name;
    Fixture fixture;
    fixture.page = LoadPngFile(base + ".png").value_or(Bitmap{});
    std::ifstream json(base + ".json");
    const auto truth = nlohmann::json::parse(json);
    fixture.origin = {truth["origin"][0].get<int>(), truth["origin"][1].get<int>()};
    fixture.tokens = truth.value("tokens", 0);
    return fixture;
}

// The page inside a window frame, as the window's whole outer area shows it.
Bitmap Framed(const Bitmap& page) {
    Bitmap window(page.Width() + 2 * kBorder, page.Height() + kTitleBar + kBorder, kChrome);
    for (int y = 0; y < page.Height(); ++y) {
        for (int x = 0; x < page.Width(); ++x) {
            window.SetPixel(x + kBorder, y + kTitleBar, page.GetPixel(x, y));
        }
    }
    return window;
}

class GameScreenTest : public ::testing::Test {
protected:
    GameScreenTest()
        : resources_(ProgramBitmaps()), mouse_(desktop_, desktop_, desktop_, 7),
          screen_(desktop_, desktop_, desktop_, desktop_, mouse_, resources_) {}

    // A browser window showing a practice-table scene with its outer corner at (x, y).
    // A window showing a practice-table scene with its outer corner at (x, y); a browser's
    // unless said otherwise.
    WindowHandle AddBrowser(const std::string& scene, int x, int y, bool browser = true) {
        const Fixture fixture = LoadFixture(scene);
        FakeDesktop::Window window;
        window.className = browser ? "Chromium" : "SomeViewer";
        window.browser = browser ? BrowserFamily::Chromium : BrowserFamily::None;
        window.title = "Lumora - Kessaly";
        window.content = Framed(fixture.page);
        window.rect = {x, y, x + window.content.Width(), y + window.content.Height()};
        return desktop_.AddWindow(window);
    }
    WindowHandle AddPlain(const std::string& className, const std::string& title, Rect rect) {
        FakeDesktop::Window window;
        window.className = className;
        window.title = title;
        window.rect = rect;
        return desktop_.AddWindow(window);
    }
    static Point OriginIn(const std::string& scene) {
        const Point page = LoadFixture(scene).origin;
        return {page.x + kBorder, page.y + kTitleBar};
    }
    // Reads until the game is located, at most `readings` times.
    bool LocateWithin(int readings) {
        for (int i = 0; i < readings; ++i) {
            if (screen_.Locate()) {
                return true;
            }
        }
        return false;
    }

    test::RecordingLog log_;
    FakeDesktop desktop_;
    EmbeddedBitmapResources resources_;
    Mouse mouse_;
    GameScreen screen_;
};

TEST_F(GameScreenTest, CandidatesPassEveryTest) {
    const WindowHandle browser = AddPlain("Chromium", "Lumora", {0, 0, 800, 600});
    AddPlain("Chromium", "Narrow", {0, 0, 450, 600});
    const WindowHandle wide = AddPlain("Chromium", "Wide enough", {0, 0, 451, 401});
    AddPlain("Chromium", "Low", {0, 0, 800, 400});
    AddPlain("Chromium", "", {0, 0, 800, 600});
    // Furniture, whatever its size and title, as the desktop says.
    const WindowHandle dock = AddPlain("Panel", "Panel", {0, 0, 1920, 600});
    desktop_.At(dock).furniture = true;
    const WindowHandle hidden = AddPlain("Chromium", "Hidden", {0, 0, 800, 600});
    desktop_.At(hidden).visible = false;
    const WindowHandle minimised = AddPlain("Chromium", "Minimised", {0, 0, 800, 600});
    desktop_.At(minimised).minimised = true;

    std::vector<WindowHandle> candidates;
    EXPECT_EQ(screen_.CollectCandidateWindows(candidates), 2);
    EXPECT_EQ(candidates, (std::vector<WindowHandle>{wide, browser}));
}

TEST_F(GameScreenTest, FrontMostCandidateIsTakenAndOwnWindowSkipped) {
    const WindowHandle game = AddBrowser("betting", 100, 50);
    const WindowHandle other = AddPlain("Firefox", "Some other page", {0, 0, 900, 700});
    EXPECT_TRUE(screen_.FindGameWindow());
    EXPECT_EQ(screen_.window, other);
    desktop_.At(other).own = true;
    EXPECT_TRUE(screen_.FindGameWindow());
    EXPECT_EQ(screen_.window, game);

    // The program's other window, in front and showing a picture of the game, is skipped too.
    const WindowHandle picture = AddBrowser("betting", 150, 80);
    EXPECT_TRUE(screen_.FindGameWindow());
    EXPECT_EQ(screen_.window, picture);
    desktop_.At(picture).own = true;
    EXPECT_TRUE(screen_.FindGameWindow());
    EXPECT_EQ(screen_.window, game);
}

TEST_F(GameScreenTest, LocatesTheGameAndTracksIt) {
    const WindowHandle game = AddBrowser("betting", 100, 50);
    ASSERT_TRUE(LocateWithin(6));
    EXPECT_EQ(screen_.window, game);
    EXPECT_EQ(screen_.GetOrigin(), OriginIn("betting"));
    EXPECT_TRUE(screen_.found);
    // The next reading tracks the anchor in the square around where it was found.
    ASSERT_TRUE(screen_.Locate());
    EXPECT_EQ(screen_.searchPhase, 7);
    EXPECT_EQ(screen_.GetOrigin(), OriginIn("betting"));
    // Once located, the window is remembered: covering it no longer matters.
    EXPECT_EQ(screen_.cachedGameWindow, game);
    AddPlain("XTerm", "terminal", {0, 0, 900, 700});
    EXPECT_TRUE(screen_.FindGameWindow());
    EXPECT_EQ(screen_.window, game);
}

TEST_F(GameScreenTest, MovedWindowIsFoundAgainByRotation) {
    const WindowHandle game = AddBrowser("playing", 100, 50);
    ASSERT_TRUE(LocateWithin(6));
    Rect& rect = desktop_.At(game).rect;
    rect = {rect.left + 300, rect.top + 200, rect.right + 300, rect.bottom + 200};
    // Window coordinates do not change with a move: tracking finds it at once.
    ASSERT_TRUE(screen_.Locate());
    EXPECT_EQ(screen_.GetOrigin(), OriginIn("playing"));
    // A one-pixel resize clears tracking; the next reading scans in rotation.
    rect.right += 1;
    screen_.Locate();
    EXPECT_NE(screen_.searchPhase, 7);
}

TEST_F(GameScreenTest, FailsWhileTheUserHoldsTheButton) {
    AddBrowser("betting", 100, 50);
    ASSERT_TRUE(LocateWithin(6));
    desktop_.HoldButton(PhysicalButton::Left, true);
    EXPECT_FALSE(screen_.Locate());
    EXPECT_EQ(screen_.GetOrigin(), (Point{0, 0}));
    EXPECT_FALSE(screen_.found);
    // With swapped buttons the primary one is the physical right.
    desktop_.SetSwapped(true);
    EXPECT_TRUE(LocateWithin(6));
    desktop_.HoldButton(PhysicalButton::Right, true);
    EXPECT_FALSE(screen_.Locate());
}

TEST_F(GameScreenTest, CoveredOriginFailsUntilTheWindowIsRemembered) {
    const WindowHandle game = AddBrowser("betting", 100, 50);
    ASSERT_TRUE(LocateWithin(6));
    // Forget the remembered window but keep the origin, as after the window was hidden.
    screen_.cachedGameWindow = kNoWindow;
    const Point origin = screen_.WindowPointToScreen(game, screen_.originX, screen_.originY);
    // A small window elsewhere over the browser does not matter...
    const WindowHandle elsewhere = AddPlain("Tooltip", "tip", {110, 60, 140, 80});
    EXPECT_TRUE(screen_.FindGameWindow());
    EXPECT_EQ(screen_.window, game);
    desktop_.RemoveWindow(elsewhere);
    screen_.cachedGameWindow = kNoWindow;
    // ...one over the game's origin does.
    AddPlain("Tooltip", "tip", {origin.x - 5, origin.y - 5, origin.x + 5, origin.y + 5});
    EXPECT_FALSE(screen_.FindGameWindow());
    EXPECT_EQ(screen_.window, kNoWindow);
}

TEST_F(GameScreenTest, SearchRectanglesOfThePhases) {
    const std::pair<int, CornerRect> cases[] = {
        {1, {0, 0, 400, 300}},     {2, {400, 0, 800, 300}}, {3, {0, 300, 400, 600}},
        {4, {400, 300, 800, 600}}, {5, {370, 0, 430, 600}}, {6, {0, 270, 800, 330}},
    };
    for (const auto& [phase, rect] : cases) {
        EXPECT_EQ(screen_.SearchRect(phase, 800, 600), rect) << phase;
    }
    EXPECT_EQ(screen_.SearchRect(5, 100, 600).x0, 20);
    EXPECT_EQ(screen_.SearchRect(5, 100, 600).x1, 80);
    screen_.foundPoint = {230, 162};
    EXPECT_EQ(screen_.SearchRect(7, 800, 600), (CornerRect{205, 137, 255, 187}));
}

// The zoom keys sent since the last call, in order: '0' for Control+0, '-' for Control+minus.
std::string ZoomKeysSent(FakeDesktop& desktop) {
    std::string keys;
    for (const auto& event : desktop.Events()) {
        if (event.type == FakeDesktop::InputEvent::Type::Key && event.press == Press::Down) {
            keys += event.key == Key::Digit0 ? "0" : event.key == Key::Minus ? "-" : "";
        }
    }
    desktop.ClearEvents();
    return keys;
}

TEST_F(GameScreenTest, ZoomChordOnceAfterThreeSecondsInFrontWhereTheGameIsNotRead) {
    // A page zoomed below 100 %: the game shows at no scale the program reads.
    const WindowHandle game = AddBrowser("betting", 100, 50);
    desktop_.At(game).content = Framed(EnlargedPage(LoadFixture("betting").page, 0.8));
    desktop_.SetForeground(game);
    screen_.Locate();
    desktop_.AdvanceMs(2999);
    screen_.Locate();
    EXPECT_EQ(ZoomKeysSent(desktop_), "");
    desktop_.AdvanceMs(1);
    screen_.Locate();
    EXPECT_EQ(ZoomKeysSent(desktop_), "0");
    desktop_.AdvanceMs(10000);
    screen_.Locate();
    EXPECT_EQ(ZoomKeysSent(desktop_), "");
}

TEST_F(GameScreenTest, NoChordWhereTheGameIsReadOrTheWindowIsNoBrowsers) {
    // A game read 1:1 has no zoom to undo: on a scaled desktop Control+0 would undo the zoom
    // that makes it so.
    const WindowHandle game = AddBrowser("betting", 100, 50);
    desktop_.SetForeground(game);
    ASSERT_TRUE(LocateWithin(6));
    desktop_.AdvanceMs(5000);
    EXPECT_TRUE(screen_.Locate());
    EXPECT_FALSE(screen_.chordPending);
    EXPECT_EQ(ZoomKeysSent(desktop_), "");

    desktop_.RemoveWindow(game);
    const WindowHandle tool = AddBrowser("betting", 100, 50, false);
    desktop_.At(tool).content = Bitmap(10, 10, 0x202020);
    // The first reading finds the game gone from where it was, the next one the other window.
    screen_.Locate();
    screen_.Locate();
    desktop_.AdvanceMs(5000);
    // Not in front yet: the chord stays pending however long it has been.
    screen_.Locate();
    EXPECT_TRUE(screen_.chordPending);
    desktop_.SetForeground(tool);
    screen_.Locate();
    EXPECT_FALSE(screen_.chordPending);
    EXPECT_EQ(ZoomKeysSent(desktop_), "");
}

TEST(UndoingZoomTest, TheLevelThatDrawsADesktopScaleOneToOne) {
    const std::pair<int, std::optional<int>> cases[] = {
        {100, 100}, {125, 80},           {150, 67},           {200, 50},           {250, 40},
        {300, 33},  {175, std::nullopt}, {225, std::nullopt}, {110, std::nullopt},
    };
    for (const auto& [scale, zoom] : cases) {
        EXPECT_EQ(UndoingZoom(scale), zoom) << scale;
    }
    EXPECT_EQ(UndoableDesktopScales(200), (std::vector<int>{100, 125, 150, 250, 300}));
    EXPECT_EQ(UndoableDesktopScales(175), (std::vector<int>{100, 125, 150, 200, 250, 300}));
}

// Zoom levels in percent, as the browsers have them.
const std::vector<double> kChromiumLevels = {25,  100.0 / 3, 50,  200.0 / 3, 75,  80,  90,
                                             100, 110,       125, 150,       175, 200, 250};
const std::vector<double> kFirefoxLevels = {20,  30,  40,  50,  60,  70,  80,  90, 100,
                                            110, 120, 133, 150, 170, 200, 240, 300};

class ScaledGameTest : public GameScreenTest {
protected:
    // The betting scene in a browser window in front, drawn at a device scale times the
    // browser's zoom level (100 % unless given), as the practice table draws it: a scale within
    // half a percent of a quarter step is that step.
    // With `blurredBetween`, the page shows at no scale the search knows between 1:1 and the
    // device scale, as a compositor that scales the browser's pictures again blurs them.
    WindowHandle ShowZoomable(double deviceScale, std::vector<double> levels,
                              BrowserFamily family = BrowserFamily::Chromium,
                              double startLevel = 100, bool blurredBetween = false) {
        const Bitmap page = LoadFixture("betting").page;
        FakeDesktop::Window window;
        window.className = family == BrowserFamily::None ? "SomeBrowser" : "Chromium";
        window.browser = family;
        window.title = "Lumora - Kessaly";
        FakeDesktop::PageZoom zoom;
        zoom.draw = [page, deviceScale, blurredBetween](double scale) {
            const double step = std::round(scale * 4) / 4;
            const double drawn = std::abs(scale - step) < 0.005 * step ? step : scale;
            if (blurredBetween && drawn > 1.0 && drawn < deviceScale) {
                return Framed(Bitmap(page.Width(), page.Height(),
                                     0x204000 + static_cast<ColorRef>(drawn * 40)));
            }
            return Framed(drawn == 1.0 ? page : EnlargedPage(page, drawn));
        };
        zoom.deviceScale = deviceScale;
        zoom.level = static_cast<std::size_t>(std::find(levels.begin(), levels.end(), startLevel) -
                                              levels.begin());
        zoom.levels = std::move(levels);
        window.zoom = zoom;
        window.content = zoom.draw(zoom.Scale());
        window.rect = {100, 50, 1500, 1000};
        game_ = desktop_.AddWindow(window);
        desktop_.SetForeground(game_);
        return game_;
    }
    // Readings as the program makes them: soon while the zoom waits for the page, else a
    // second apart. True once the game is read.
    bool ReadFor(int readings) {
        for (int i = 0; i < readings; ++i) {
            desktop_.AdvanceMs(screen_.ZoomBusy() ? 100 : 1000);
            if (screen_.Locate()) {
                return true;
            }
        }
        return false;
    }
    WindowHandle game_ = kNoWindow;
};

TEST_F(ScaledGameTest, TheZoomIsFoundByLookingWhateverTheBrowserAndItsLadder) {
    using enum BrowserFamily;
    const struct Case {
        const char* what;
        double deviceScale;
        std::vector<double> levels;
        BrowserFamily family;
        double startLevel;
        std::string keys;
        int zoomSet;
        bool blurredBetween = false;
    } cases[] = {
        {"Chromium at 200 %", 2.0, kChromiumLevels, Chromium, 100, "0-----", 50},
        {"Chromium at 150 %", 1.5, kChromiumLevels, Chromium, 100, "0----", 67},
        {"Chromium at 125 %", 1.25, kChromiumLevels, Chromium, 100, "0--", 80},
        {"Firefox at 200 %", 2.0, kFirefoxLevels, Firefox, 100, "0-----", 50},
        // 67 % of 150 % is 100.5 %, which the page draws 1:1.
        {"an older Firefox at 150 %",
         1.5,
         {30, 50, 67, 80, 90, 100, 110},
         Firefox,
         100,
         "0---",
         67},
        {"a browser of a ladder nobody knows, at 200 %",
         2.0,
         {50, 62.5, 75, 87.5, 100, 125},
         None,
         100,
         "0----",
         50},
        {"a page the user zoomed to 200 % on a desktop at 100 %", 1.0, kChromiumLevels, Chromium,
         200, "0", 100},
        {"a page zoomed to 150 % on a desktop at 200 %", 2.0, kChromiumLevels, Chromium, 150,
         "0-----", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowZoomable(c.deviceScale, c.levels, c.family, c.startLevel, c.blurredBetween);
        ASSERT_TRUE(ReadFor(60)) << "keys sent: " << ZoomKeysSent(desktop_);
        EXPECT_EQ(ZoomKeysSent(desktop_), c.keys);
        EXPECT_EQ(screen_.GetOrigin(), OriginIn("betting"));
        EXPECT_EQ(screen_.Zoom().Phase(), ZoomPhase::Idle);
        EXPECT_EQ(screen_.Zoom().ZoomSet(), c.zoomSet);
        EXPECT_EQ(screen_.drawScale, 100);
        // Once read 1:1 nothing more is sent.
        EXPECT_TRUE(ReadFor(8));
        EXPECT_EQ(ZoomKeysSent(desktop_), "");
        desktop_.RemoveWindow(game_);
    }
}

TEST_F(ScaledGameTest, WhereNoZoomDrawsItOneToOneTheGameIsReadAtItsScaleBySimilarity) {
    using enum BrowserFamily;
    const struct Case {
        const char* what;
        double deviceScale;
        std::vector<double> levels;
        bool takesKeys;
        std::string keys;
        ZoomFailure failure;
        int drawScale;
        bool blurredBetween = false;
    } cases[] = {
        // 135, 120, 105, then 90 %: below 1:1, and back to 100 %.
        {"Firefox at 150 %", 1.5, kFirefoxLevels, true, "0----0", ZoomFailure::Overshoot, 150},
        {"Chromium at 250 %", 2.5, kChromiumLevels, true, "0------0", ZoomFailure::Overshoot, 250},
        // Keys that change nothing may have gone elsewhere: tried in each of the three loops.
        {"a browser that ignores the keys, at 150 %", 1.5, kChromiumLevels, false, "0-0-0-0",
         ZoomFailure::NoChange, 150},
        // The steps between show at no scale the search knows; a known ladder predicts the
        // level that undoes 150 %, so the steps go on up to it. Those steps tell of a compositor
        // that scales the browser's pictures again, whose 1:1 is the page's pixels only nearly:
        // back to 100 %.
        {"a compositor that scales the browser's pictures again, at 150 %", 1.5, kChromiumLevels,
         true, "0----0", ZoomFailure::Resampled, 150, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowZoomable(c.deviceScale, c.levels, Chromium, 100, c.blurredBetween);
        desktop_.At(game_).zoom->takesKeys = c.takesKeys;
        ASSERT_TRUE(ReadFor(150));
        EXPECT_EQ(ZoomKeysSent(desktop_), c.keys);
        EXPECT_EQ(screen_.Zoom().Phase(), ZoomPhase::GaveUp);
        EXPECT_EQ(screen_.Zoom().Failure(), c.failure);
        EXPECT_TRUE(screen_.ScaleUncancellable());
        EXPECT_EQ(screen_.drawScale, c.drawScale);
        EXPECT_EQ(desktop_.At(game_).zoom->levels[desktop_.At(game_).zoom->level], 100);
        // Read at the page's own scale, its area placed where the page draws it.
        ASSERT_TRUE(screen_.Resampled());
        EXPECT_DOUBLE_EQ(screen_.Resampled()->scale, c.deviceScale);
        // The anchor's centre pixel, at the page's origin, drawn enlarged inside the frame.
        const Point origin = LoadFixture("betting").origin;
        EXPECT_NEAR(screen_.Resampled()->TargetX(22.5), kBorder + (origin.x + 0.5) * c.deviceScale,
                    0.5);
        EXPECT_NEAR(screen_.Resampled()->TargetY(66.5),
                    kTitleBar + (origin.y + 0.5) * c.deviceScale, 0.5);
        // Given up, the program leaves the page alone, and follows the game where it is.
        EXPECT_TRUE(ReadFor(30));
        EXPECT_EQ(ZoomKeysSent(desktop_), "");
        desktop_.RemoveWindow(game_);
    }
}

TEST_F(ScaledGameTest, TheZoomWaitsForTheWindowInFrontAndStartsAgainForAnotherScale) {
    ShowZoomable(1.75, kChromiumLevels);
    desktop_.SetForeground(kNoWindow);
    EXPECT_FALSE(ReadFor(12));
    EXPECT_EQ(ZoomKeysSent(desktop_), "");
    EXPECT_EQ(screen_.Zoom().Phase(), ZoomPhase::WaitingForKeys);
    EXPECT_EQ(ZoomStatus(screen_.ZoomState()), "Zoom: bring game to front");
    desktop_.SetForeground(game_);
    // No level undoes 175 %: the zoom goes back to 100 % and the game is read as drawn.
    ASSERT_TRUE(ReadFor(60));
    EXPECT_EQ(ZoomKeysSent(desktop_), "0-----0");
    ASSERT_TRUE(screen_.Resampled());
    EXPECT_DOUBLE_EQ(screen_.Resampled()->scale, 1.75);
    // The desktop's scale changes to one a level undoes: the zoom starts again.
    desktop_.At(game_).zoom->deviceScale = 2.0;
    desktop_.DrawZoomed(game_);
    ASSERT_TRUE(ReadFor(60));
    EXPECT_EQ(ZoomKeysSent(desktop_), "0-----");
    EXPECT_EQ(screen_.Zoom().ZoomSet(), 50);
}

TEST_F(ScaledGameTest, WhereNothingMayBePressedTheZoomIsLeftToTheUser) {
    desktop_.RefuseInput();
    // What the user is told depends on what the desktop says of its scale.
    const std::pair<int, const char*> cases[] = {
        {150, "set the zoom for the game's site to 67 % (Control+0, then Control+minus"},
        {100, "back to 100 % (Control+0); if the desktop is scaled to 150 %, set the zoom to 67 %"},
    };
    for (const auto& [desktopScale, advice] : cases) {
        SCOPED_TRACE(desktopScale);
        desktop_.SetDesktopScale(desktopScale);
        ShowZoomable(1.5, kChromiumLevels);
        // Read as it is drawn, by similarity; the zoom that would draw it 1:1 is the user's.
        ASSERT_TRUE(ReadFor(20));
        EXPECT_EQ(ZoomKeysSent(desktop_), "");
        ASSERT_TRUE(screen_.Resampled());
        EXPECT_DOUBLE_EQ(screen_.Resampled()->scale, 1.5);
        const ZoomSituation situation = screen_.ZoomState();
        EXPECT_EQ(ZoomStatus(situation), "Game drawn at 150 %");
        EXPECT_NE(ZoomCause(situation).find(advice), std::string::npos) << ZoomCause(situation);
        desktop_.RemoveWindow(game_);
    }
}

TEST_F(GameScreenTest, APictureOfTheGameCrossedOutIsNeverTakenForIt) {
    // The findings window shows the game as the program saw it: 1:1, drawn at 150 %, or at
    // the end of a game with the site's panel.
    for (const std::string scene : {"betting", "endpanel"}) {
        SCOPED_TRACE(scene);
        const Bitmap page = LoadFixture(scene).page;
        const Bitmap enlarged = EnlargedPage(page, 150);
        Bitmap picture(page.Width() + enlarged.Width() + 10, enlarged.Height(), 0x202020);
        for (int y = 0; y < page.Height(); ++y) {
            for (int x = 0; x < page.Width(); ++x) {
                picture.SetPixel(x, y, page.GetPixel(x, y));
            }
        }
        for (int y = 0; y < enlarged.Height(); ++y) {
            for (int x = 0; x < enlarged.Width(); ++x) {
                picture.SetPixel(page.Width() + 10 + x, y, enlarged.GetPixel(x, y));
            }
        }
        screen_.DefaceGame(picture);
        FakeDesktop::Window window;
        window.className = "Tabrovo";
        window.title = "What Tabrovo sees";
        window.content = picture;
        window.rect = {0, 0, picture.Width(), picture.Height()};
        const WindowHandle shown = desktop_.AddWindow(window);
        desktop_.SetForeground(shown);
        for (int reading = 0; reading < 14; ++reading) {
            desktop_.AdvanceMs(1000);
            EXPECT_FALSE(screen_.Locate());
        }
        EXPECT_EQ(screen_.drawScale, 100) << "seen drawn at another scale";
        EXPECT_EQ(screen_.Zoom().Phase(), ZoomPhase::Idle);
        desktop_.RemoveWindow(shown);
    }
}

TEST_F(GameScreenTest, EndPanelIsFoundClickedAndRead) {
    const WindowHandle game = AddBrowser("endpanel", 100, 50);
    ASSERT_TRUE(LocateWithin(6));
    EXPECT_EQ(screen_.GetOrigin(), OriginIn("endpanel"));
    EXPECT_EQ(screen_.FindEndPanel(PanelClick::No), 'X');
    EXPECT_TRUE(desktop_.Events().empty());
    EXPECT_EQ(screen_.ReadEndPanelTokens(), LoadFixture("endpanel").tokens);

    desktop_.MovePointer({5, 5});
    desktop_.ClearEvents();
    EXPECT_EQ(screen_.FindEndPanel(PanelClick::Yes), 'X');
    const auto& events = desktop_.Events();
    ASSERT_EQ(events.size(), 4u);
    const Point o = screen_.WindowPointToScreen(game, screen_.originX, screen_.originY);
    EXPECT_GE(events[0].point.x, o.x + 11);
    EXPECT_LT(events[0].point.x, o.x + 123);
    EXPECT_GE(events[0].point.y, o.y - 6);
    EXPECT_LT(events[0].point.y, o.y + 21);
    EXPECT_EQ(events[1].button, PhysicalButton::Left);
    EXPECT_EQ(events[3].point, (Point{5, 5}));

    // The wide bar of the other panel is found as well.
    desktop_.RemoveWindow(game);
    AddBrowser("endpanel-b", 100, 50);
    screen_.cachedGameWindow = kNoWindow;
    screen_.originX = screen_.originY = 0;
    ASSERT_TRUE(LocateWithin(6));
    EXPECT_EQ(screen_.FindEndPanel(PanelClick::No), 'X');
}

TEST_F(GameScreenTest, OnAResampledGameTheEndPanelIsFoundAndItsNumberRead) {
    // What real compositors made of the table at fractional scales: the game found by
    // similarity on the table, then the panel that covers its anchor, where it was.
    desktop_.RefuseInput();
    for (const std::string desktop :
         {"sway-125", "sway-150", "sway-175", "gnome-150", "xwayland-150"}) {
        for (const std::string panel : {"endpanel", "endpanel-b"}) {
            SCOPED_TRACE(desktop + "/" + panel);
            const std::string folder =
                std::string(TABROVO_FIXTURE_DIR) + "/resampled/" + desktop + "/";
            FakeDesktop::Window window;
            window.className = "Chromium";
            window.browser = BrowserFamily::Chromium;
            window.title = "Lumora - Kessaly";
            window.content = LoadPngFile(folder + "betting.png").value_or(Bitmap{});
            window.rect = {0, 0, window.content.Width(), window.content.Height()};
            const WindowHandle game = desktop_.AddWindow(window);
            desktop_.SetForeground(game);
            ASSERT_TRUE(LocateWithin(6));
            ASSERT_TRUE(screen_.Resampled());
            const double scale = screen_.Resampled()->scale;
            Bitmap& shown = desktop_.At(game).content;
            shown = LoadPngFile(folder + panel + ".png").value_or(Bitmap{});
            EXPECT_EQ(screen_.FindEndPanel(PanelClick::No), 'X');
            EXPECT_EQ(screen_.ReadEndPanelTokens(), LoadFixture(panel).tokens);
            // The number's second digit smudged: the number is not read, rather than read
            // without it.
            const auto at = [&](int offset, int origin) {
                return origin + static_cast<int>(std::lround(offset * scale));
            };
            for (int y = at(-146, screen_.originY); y < at(-126, screen_.originY); ++y) {
                for (int x = at(-162, screen_.originX); x < at(-155, screen_.originX); ++x) {
                    shown.SetPixel(x, y, 0x808080);
                }
            }
            EXPECT_EQ(screen_.ReadEndPanelTokens(), 0);
            desktop_.RemoveWindow(game);
            screen_.cachedGameWindow = kNoWindow;
            screen_.originX = screen_.originY = 0;
        }
    }
}

TEST_F(GameScreenTest, BarWithoutThePanelAroundItIsRejected) {
    // The bar alone on a plain page: found by the search but not verified.
    Bitmap page(760, 520, 0x402010);
    const Bitmap bar = LoadTemplateBitmap(GameScreen::kBarId, resources_);
    for (int y = 0; y < bar.Height(); ++y) {
        for (int x = 0; x < bar.Width(); ++x) {
            page.SetPixel(200 + x, 150 + y, bar.GetPixel(x, y));
        }
    }
    FakeDesktop::Window window;
    window.className = "Chromium";
    window.title = "page";
    window.content = Framed(page);
    window.rect = {0, 0, window.content.Width(), window.content.Height()};
    desktop_.AddWindow(window);
    EXPECT_FALSE(LocateWithin(6));
    EXPECT_EQ(screen_.GetOrigin(), (Point{0, 0}));
    EXPECT_EQ(screen_.Screen().matchTolerance, 0);
}

TEST_F(GameScreenTest, NoCandidateNoGame) {
    EXPECT_FALSE(screen_.FindGameWindow());
    EXPECT_FALSE(screen_.Locate());
    const WindowHandle game = AddBrowser("betting", 100, 50);
    ASSERT_TRUE(LocateWithin(6));
    desktop_.At(game).minimised = true;
    EXPECT_FALSE(screen_.FindGameWindow());
    EXPECT_FALSE(screen_.Locate());
}

TEST_F(GameScreenTest, TopLevelAncestorAndWindowPoints) {
    const WindowHandle top = AddPlain("Chromium", "page", {40, 30, 840, 630});
    FakeDesktop::Window child;
    child.parent = top;
    const WindowHandle middle = desktop_.AddWindow(child);
    child.parent = middle;
    const WindowHandle leaf = desktop_.AddWindow(child);
    EXPECT_EQ(screen_.TopLevelAncestor(leaf), top);
    EXPECT_EQ(screen_.TopLevelAncestor(top), top);
    EXPECT_EQ(screen_.TopLevelAncestor(kNoWindow), kNoWindow);
    EXPECT_EQ(screen_.WindowPointToScreen(top, 5, 6), (Point{45, 36}));
    desktop_.At(leaf).title = "Kessaly Table";
    EXPECT_EQ(screen_.FindChildWindowByText(top, {"kessaly"}, {}, CaseSensitivity::Insensitive),
              leaf);
    EXPECT_EQ(screen_.FindChildWindowByText(top, {"kessaly"}, {}, CaseSensitivity::Sensitive),
              kNoWindow);
    EXPECT_EQ(screen_.FindChildWindowByText(top, {"Table"}, {"Kess"}, CaseSensitivity::Sensitive),
              kNoWindow);
}

} // namespace
} // namespace tabrovo
