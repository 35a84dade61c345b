#include "screen/GameScreen.h"

#include "base/Log.h"
#include "base/Text.h"
#include "image/Regions.h"
#include "screen/Capture.h"
#include "screen/Templates.h"
#include "textrecog/GlyphTable.h"

#include <algorithm>

namespace tabrovo {
namespace {

// Window texts are read only this far, as the platform's fixed buffers would.
constexpr std::size_t kTitleChars = 249;
constexpr std::size_t kChildTextChars = 16767;
constexpr int kMinCandidateWidth = 450;
constexpr int kMinCandidateHeight = 400;
constexpr std::uint64_t kChordDelayMs = 3000;
constexpr int kAnchorTolerance = 25;
constexpr int kBarTolerance = 35;
constexpr int kTrackingPhase = 7;
constexpr int kTrackingReach = 25;

bool Contains(std::string_view text, std::string_view fragment) {
    return text.find(fragment) != std::string_view::npos;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view fragment) {
    return Contains(ToLowerAscii(text), ToLowerAscii(fragment));
}

std::string Truncated(std::string text, std::size_t length) {
    if (text.size() > length) {
        text.resize(length);
    }
    return text;
}

} // namespace

GameScreen::GameScreen(WindowSystem& windows, ScreenCapture& capture, InputSystem& input,
                       Clock& clock, Mouse& mouse, const BitmapResources& resources)
    : recogniser(screen_), windows_(windows), capture_(capture), input_(input), clock_(clock),
      mouse_(mouse), anchor_(LoadTemplateBitmap(kAnchorId, resources)),
      bar_(LoadTemplateBitmap(kBarId, resources)),
      wideBar_(LoadTemplateBitmap(kWideBarId, resources)) {}

int GameScreen::CollectCandidateWindows(std::vector<WindowHandle>& out) const {
    const std::size_t before = out.size();
    for (const WindowHandle candidate : windows_.TopLevelWindows()) {
        if (!windows_.IsVisible(candidate) || windows_.IsMinimised(candidate)) {
            continue;
        }
        const std::string title = Truncated(windows_.Title(candidate), kTitleChars);
        if (title.empty()) {
            continue;
        }
        // Panels, docks, the desktop itself and the shell's own windows are furniture; which
        // windows those are is the desktop's to say.
        if (windows_.IsDesktopFurniture(candidate)) {
            continue;
        }
        const auto rect = windows_.OuterRect(candidate);
        if (!rect || rect->Width() <= kMinCandidateWidth || rect->Height() <= kMinCandidateHeight) {
            continue;
        }
        out.push_back(candidate);
    }
    return static_cast<int>(out.size() - before);
}

bool GameScreen::FindGameWindow() {
    window = kNoWindow;
    if (cachedGameWindow != kNoWindow && windows_.IsWindow(cachedGameWindow) &&
        windows_.IsVisible(cachedGameWindow) && !windows_.IsMinimised(cachedGameWindow) &&
        cachedGameWindow != windows_.DesktopWindow()) {
        window = cachedGameWindow;
        return true;
    }
    std::vector<WindowHandle> candidates;
    CollectCandidateWindows(candidates);
    const bool located = originX != 0 || originY != 0;
    for (const WindowHandle candidate : candidates) {
        if (candidate == ownMainWindow || candidate == windows_.DesktopWindow() ||
            window != kNoWindow) {
            continue;
        }
        window = candidate;
        if (located && cachedGameWindow == kNoWindow) {
            // Remember the window only when the game's origin is really its own pixel, that
            // is when no other window covers the game there.
            const Point origin = WindowPointToScreen(window, originX, originY);
            if (TopLevelAncestor(windows_.WindowFromPoint(origin)) == window) {
                cachedGameWindow = window;
            }
        }
        if (located && cachedGameWindow != window) {
            cachedGameWindow = kNoWindow;
            window = kNoWindow;
            return false;
        }
    }
    return window != kNoWindow;
}

CornerRect GameScreen::SearchRect(int phase, int width, int height) const {
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    switch (phase) {
    case 1:
        return {0, 0, halfWidth, halfHeight};
    case 2:
        return {halfWidth, 0, width, halfHeight};
    case 3:
        return {0, halfHeight, halfWidth, height};
    case 4:
        return {halfWidth, halfHeight, width, height};
    case 5:
        return {halfWidth - 30, 0, halfWidth + 30, height};
    case 6:
        return {0, halfHeight - 30, width, halfHeight + 30};
    default:
        return {foundPoint.x - kTrackingReach, foundPoint.y - kTrackingReach,
                foundPoint.x + kTrackingReach, foundPoint.y + kTrackingReach};
    }
}

bool GameScreen::Fail(std::string_view reason) {
    if (located_) {
        LogInfo("game lost: ", reason);
        located_ = false;
    }
    originX = 0;
    originY = 0;
    found = false;
    screen_.matchTolerance = 0;
    return false;
}

bool GameScreen::Locate() {
    if (!FindGameWindow()) {
        return Fail("no window shows it");
    }
    if (mouse_.IsMouseButtonDown(MouseButton::Primary)) {
        return Fail("the mouse button is held");
    }
    const auto rect = windows_.OuterRect(window);
    if (!rect) {
        return Fail("its window has gone");
    }
    currentRect = *rect;
    if (currentRect.Width() != previousRect.Width() ||
        currentRect.Height() != previousRect.Height()) {
        found = false;
    }
    previousRect = currentRect;
    const std::uint64_t now = clock_.TickMs();
    if (!started_) {
        started_ = true;
        windowChangeTime = now;
    }
    if (window != lastWindow) {
        found = false;
        if (window != kNoWindow) {
            chordPending = true;
            windowChangeTime = now;
        }
    }
    if (chordPending && windows_.ForegroundWindow() == window &&
        now - windowChangeTime >= kChordDelayMs) {
        chordPending = false;
        if (windows_.IsBrowserWindow(window)) {
            SendZoomResetChord();
        }
    }
    lastWindow = window;

    searchPhase = searchPhase + 1 >= kTrackingPhase ? 1 : searchPhase + 1;
    if (found) {
        searchPhase = kTrackingPhase;
    }
    const CornerRect region = SearchRect(searchPhase, currentRect.Width(), currentRect.Height());
    SnapshotWindow(screen_, windows_, capture_, window);

    screen_.matchTolerance = kAnchorTolerance;
    Point at;
    if (!FindTemplateInRegion(screen_, anchor_, at, region)) {
        if (!FindBar(region, at) || !VerifyBar(at)) {
            return Fail("its window no longer shows it where it was");
        }
    }
    if (!located_ || window != loggedWindow_) {
        LogInfo("game found in window ", window, " of class \"", windows_.ClassName(window),
                "\" at (", currentRect.left, ", ", currentRect.top, "), origin (", at.x, ", ", at.y,
                ")");
        located_ = true;
        loggedWindow_ = window;
    }
    foundPoint = at;
    originX = at.x;
    originY = at.y;
    found = true;
    screen_.matchTolerance = 0;
    return true;
}

bool GameScreen::FindBar(const CornerRect& region, Point& at) {
    screen_.matchTolerance = kBarTolerance;
    return FindTemplateInRegion(screen_, bar_, at, region) ||
           FindTemplateInRegion(screen_, wideBar_, at, region);
}

// The site's panel shows its bar beside a dark button with an orange mark, above or below;
// a bar found without them is something else on the page.
bool GameScreen::VerifyBar(Point at) const {
    const CornerRect darkArea{at.x + 35, at.y - 8, at.x + 140, at.y + 10};
    const bool dark = CountColourInRegion(screen_, 0x212121, darkArea, 5) >= 50 ||
                      CountColourInRegion(screen_, 0x000000, darkArea, 5) >= 50;
    const bool orange =
        CountColourInRegion(screen_, 0x0096FF, {at.x + 20, at.y + 12, at.x + 30, at.y + 28}, 35) >=
            10 ||
        CountColourInRegion(screen_, 0x0096FF, {at.x + 20, at.y - 23, at.x + 30, at.y - 7}, 35) >=
            10;
    return dark && orange;
}

char GameScreen::FindEndPanel(PanelClick click) {
    const CornerRect region{originX - 69, originY - 24, originX + 142, originY + 69};
    Point at;
    if (!FindBar(region, at) || !VerifyBar(at)) {
        screen_.matchTolerance = 0;
        return '.';
    }
    if (click == PanelClick::Yes) {
        const Rect button{at.x + 11, at.y - 6, at.x + 123, at.y + 21};
        const Point corner = WindowPointToScreen(window, 0, 0);
        LogInfo("click endpanel-continue in (", corner.x + button.left, ", ", corner.y + button.top,
                ")-(", corner.x + button.right, ", ", corner.y + button.bottom, ")");
        mouse_.ClickInRect(window, button, MouseButton::Primary, CursorRestore::Yes,
                           ClickCount::Single, 0, 0);
    }
    screen_.matchTolerance = 0;
    return 'X';
}

int GameScreen::ReadEndPanelTokens() {
    recogniser.SetSource(window, kTokenGlyphSet);
    const std::string text =
        recogniser.ReadText({originX - 176, originY - 146, originX - 107, originY - 126}, 0xFFFFFF,
                            0x000000, 25, 1, TextRecog::Trim::On);
    return ParseNumber(text);
}

// Control+0 sets the browser's zoom back to 100 %, at which the game's pixels are the
// references' own.
void GameScreen::SendZoomResetChord() {
    input_.KeyEvent(Key::Control, Press::Down);
    input_.KeyEvent(Key::Digit0, Press::Down);
    input_.KeyEvent(Key::Digit0, Press::Up);
    input_.KeyEvent(Key::Control, Press::Up);
}

WindowHandle GameScreen::FindChildWindowByText(WindowHandle parent,
                                               const std::vector<std::string>& include,
                                               const std::vector<std::string>& exclude,
                                               CaseSensitivity sensitivity) const {
    const auto has = [&](const std::string& text, const std::string& fragment) {
        return sensitivity == CaseSensitivity::Sensitive ? Contains(text, fragment)
                                                         : ContainsIgnoringCase(text, fragment);
    };
    for (const WindowHandle child : windows_.Descendants(parent)) {
        const std::string text = Truncated(windows_.Title(child), kChildTextChars);
        if (text.empty()) {
            continue;
        }
        const bool all = std::all_of(include.begin(), include.end(),
                                     [&](const std::string& f) { return has(text, f); });
        const bool none = std::none_of(exclude.begin(), exclude.end(),
                                       [&](const std::string& f) { return has(text, f); });
        if (all && none) {
            return child;
        }
    }
    return kNoWindow;
}

WindowHandle GameScreen::TopLevelAncestor(WindowHandle candidate) const {
    if (candidate == kNoWindow) {
        return kNoWindow;
    }
    WindowHandle current = candidate;
    for (int depth = 0; depth < 64; ++depth) {
        const WindowHandle parent = windows_.Parent(current);
        if (parent == kNoWindow || parent == windows_.DesktopWindow()) {
            break;
        }
        current = parent;
    }
    return current;
}

Point GameScreen::WindowPointToScreen(WindowHandle candidate, int x, int y) const {
    const auto rect = windows_.OuterRect(candidate);
    const Point corner = rect ? Point{rect->left, rect->top} : Point{0, 0};
    return {corner.x + x, corner.y + y};
}

} // namespace tabrovo
