// What the game's search tells an observer, and that being watched changes nothing it reads or
// decides: the same looks on twin desktops, one watched and one not, must read the same pixels
// and come to the same results.

#include "screen/LocateRecorder.h"

#include "FakeTable.h"
#include "ProgramBitmaps.h"
#include "RecordingLog.h"
#include "image/Regions.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "screen/GameScreen.h"
#include "screen/Templates.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {

// Places and rectangles as a failed comparison shows them.
inline void PrintTo(const Point& point, std::ostream* out) {
    *out << "(" << point.x << ", " << point.y << ")";
}
inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "(" << rect.left << ", " << rect.top << ")-(" << rect.right << ", " << rect.bottom
         << ")";
}

namespace {

constexpr int kBorder = FakeGameWindow::kBorder;
constexpr int kTitleBar = FakeGameWindow::kTitleBar;

Bitmap Framed(const Bitmap& page) {
    Bitmap window(page.Width() + 2 * kBorder, page.Height() + kTitleBar + kBorder, 0x505050);
    for (int y = 0; y < page.Height(); ++y) {
        for (int x = 0; x < page.Width(); ++x) {
            window.SetPixel(x + kBorder, y + kTitleBar, page.GetPixel(x, y));
        }
    }
    return window;
}

// The window point of a scene's game origin.
Point OriginIn(const TableScene& scene) {
    return {scene.truth["origin"][0].get<int>() + kBorder,
            scene.truth["origin"][1].get<int>() + kTitleBar};
}

// A browser window in front at (100, 50) showing `content` (its whole outer area).
WindowHandle ShowBrowser(FakeDesktop& desktop, const Bitmap& content) {
    FakeDesktop::Window window;
    window.className = "Chromium";
    window.browser = BrowserFamily::Chromium;
    window.title = "Lumora - Kessaly";
    window.content = content;
    window.rect = {100, 50, 100 + content.Width(), 50 + content.Height()};
    const WindowHandle handle = desktop.AddWindow(window);
    desktop.SetForeground(handle);
    return handle;
}

// A capture that notes every rectangle asked of it and reads the desktop for it.
class NotingCapture final : public ScreenCapture {
public:
    explicit NotingCapture(ScreenCapture& screen) : screen_(screen) {}
    bool CaptureInto(const Rect& rect, Bitmap& target) override {
        asked_.push_back(rect);
        return screen_.CaptureInto(rect, target);
    }
    int Depth() const override { return screen_.Depth(); }
    std::vector<Rect> TakeAsked() { return std::exchange(asked_, {}); }

private:
    ScreenCapture& screen_;
    std::vector<Rect> asked_;
};

// Notes the calls of each look as one letter each: Look started, Window chosen, Picture read,
// Region searched, Scale measured, Found, lost (X).
class TracingObserver final : public LocateObserver {
public:
    void LookStarted() override { trace_ += 'L'; }
    void WindowChosen(WindowHandle, const Rect&, WindowChange) override { trace_ += 'W'; }
    void PictureRead(const ScreenState& picture) override {
        trace_ += picture.windowSnapshot.IsEmpty() ? '?' : 'P';
    }
    void RegionSearched(int, const CornerRect&, RegionResult, Point, const ScreenState&) override {
        trace_ += 'R';
    }
    void ScaleMeasured(int, const std::optional<ScaledMatch>&) override { trace_ += 'S'; }
    void Found(Point) override { trace_ += 'F'; }
    void Lost(std::string_view) override { trace_ += 'X'; }
    std::string TakeTrace() { return std::exchange(trace_, {}); }

private:
    std::string trace_;
};

// A desktop and the game screen that reads it, through a capture that notes what it reads.
struct World {
    FakeDesktop desktop;
    NotingCapture capture{desktop};
    EmbeddedBitmapResources resources{ProgramBitmaps()};
    Mouse mouse{desktop, desktop, desktop, 7};
    GameScreen screen{desktop, capture, desktop, desktop, mouse, resources};
};

// What one reading came to, and what it read and sent to get there.
struct Reading {
    bool located = false;
    Point origin;
    bool found = false;
    int phase = 0;
    int drawScale = 100;
    ZoomPhase zoomPhase = ZoomPhase::Idle;
    int zoomSet = 0;
    std::optional<Point> scaledAt;
    char panel = ' ';
    int tokens = 0;
    std::vector<FakeDesktop::InputEvent> events;
    std::vector<Rect> asked;
    Bitmap snapshot;
    Point snapshotOrigin;
};

// One reading as the program makes it: soon while the zoom waits for the page, else a second
// after the last; then the end-of-game panel's checks where the game is found.
Reading ReadOnce(World& world) {
    GameScreen& screen = world.screen;
    world.desktop.AdvanceMs(screen.ZoomBusy() ? 100 : 1000);
    Reading reading;
    reading.located = screen.Locate();
    if (reading.located) {
        reading.panel = screen.FindEndPanel(PanelClick::No);
        reading.tokens = screen.ReadEndPanelTokens();
    }
    reading.origin = screen.GetOrigin();
    reading.found = screen.found;
    reading.phase = screen.searchPhase;
    reading.drawScale = screen.drawScale;
    reading.zoomPhase = screen.Zoom().Phase();
    reading.zoomSet = screen.Zoom().ZoomSet();
    reading.scaledAt = screen.ScaledAt();
    reading.events = world.desktop.Events();
    world.desktop.ClearEvents();
    reading.asked = world.capture.TakeAsked();
    reading.snapshot = screen.Screen().windowSnapshot;
    reading.snapshotOrigin = screen.Screen().snapshotOrigin;
    return reading;
}

void ExpectSameReading(const Reading& watched, const Reading& plain) {
    EXPECT_EQ(watched.located, plain.located);
    EXPECT_EQ(watched.origin, plain.origin);
    EXPECT_EQ(watched.found, plain.found);
    EXPECT_EQ(watched.phase, plain.phase);
    EXPECT_EQ(watched.drawScale, plain.drawScale);
    EXPECT_EQ(watched.zoomPhase, plain.zoomPhase);
    EXPECT_EQ(watched.zoomSet, plain.zoomSet);
    EXPECT_EQ(watched.scaledAt, plain.scaledAt);
    EXPECT_EQ(watched.panel, plain.panel);
    EXPECT_EQ(watched.tokens, plain.tokens);
    EXPECT_EQ(watched.events, plain.events);
    EXPECT_EQ(watched.asked, plain.asked);
    EXPECT_TRUE(watched.snapshot == plain.snapshot) << "the search holds other pixels";
    EXPECT_EQ(watched.snapshotOrigin, plain.snapshotOrigin);
}

struct SceneCase {
    const char* what;
    std::function<void(FakeDesktop&)> show;
    // Whether the last reading finds the game, so that each scene shows what it is meant to.
    bool foundAtLast;
};

std::vector<SceneCase> Scenes() {
    // The scaled page drawn the way a browser zooms it, as the zoom's tests draw it.
    const auto zoomable = [](FakeDesktop& desktop) {
        const Bitmap page = LoadTableScene("betting").page;
        FakeDesktop::PageZoom zoom;
        zoom.draw = [page](double scale) {
            return Framed(scale == 1.0 ? page : EnlargedPage(page, scale));
        };
        zoom.deviceScale = 1.5;
        zoom.levels = {25, 100.0 / 3, 50, 200.0 / 3, 75, 80, 90, 100, 110, 125, 150};
        zoom.level = 7;
        FakeDesktop::Window window;
        window.className = "Chromium";
        window.browser = BrowserFamily::Chromium;
        window.title = "Lumora - Kessaly";
        window.zoom = zoom;
        window.content = zoom.draw(zoom.Scale());
        window.rect = {100, 50, 1500, 1000};
        desktop.SetForeground(desktop.AddWindow(window));
    };
    const auto covered = [](FakeDesktop& desktop) {
        const TableScene scene = LoadTableScene("playing");
        ShowBrowser(desktop, Framed(scene.page));
        const Point origin = OriginIn(scene);
        FakeDesktop::Window notes;
        notes.className = "Notes";
        notes.title = "shopping list";
        notes.rect = {100 + origin.x + 1, 50 + origin.y - 100, 100 + origin.x + 200,
                      50 + origin.y + 100};
        notes.fill = 0xF0F0F0;
        desktop.AddWindow(notes);
    };
    const auto lonelyBar = [](FakeDesktop& desktop) {
        EmbeddedBitmapResources resources(ProgramBitmaps());
        const Bitmap bar = LoadTemplateBitmap(GameScreen::kBarId, resources);
        Bitmap page(760, 520, 0x402010);
        for (int y = 0; y < bar.Height(); ++y) {
            for (int x = 0; x < bar.Width(); ++x) {
                page.SetPixel(200 + x, 150 + y, bar.GetPixel(x, y));
            }
        }
        ShowBrowser(desktop, Framed(page));
    };
    return {
        {"a table read 1:1 and tracked",
         [](FakeDesktop& desktop) { ShowBrowser(desktop, Framed(LoadTableScene("betting").page)); },
         true},
        {"the end-of-game panel",
         [](FakeDesktop& desktop) {
             ShowBrowser(desktop, Framed(LoadTableScene("endpanel").page));
         },
         true},
        {"the other end-of-game panel",
         [](FakeDesktop& desktop) {
             ShowBrowser(desktop, Framed(LoadTableScene("endpanel-b").page));
         },
         true},
        {"a window in front of the anchor", covered, false},
        {"a bar without its panel", lonelyBar, false},
        {"a page zoomed out to 80 %, which no scale reads",
         [](FakeDesktop& desktop) {
             ShowBrowser(desktop, Framed(EnlargedPage(LoadTableScene("betting").page, 0.8)));
         },
         false},
        {"a desktop at 150 %, which the zoom undoes", zoomable, true},
        {"no window at all", [](FakeDesktop&) {}, false},
    };
}

TEST(LocateObserverTest, WatchedOrNotTheSearchReadsAndDecidesTheSame) {
    test::RecordingLog log;
    constexpr int kReadings = 24;
    for (const SceneCase& scene : Scenes()) {
        SCOPED_TRACE(scene.what);
        // Three twins: unwatched, recorded into findings as the program does, and traced.
        const auto plain = std::make_unique<World>();
        const auto recorded = std::make_unique<World>();
        const auto traced = std::make_unique<World>();
        for (World* world : {plain.get(), recorded.get(), traced.get()}) {
            scene.show(world->desktop);
        }
        LocateFindings findings;
        recorded->screen.AttachFindings(&findings);
        TracingObserver tracer;
        traced->screen.SetObserver(&tracer);
        // A look is one started, then as far as it gets a window chosen with pictures read,
        // regions searched and scales measured, and one end.
        const std::regex wellFormed("L(W[PRS]*)?[FX]");

        Reading last;
        for (int i = 0; i < kReadings; ++i) {
            SCOPED_TRACE("reading " + std::to_string(i + 1));
            last = ReadOnce(*plain);
            Reading byRecorder = ReadOnce(*recorded);
            const Reading byTracer = ReadOnce(*traced);
            ExpectSameReading(byTracer, last);

            // The recorder reads the whole window for its picture, once, after the search, and
            // only where the search itself read but a part of it.
            const Rect rect = findings.window.rect;
            if (byRecorder.asked.size() == last.asked.size() + 1) {
                EXPECT_EQ(byRecorder.asked.back(), rect) << "not the recorder's picture";
                byRecorder.asked.pop_back();
            }
            ExpectSameReading(byRecorder, last);

            EXPECT_EQ(findings.found, last.located);
            if (last.located) {
                EXPECT_EQ(findings.origin, last.origin);
            }
            if (last.asked.empty()) {
                EXPECT_TRUE(findings.snapshot.IsEmpty());
            } else {
                ASSERT_EQ(findings.snapshot.GetSize(), (Size{rect.Width(), rect.Height()}));
                // Where no key changed the page, the picture is the window as it shows now.
                if (last.events.empty()) {
                    EXPECT_TRUE(findings.snapshot ==
                                CropBitmap(recorded->desktop.Compose(),
                                           {rect.left, rect.top, rect.right - 1, rect.bottom - 1}))
                        << "the findings show another picture than the window's";
                }
            }

            const std::string trace = tracer.TakeTrace();
            EXPECT_TRUE(std::regex_match(trace, wellFormed)) << trace;
            EXPECT_EQ(std::count(trace.begin(), trace.end(), 'P'),
                      static_cast<std::ptrdiff_t>(last.asked.size()))
                << "a picture read without a word to the observer: " << trace;
        }
        EXPECT_EQ(last.located, scene.foundAtLast);
    }
}

// The rotation's searches of the playing table behind a window that covers its anchor, then
// with the window gone.
TEST(LocateRecorderTest, TheFindingsTellEachRegionSearchedAndShowTheWholeWindow) {
    test::RecordingLog log;
    World world;
    const TableScene scene = LoadTableScene("playing");
    const WindowHandle game = ShowBrowser(world.desktop, Framed(scene.page));
    const Point origin = OriginIn(scene);
    FakeDesktop::Window notes;
    notes.className = "Notes";
    notes.title = "shopping list";
    notes.rect = {100 + origin.x + 1, 50 + origin.y - 100, 100 + origin.x + 200,
                  50 + origin.y + 100};
    notes.fill = 0xF0F0F0;
    const WindowHandle covering = world.desktop.AddWindow(notes);
    world.desktop.SetForeground(game);
    const Rect rect = *world.desktop.OuterRect(game);
    const Bitmap window =
        CropBitmap(world.desktop.Compose(), {rect.left, rect.top, rect.right - 1, rect.bottom - 1});

    LocateFindings findings;
    world.screen.AttachFindings(&findings);
    for (int phase = 1; phase <= 6; ++phase) {
        SCOPED_TRACE(phase);
        EXPECT_FALSE(world.screen.Locate());
        const CornerRect region = world.screen.SearchRect(phase, rect.Width(), rect.Height());
        // The search held a part of the window; the findings show all of it.
        EXPECT_LT(world.screen.Screen().windowSnapshot.Width() *
                      world.screen.Screen().windowSnapshot.Height(),
                  rect.Width() * rect.Height());
        EXPECT_TRUE(findings.snapshot == window);
        EXPECT_EQ(findings.snapshotOrigin, (Point{0, 0}));
        EXPECT_EQ(findings.lastPhase, phase);
        ASSERT_EQ(findings.searches.size(), static_cast<std::size_t>(phase));
        EXPECT_EQ(findings.searches.at(phase).region, region);
        EXPECT_FALSE(findings.searches.at(phase).found);
        EXPECT_FALSE(findings.found);
        EXPECT_EQ(findings.failure, "its window no longer shows it where it was");
        EXPECT_EQ(findings.window.handle, game);
        ASSERT_EQ(findings.covering.size(), 1U);
        EXPECT_EQ(findings.covering[0].handle, covering);
        EXPECT_EQ(findings.anchorSize, world.screen.AnchorBitmap().GetSize());
    }
    // The region that holds the anchor's place measured how close it came: there, half covered.
    const RegionSearch& first = findings.searches.at(1);
    ASSERT_TRUE(first.nearMatch);
    EXPECT_EQ(first.nearMatch->centre, origin);
    EXPECT_TRUE(first.nearMatch->differingInOneBlock);
    EXPECT_GT(first.nearMatch->differingPixels, 0);

    // Once found, only the search that found it is told.
    world.desktop.RemoveWindow(covering);
    ASSERT_TRUE(world.screen.Locate());
    EXPECT_TRUE(findings.found);
    EXPECT_EQ(findings.origin, origin);
    EXPECT_TRUE(findings.failure.empty());
    EXPECT_TRUE(findings.covering.empty());
    ASSERT_EQ(findings.searches.size(), 1U);
    EXPECT_EQ(findings.searches.begin()->second.found, origin);
    EXPECT_FALSE(findings.searches.begin()->second.foundByBar);

    // Detached, the findings are left as they were.
    world.screen.AttachFindings(nullptr);
    EXPECT_EQ(world.screen.Findings(), nullptr);
    world.desktop.RemoveWindow(game);
    EXPECT_FALSE(world.screen.Locate());
    EXPECT_TRUE(findings.found);
}

} // namespace
} // namespace tabrovo
