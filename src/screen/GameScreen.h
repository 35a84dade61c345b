#pragma once

#include "image/Bitmap.h"
#include "image/Geometry.h"
#include "image/ScreenState.h"
#include "platform/BitmapResources.h"
#include "platform/Clock.h"
#include "platform/InputSystem.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowSystem.h"
#include "screen/Mouse.h"
#include "textrecog/TextRecog.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabrovo {

enum class CaseSensitivity { Insensitive, Sensitive };
enum class PanelClick { No, Yes };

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
    // The program's own main window is never taken for the game.
    void SetOwnMainWindow(WindowHandle mainWindow) { ownMainWindow = mainWindow; }

    const ScreenState& Screen() const { return screen_; }
    ScreenState& Screen() { return screen_; }

    // The current game window candidate.
    WindowHandle window = kNoWindow;
    TextRecog recogniser;
    std::int32_t originX = 0;
    std::int32_t originY = 0;

    // What the search remembers between readings.
    WindowHandle cachedGameWindow = kNoWindow;
    WindowHandle ownMainWindow = kNoWindow;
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

private:
    // Forgets the game's place, saying why in the log when it had been found.
    bool Fail(std::string_view reason);
    bool FindBar(const CornerRect& region, Point& at);
    bool VerifyBar(Point at) const;
    void SendZoomResetChord();

    WindowSystem& windows_;
    ScreenCapture& capture_;
    InputSystem& input_;
    Clock& clock_;
    Mouse& mouse_;
    Bitmap anchor_;
    Bitmap bar_;
    Bitmap wideBar_;
    bool started_ = false;
    // What the log last said: whether the game was found, and in which window.
    bool located_ = false;
    WindowHandle loggedWindow_ = kNoWindow;
};

} // namespace tabrovo
