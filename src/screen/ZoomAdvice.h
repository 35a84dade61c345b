#pragma once

#include "image/ScaledSearch.h"
#include "screen/ZoomLoop.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tabrovo {

// The words and numbers the program has about a game drawn at another scale than 1:1: the
// status line, the display, the findings and the diagnosis all say it from here, so that they
// say the same and it is true for the desktop at hand.

// The page zoom levels of the common browser families below 100 %, in percent, largest first:
// one Control+minus takes a page from one to the next. Browsers built on Chromium (Chrome,
// Edge, Brave, Vivaldi, Opera) share Chromium's. They predict and explain; the zoom itself is
// found by looking.
inline constexpr double kChromiumZoomsOut[] = {90, 80, 75, 200.0 / 3, 50, 100.0 / 3, 25};
inline constexpr double kFirefoxZoomsOut[] = {90, 80, 70, 60, 50, 40, 30, 20};

// The scales desktops are commonly set to, in percent.
inline constexpr int kDesktopScales[] = {100, 125, 150, 175, 200, 225, 250, 300};

// The zoom level, in percent, at which a page on a desktop at this scale is drawn 1:1 in
// either family (a page drawn within half a percent of 1:1 is drawn 1:1); nothing where no
// level does.
std::optional<int> UndoingZoom(int scalePercent);

// How many Control+minus steps from 100 % the known ladders take to the level that undoes a
// scale, the most of either family's; nothing where neither has one. A prediction only: the
// zoom looks at every step.
std::optional<int> PredictedStepsOut(int scalePercent);

// The desktop scales, other than `except`, that a zoom level of either family undoes: what
// a user can set the desktop to when this one cannot be undone.
std::vector<int> UndoableDesktopScales(int except);

// A scale told only within a range (the anchor's drawings look alike over some 8 %) as a
// person would name it: the desktop's own scale when the range holds it, else the scale a
// common desktop scale and a zoom level of either family make that lies nearest the middle
// of the range, else the middle; in percent.
int NamedScale(const ScaleRange& range, int desktopScalePercent);

// Where the game's scale and the zoom stand, as the words need it.
struct ZoomSituation {
    // The scale the game is drawn at; 100 when read 1:1 or not seen.
    int drawScale = 100;
    // The desktop's scale as the desktop gives it.
    int desktopScale = 100;
    ZoomPhase phase = ZoomPhase::Idle;
    ZoomFailure failure = ZoomFailure::None;
    // The scale the game showed at 100 % zoom in the last loop, 0 before.
    int deviceScale = 0;
    // Whether the program may press at all, and whether its keys reach the game's window now.
    bool canPress = true;
    bool hasKeys = false;
    // Whether the desktop has given its pointer and keyboard (one may give them only when
    // asked, which the program does when the user first presses Autoplay or Play Hint).
    bool inputGiven = true;
};

// The status line's words, or empty where the scale leaves nothing to say.
std::string ZoomStatus(const ZoomSituation& situation);
// What the display shows instead of the table, in short lines; empty where nothing.
std::vector<std::string> ZoomDisplayLines(const ZoomSituation& situation);
// The cause, in full, for the findings and the diagnosis; empty where nothing.
std::string ZoomCause(const ZoomSituation& situation);
// The cause for a game seen only at one of the browser's page zooms above 100 %, which the
// program does not look for while it plays.
std::string PageZoomCause(int scalePercent, int desktopScalePercent);

// Words wrapped into lines of at most `width` characters.
std::vector<std::string> WrapWords(const std::string& text, std::size_t width);

} // namespace tabrovo
