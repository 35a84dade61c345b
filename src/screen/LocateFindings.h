#pragma once

#include "base/WindowHandle.h"
#include "image/Bitmap.h"
#include "image/Geometry.h"
#include "image/Regions.h"
#include "image/ScaledSearch.h"
#include "platform/WindowSystem.h"
#include "screen/ZoomAdvice.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tabrovo {

// One search for the game in a part of its window, as a user asking "why not found" needs
// it. Places are window coordinates.
struct RegionSearch {
    CornerRect region;
    // Where the anchor, or the end-of-game panel's bar, was found.
    std::optional<Point> found;
    bool foundByBar = false;
    // Not found: the place that came closest to the anchor.
    std::optional<TemplateNearMatch> nearMatch;
    // Not found 1:1: the game seen there at one of the scales the program looks for.
    std::optional<ScaledMatch> scaled;
    // Why the scales were not looked at, when they were not.
    std::string scaleSkipped;
};

// What the game's search saw and decided in its last readings: the window searched, each
// part of it searched since the game was last found (by rotation phase), the scale verdict
// and the zoom. A LocateRecorder fills it while it is attached to the game screen; the search
// reads and decides the same without it.
struct LocateFindings {
    struct Window {
        WindowHandle handle = kNoWindow;
        std::string className;
        std::string title;
        Rect rect;
    };
    // The windows the game may be shown in, front first, and the one searched.
    std::vector<Window> candidates;
    Window window;
    // Windows in front of the one searched that overlap it, front first.
    std::vector<Window> covering;
    BrowserFamily browser = BrowserFamily::None;

    // Searches by phase (1 to 6: the window's quarters and middle strips; 7: around the place
    // the game was last seen). Cleared when the game is found, so that they tell where the
    // search looked since.
    std::map<int, RegionSearch> searches;
    int lastPhase = 0;
    bool found = false;
    Point origin;
    // Why the game is not found, in the words of the log; empty when found.
    std::string failure;

    int anchorTolerance = 0;
    Size anchorSize;

    // The scale the game was last seen drawn at and the zoom; each key of the zoom's last loop
    // and what it drew, and the zoom left set (0: none yet).
    ZoomSituation zoom;
    std::vector<ZoomStep> zoomSteps;
    int zoomSet = 0;
    // The window's own Control+0 waits for it to have been in front for 3 seconds.
    bool zoomPending = false;

    // The whole window as the last look that read it saw it (window coordinates from
    // `snapshotOrigin`): the search's own picture where it read all of the window, else one
    // taken once the search had decided. Empty when the look read nothing.
    Bitmap snapshot;
    Point snapshotOrigin;
};

} // namespace tabrovo
