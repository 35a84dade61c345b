#pragma once

#include "base/WindowHandle.h"
#include "image/Geometry.h"
#include "image/ScaledSearch.h"
#include "image/ScreenState.h"

#include <optional>
#include <string_view>

namespace tabrovo {

// Whether the window a look searches is another than the one the look before searched.
enum class WindowChange { Same, New };

// What the search of one region came to.
enum class RegionResult {
    // The anchor on the game's rail, 1:1.
    Anchor,
    // The bar of the site's end-of-game panel, with its button beside it.
    Bar,
    // A bar without the panel's button around it: something else on the page.
    UnverifiedBar,
    // Neither the anchor nor a bar.
    Nothing,
};

// Follows one look for the game (GameScreen::Locate) at the points where it reads or decides,
// so that what it saw can be told without the search doing anything else for it. Every call
// comes on the thread that runs Locate, during that call, in this order as far as the look
// gets: LookStarted; WindowChosen; PictureRead for each picture read, RegionSearched and
// ScaleMeasured in between; and last exactly one of Found or Lost. Pictures are lent for the
// call only: an observer copies what it keeps, and reads nothing through the search.
class LocateObserver {
public:
    virtual ~LocateObserver() = default;

    // A look begins.
    virtual void LookStarted() = 0;
    // The window the look searches, with its outer rectangle (screen coordinates).
    virtual void WindowChosen(WindowHandle window, const Rect& rect, WindowChange change) = 0;
    // The search read a picture of the window, or of a part of it: `picture.windowSnapshot`,
    // whose pixel (0, 0) is the window's pixel `picture.snapshotOrigin`.
    virtual void PictureRead(const ScreenState& picture) = 0;
    // The rotation's phase (1 to 6: parts of the window; 7: around where the game was last
    // seen) searched `region` (window coordinates, corners included) in `picture`, and what it
    // came to; `at` is where the anchor or the bar was found.
    virtual void RegionSearched(int phase, const CornerRect& region, RegionResult result, Point at,
                                const ScreenState& picture) = 0;
    // After the game was not found 1:1 in that phase's region: where it shows there at one of
    // the scales the search looks for, if it does.
    virtual void ScaleMeasured(int phase, const std::optional<ScaledMatch>& match) = 0;
    // The look ends with the game found at `origin` (window coordinates)...
    virtual void Found(Point origin) = 0;
    // ...or not found, for the reason the log gives.
    virtual void Lost(std::string_view reason) = 0;
};

} // namespace tabrovo
