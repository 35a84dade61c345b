#pragma once

#include "image/Bitmap.h"
#include "image/Geometry.h"
#include "image/ScaledSearch.h"
#include "image/ScreenState.h"
#include "platform/BitmapResources.h"
#include "platform/Clock.h"
#include "platform/InputSystem.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowSystem.h"
#include "screen/LocateFindings.h"
#include "screen/Mouse.h"
#include "textrecog/TextRecog.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabrovo {

enum class CaseSensitivity { Insensitive, Sensitive };
enum class PanelClick { No, Yes };

// How many times the browser's zoom-out key takes its page from 100 % to the zoom that undoes
// a desktop scale (80 % for 125 %, 67 % for 150 %, 50 % for 200 %, 33 % for 300 %), by the
// family's ladder of zoom levels; nothing where no level undoes it, 0 at 100 %.
std::optional<int> ZoomOutSteps(BrowserFamily family, int scalePercent);

// Finds the browser window that shows the game and the game inside it, by the anchor
// artwork on the game's rail (or, at the end of a game, the bar of the site's end-of-game
// panel), and keeps track of it from reading to reading.
class GameScreen {
    // Declared first: the glyph reader below keeps a reference to it.
    ScreenState screen_;

public:
    // Resource ids of the anchor artwork and of the end-of-game panel's two bars.
    static constexpr int kAnchorId = 155;
    static constexpr int kBarId = 153;
    static constexpr int kWideBarId = 154;

    GameScreen(WindowSystem& windows, ScreenCapture& capture, InputSystem& input, Clock& clock,
               Mouse& mouse, const BitmapResources& resources);

    bool FindGameWindow();
    bool Locate();
    Point GetOrigin() const { return {originX, originY}; }
    // 'X' when the end-of-game panel is showing (clicked on its button when asked), else '.'.
    char FindEndPanel(PanelClick click);
    int ReadEndPanelTokens();
    int CollectCandidateWindows(std::vector<WindowHandle>& out) const;
    WindowHandle FindChildWindowByText(WindowHandle parent, const std::vector<std::string>& include,
                                       const std::vector<std::string>& exclude,
                                       CaseSensitivity sensitivity) const;
    WindowHandle TopLevelAncestor(WindowHandle window) const;
    Point WindowPointToScreen(WindowHandle window, int x, int y) const;

    const ScreenState& Screen() const { return screen_; }
    ScreenState& Screen() { return screen_; }

    // The current game window candidate.
    WindowHandle window = kNoWindow;
    TextRecog recogniser;
    std::int32_t originX = 0;
    std::int32_t originY = 0;

    // What the search remembers between readings.
    WindowHandle cachedGameWindow = kNoWindow;
    Point foundPoint{0, 0};
    bool found = false;
    int searchPhase = 0;
    WindowHandle lastWindow = kNoWindow;
    bool chordPending = false;
    std::uint64_t windowChangeTime = 0;
    Rect previousRect;
    Rect currentRect;

    // The search rectangle of a phase for a window of the given size.
    CornerRect SearchRect(int phase, int width, int height) const;

    // Scales a scaled desktop draws pages at, at which the game is looked for when it is
    // not found 1:1.
    static constexpr int kDetectedScales[] = {125, 150, 175, 200, 250, 300};
    // The scale the game was last seen drawn at, in percent; 100 while it is read 1:1 or
    // not seen at all.
    int drawScale = 100;
    // The scale the game's browser draws at before its page zoom: the desktop's, or what the
    // game showed while the program had the zoom at 100 %.
    int deviceScale = 100;
    // The page zoom the program last set in the game's window, in percent; 0 before it set
    // any there.
    int zoomSet = 0;
    // Whether the game is drawn at a scale that the browser's zoom cannot undo.
    bool ScaleUncancellable() const;

    // While set, each Locate also writes what it searched and saw there, and reads the whole
    // window for it (the same searches, on crops of that picture); null stops it. The caller
    // keeps the findings alive and reads them between readings.
    void AttachFindings(LocateFindings* findings) { findings_ = findings; }
    // Writes the windows the game may be shown in into the findings.
    void NoteCandidates(LocateFindings& findings) const;
    LocateFindings* Findings() const { return findings_; }
    const Bitmap& AnchorBitmap() const { return anchor_; }
    static constexpr int AnchorTolerance() { return 25; }

private:
    // Forgets the game's place, saying why in the log when it had been found.
    bool Fail(std::string_view reason);
    bool FindBar(const CornerRect& region, Point& at);
    // Replaces the snapshot with the part of the window the readings around `at` need.
    void SnapshotAround(Point at);
    // Replaces the snapshot with that part of the window, or with the whole window while
    // findings are kept.
    void Snapshot(const CornerRect& area);
    // Writes the scale and zoom state into the findings.
    void NoteScaleState();
    bool VerifyBar(Point at) const;
    // Sets the browser's zoom to the level that undoes `deviceScale`, or to 100 %.
    void SendZoomChord();
    // After the game was not found 1:1 in the region: whether it shows there at another
    // scale, and what to do about it.
    void NoticeScale(const CornerRect& region);

    WindowSystem& windows_;
    ScreenCapture& capture_;
    InputSystem& input_;
    Clock& clock_;
    Mouse& mouse_;
    Bitmap anchor_;
    Bitmap bar_;
    Bitmap wideBar_;
    ScaledTemplate scaledAnchor_;
    // Zoom changes the program may still make for what it sees, until the game is read 1:1
    // or another window shows it: a browser that ignores the keys must not get them forever.
    int zoomChangesLeft_ = 0;
    // Readings in a row that found the game nowhere since the program zoomed out.
    int missesSinceZoom_ = 0;
    // Readings in a row that found the game at no scale.
    int scaleMisses_ = 0;
    // When the program last set the zoom.
    std::uint64_t zoomTime_ = 0;
    bool started_ = false;
    LocateFindings* findings_ = nullptr;
    // What the log last said: whether the game was found, and in which window.
    bool located_ = false;
    WindowHandle loggedWindow_ = kNoWindow;
};

} // namespace tabrovo
