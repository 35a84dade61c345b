#include "screen/GameScreen.h"

#include "FakeTable.h"
#include "ProgramBitmaps.h"
#include "image/Regions.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"
#include "screen/Templates.h"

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

TEST_F(GameScreenTest, ZoomChordOnceAfterThreeSecondsInFront) {
    const WindowHandle game = AddBrowser("betting", 100, 50);
    desktop_.SetForeground(game);
    screen_.Locate();
    const auto keys = [&] {
        int count = 0;
        for (const auto& event : desktop_.Events()) {
            count += event.type == FakeDesktop::InputEvent::Type::Key ? 1 : 0;
        }
        return count;
    };
    desktop_.AdvanceMs(2999);
    screen_.Locate();
    EXPECT_EQ(keys(), 0);
    desktop_.AdvanceMs(1);
    screen_.Locate();
    ASSERT_EQ(keys(), 4);
    const auto& events = desktop_.Events();
    EXPECT_EQ(events[0].key, Key::Control);
    EXPECT_EQ(events[0].press, Press::Down);
    EXPECT_EQ(events[1].key, Key::Digit0);
    EXPECT_EQ(events[2].press, Press::Up);
    EXPECT_EQ(events[3].key, Key::Control);
    EXPECT_EQ(events[3].press, Press::Up);
    desktop_.AdvanceMs(10000);
    screen_.Locate();
    EXPECT_EQ(keys(), 4);
}

TEST_F(GameScreenTest, ChordWaitsForTheForegroundAndOnlyReachesBrowsers) {
    const WindowHandle tool = AddBrowser("betting", 100, 50, false);
    screen_.Locate();
    desktop_.AdvanceMs(5000);
    // Not in front yet: the chord stays pending however long it has been.
    screen_.Locate();
    EXPECT_TRUE(screen_.chordPending);
    desktop_.SetForeground(tool);
    screen_.Locate();
    EXPECT_FALSE(screen_.chordPending);
    EXPECT_TRUE(desktop_.Events().empty());
}

TEST(ZoomOutStepsTest, FollowTheLaddersOfTheBrowserFamilies) {
    using enum BrowserFamily;
    const struct {
        BrowserFamily family;
        int scale;
        std::optional<int> steps;
    } cases[] = {
        {Chromium, 100, 0},
        {Chromium, 125, 2},
        {Chromium, 150, 4},
        {Chromium, 200, 5},
        {Chromium, 300, 6},
        {Chromium, 175, std::nullopt},
        {Chromium, 250, std::nullopt},
        {Firefox, 125, 2},
        {Firefox, 150, 3},
        {Firefox, 200, 4},
        {Firefox, 300, std::nullopt},
        {None, 150, std::nullopt},
        {None, 100, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZoomOutSteps(c.family, c.scale), c.steps)
            << static_cast<int>(c.family) << " at " << c.scale;
    }
}

class ScaledGameTest : public GameScreenTest {
protected:
    // The betting scene drawn at a device scale in a browser window in front, three seconds
    // after the program first saw it.
    WindowHandle ShowScaled(int scalePercent, BrowserFamily family = BrowserFamily::Chromium) {
        const Fixture fixture = LoadFixture("betting");
        FakeDesktop::Window window;
        window.className = "Chromium";
        window.browser = family;
        window.title = "Lumora - Kessaly";
        window.content = Framed(EnlargedPage(fixture.page, scalePercent));
        window.rect = {100, 50, 100 + window.content.Width(), 50 + window.content.Height()};
        game_ = desktop_.AddWindow(window);
        desktop_.SetForeground(game_);
        screen_.Locate();
        desktop_.AdvanceMs(3000);
        return game_;
    }
    // The page as the browser draws it after the program's zoom: 1:1 again.
    void ZoomTakesEffect() { desktop_.At(game_).content = Framed(LoadFixture("betting").page); }
    // The zoom keys sent since the last look: -1 for Control+0, else the count of
    // Control+minus, in the order sent.
    std::vector<int> ZoomChords() {
        std::vector<int> chords;
        for (const auto& event : desktop_.Events()) {
            if (event.type != FakeDesktop::InputEvent::Type::Key || event.press != Press::Down) {
                continue;
            }
            if (event.key == Key::Digit0) {
                chords.push_back(0);
            } else if (event.key == Key::Minus) {
                ++chords.back();
            }
        }
        desktop_.ClearEvents();
        return chords;
    }
    // Readings a second apart, as the monitor makes them.
    bool ReadFor(int readings) {
        for (int i = 0; i < readings; ++i) {
            desktop_.AdvanceMs(1000);
            if (screen_.Locate()) {
                return true;
            }
        }
        return false;
    }

