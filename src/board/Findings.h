#pragma once

#include "image/Bitmap.h"
#include "image/Geometry.h"
#include "image/ScaledSearch.h"
#include "reader/TableReading.h"
#include "screen/LocateFindings.h"
#include "strategy/Strategy.h"

#include <optional>
#include <string>
#include <vector>

namespace tabrovo {

// Everything one reading of the game found and decided, for a user who asks why: where the
// program looked and how close it came, the scale and zoom, every reference checked on the
// table, the cards, and the advice with the table cell that gave it. Made by the board's own
// reading while findings are recorded (Board::SetFindingsRecording).
struct Findings {
    LocateFindings locate;
    // When the game was not found at 1:1 or at a scale the program looks for: a scale the
    // page was found drawn at all the same (a page zoom such as 110 %).
    std::optional<ScaledMatch> otherScale;
    // The window's top-left corner on the screen, which makes window places screen places.
    Point windowCorner;

    // The table area captured and read (screen coordinates); empty when none was.
    Rect captureRect;
    bool tableRead = false;
    // What the reading made of the area: "playing table", "Let's Play", "score panel", ...,
    // "nothing the program knows".
    std::string screen;
    std::vector<ReferenceCheck> checks;
    std::vector<CardFinding> dealer;
    std::vector<CardFinding> player;
    // The hand set aside after a split; empty when there is none.
    std::vector<CardFinding> aside;
    int runningCount = 0;
    // Score panels: the tokens read.
    std::optional<int> score;

    // The advice: the game's controls in the order they would be clicked ("chip50", "deal"),
    // why the bet is what it is, and the decision of a play with its table cell.
    std::vector<std::string> moves;
    std::string betReason;
    std::optional<Play> play;
    DecisionTrace decision;
    std::string status;
};

// The scales a page can show the game at that the program itself does not look for: the
// browsers' page zooms above 100 %, alone or on a scaled desktop.
inline constexpr int kOtherScales[] = {110, 120, 133, 140, 170, 190, 240};

// The lines `tabrovo --diagnose` starts with: "game: found at X,Y" (the game origin on the
// screen) or "game: not found", then "scale: N %" when the game is drawn at another scale.
std::string FindingsHeadline(const Findings& findings);
// The causes, in words, of what went wrong in the reading; empty when nothing did.
std::vector<std::string> FindingsCauses(const Findings& findings);
// The whole findings as plain text for a person: the headline, the causes, then everything
// the reading looked at.
std::string FindingsText(const Findings& findings);
// The window's picture the search read, with marks: the anchor's place (green) or the closest
// place (red), the parts searched (blue), the captured table area (yellow), and each
// reference checked (green matched, red not). Empty when no picture was read.
Bitmap AnnotatedSnapshot(const Findings& findings);

} // namespace tabrovo