    WindowHandle game_ = kNoWindow;
};

TEST_F(ScaledGameTest, AScaleSeenAtFullZoomIsUndoneByTheZoomOfTheBrowser) {
    for (const auto& [family, scale, steps] :
         {std::tuple{BrowserFamily::Chromium, 150, 4}, std::tuple{BrowserFamily::Chromium, 125, 2},
          std::tuple{BrowserFamily::Chromium, 200, 5},
          std::tuple{BrowserFamily::Firefox, 150, 3}}) {
        SCOPED_TRACE(testing::Message() << scale << " % in family " << static_cast<int>(family));
        ShowScaled(scale, family);
        // The chord of a new window sets 100 %; then the game shows at the browser's scale.
        EXPECT_FALSE(ReadFor(8));
        EXPECT_EQ(screen_.drawScale, scale);
        EXPECT_EQ(screen_.deviceScale, scale);
        EXPECT_FALSE(screen_.ScaleUncancellable());
        EXPECT_EQ(ZoomChords(), (std::vector<int>{0, steps}));
        EXPECT_EQ(screen_.GetOrigin(), (Point{0, 0})) << "nothing is read while scaled";
        ZoomTakesEffect();
        ASSERT_TRUE(ReadFor(8));
        EXPECT_EQ(screen_.GetOrigin(), OriginIn("betting"));
        EXPECT_EQ(screen_.drawScale, 100);
        // Once read 1:1 nothing more is sent.
        EXPECT_TRUE(ReadFor(8));
        EXPECT_TRUE(ZoomChords().empty());
        desktop_.RemoveWindow(game_);
    }
}

TEST_F(ScaledGameTest, TheDesktopsOwnScaleSetsTheZoomAtOnce) {
    desktop_.SetDesktopScale(150);
    ShowScaled(150);
    screen_.Locate();
    EXPECT_EQ(ZoomChords(), (std::vector<int>{4}));
    EXPECT_EQ(screen_.zoomSet, 67);
    ZoomTakesEffect();
    EXPECT_TRUE(ReadFor(8));
    EXPECT_TRUE(ZoomChords().empty());
}

TEST_F(ScaledGameTest, AScaleNoZoomUndoesIsReportedAndLeftAlone) {
    ShowScaled(175);
    EXPECT_FALSE(ReadFor(16));
    EXPECT_EQ(screen_.drawScale, 175);
    EXPECT_TRUE(screen_.ScaleUncancellable());
    EXPECT_EQ(ZoomChords(), (std::vector<int>{0}));
    EXPECT_EQ(screen_.GetOrigin(), (Point{0, 0}));
    // The game gone from the window: after a rotation without it the scale is forgotten.
    ZoomTakesEffect();
    desktop_.At(game_).content = Bitmap(10, 10, 0x202020);
    EXPECT_FALSE(ReadFor(8));
    EXPECT_EQ(screen_.drawScale, 100);
    EXPECT_FALSE(screen_.ScaleUncancellable());
}

TEST_F(ScaledGameTest, ABrowserThatIgnoresTheKeysGetsThemAFewTimesOnly) {
    ShowScaled(150);
    EXPECT_FALSE(ReadFor(60));
    const std::vector<int> chords = ZoomChords();
    EXPECT_GE(chords.size(), 2U);
    EXPECT_LE(chords.size(), 5U);
    EXPECT_FALSE(ReadFor(30));
    EXPECT_TRUE(ZoomChords().empty());
}

TEST_F(ScaledGameTest, AZoomThatMadeTheGameSmallerIsTakenBack) {
    // The desktop says 150 %, but the browser draws at 100 %: the zoom set for the desktop
    // draws the game at two thirds, where it is found nowhere.
    desktop_.SetDesktopScale(150);
    ShowScaled(100);
    screen_.Locate();
    EXPECT_EQ(ZoomChords(), (std::vector<int>{4}));
    desktop_.At(game_).content = Framed(Bitmap(507, 347, 0x202020));
    EXPECT_FALSE(ReadFor(14));
    EXPECT_EQ(ZoomChords(), (std::vector<int>{0}));
    EXPECT_EQ(screen_.zoomSet, 100);
    ZoomTakesEffect();
    EXPECT_TRUE(ReadFor(8));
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
