/*
 * Turns the findings of one recorded reading into words and a marked picture for the user who asks
 * what the program sees. FindingsHeadline gives the found or not found line, FindingsCauses picks
 * what went wrong by a fixed order of tests, and FindingsText puts the headline, the causes, the
 * search, the table, the advice and the status line into one report. AnnotatedSnapshot frames the
 * same facts on a copy of the window snapshot. Search results are window coordinates and become
 * screen ones by adding windowCorner; reference places are relative to captureRect; the picture
 * works in snapshot coordinates, less snapshotOrigin.
 */
#include "board/Findings.h"

#include "image/Drawing.h"
#include "screen/GameScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace tabrovo {
namespace {

// A reference that fails with no more than this share of its pixels off is taken for one that
// is there but partly hidden; below it, for something else.
constexpr double kPartlyShownShare = 0.5;
// The closest place to the anchor with at least this share of its pixels right is the anchor
// partly hidden; with nearly all right, the anchor in colours that are off.
constexpr double kAnchorPartlyShown = 0.3;
// Tested only when the differing pixels are spread out (not in one block), so a near-perfect match
// with its errors scattered reads as colours changed rather than as a cover.
constexpr double kAnchorColoursOff = 0.9;

// Frame colours of AnnotatedSnapshot: matched for a found anchor and passing checks, failed for
// the closest miss and failing checks, searched for each searched region, capture for the captured
// area, scaled for a match seen at another scale.
constexpr ColorRef kMatchedColour = MakeColorRef(0, 210, 0);
constexpr ColorRef kFailedColour = MakeColorRef(235, 0, 0);
constexpr ColorRef kSearchedColour = MakeColorRef(0, 120, 255);
constexpr ColorRef kCaptureColour = MakeColorRef(255, 220, 0);
constexpr ColorRef kScaledColour = MakeColorRef(255, 140, 0);

std::string PointText(Point p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Rounds up, so a distance of 12.1 prints as 13 and never shows equal to a tolerance of 12 that it
// exceeds.
std::string Distance(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", std::ceil(value));
    return text;
}

// For example {10, 20, 110, 70} reads "10,20, 100 x 50".
std::string RectText(const Rect& r) {
    return PointText({r.left, r.top}) + ", " + std::to_string(r.Width()) + " x " +
           std::to_string(r.Height());
}

std::string WindowText(const LocateFindings::Window& w) {
    return "\"" + w.title + "\" (class " + w.className + ") at " + RectText(w.rect);
}

// The share of compared pixels that are right: 30 differing of 200 gives 0.85. Nothing compared
// gives 0, so an empty comparison never counts as partly shown.
double Share(int differing, int count) {
    return count > 0 ? 1.0 - static_cast<double>(differing) / count : 0.0;
}

// The part of the window a rotation phase searches, in words.
std::string PhaseName(int phase) {
    // Phases 1 to 6 are the rotation's parts; any other number is taken for the search around the
    // last place.
    switch (phase) {
    case 1:
        return "top-left quarter";
    case 2:
        return "top-right quarter";
    case 3:
        return "bottom-left quarter";
    case 4:
        return "bottom-right quarter";
    case 5:
        return "middle column";
    case 6:
        return "middle row";
    default:
        return "around the place last seen";
    }
}

// The search that came closest to the anchor without finding it.
const RegionSearch* ClosestSearch(const LocateFindings& locate) {
    // Only searches with a near match take part; on equal counts the first in iteration order
    // stays. Null when none came near.
    const RegionSearch* best = nullptr;
    for (const auto& [phase, search] : locate.searches) {
        if (!search.nearMatch) {
            continue;
        }
        if (best == nullptr ||
            search.nearMatch->differingPixels < best->nearMatch->differingPixels) {
            best = &search;
        }
    }
    return best;
}

std::optional<ScaledMatch> ScaleSeen(const Findings& findings) {
    // The first search that saw the anchor at another scale, in iteration order.
    for (const auto& [phase, search] : findings.locate.searches) {
        if (search.scaled) {
            return search.scaled;
        }
    }
    return std::nullopt;
}

// Where the zoom stands, in a few words.
std::string ZoomPhaseText(const ZoomSituation& zoom) {
    // A zoom the program may not press overrides whatever its phase says.
    if (!zoom.canPress) {
        return "not set: the program presses nothing here";
    }
    switch (zoom.phase) {
    case ZoomPhase::Idle:
        return "nothing to do";
    case ZoomPhase::WaitingForKeys:
        return zoom.hasKeys ? "about to start" : "waits for the game's window in front";
    case ZoomPhase::Settling:
        return "under way";
    case ZoomPhase::GaveUp:
        return "given up: " + ToString(zoom.failure);
    }
    // Reached only for a phase value outside the enumeration.
    return {};
}

// A copy with the scale seen by the search put in, so that ZoomCause explains that scale rather
// than the one recorded in the zoom.
std::string ScaleCause(const Findings& findings, int scale) {
    ZoomSituation zoom = findings.locate.zoom;
    zoom.drawScale = scale;
    return ZoomCause(zoom);
}

// The windows in front of the game's window over `area` (screen coordinates; anywhere on it
// when none is given).
std::string CoveringText(const LocateFindings& locate, std::optional<Rect> area) {
    std::string text;
    for (const LocateFindings::Window& w : locate.covering) {
        // Strict comparisons: a window that only touches the area at an edge, say one ending at x
        // 100 beside an area starting at 100, is not listed.
        if (area && !(w.rect.left < area->right && area->left < w.rect.right &&
                      w.rect.top < area->bottom && area->top < w.rect.bottom)) {
            continue;
        }
        text += " Window " + WindowText(w) + " lies in front of the game's window there.";
    }
    return text;
}

std::string AnchorCause(const Findings& findings) {
    const LocateFindings& locate = findings.locate;
    const RegionSearch* closest = ClosestSearch(locate);
    // No search came near the anchor anywhere.
    if (closest == nullptr) {
        return "The game's anchor is not in the window.";
    }
    const TemplateNearMatch& near = *closest->nearMatch;
    // The near match's centre is in window coordinates; the window's corner makes it a screen
    // point.
    const Point onScreen{findings.windowCorner.x + near.centre.x,
                         findings.windowCorner.y + near.centre.y};
    const std::string measure = std::to_string(near.differingPixels) + " of " +
                                std::to_string(near.pixelCount) + " pixels differ, by up to " +
                                std::to_string(near.largestDifference) + " (the tolerance is " +
                                std::to_string(locate.anchorTolerance) + ")";
    const double share = Share(near.differingPixels, near.pixelCount);
    const Size size = locate.anchorSize;
    // Left and top subtract half the size and right and bottom add the whole size, so odd sizes
    // keep their width: 31 wide around x 200 spans 185 to 216.
    const Rect anchorArea{onScreen.x - size.width / 2, onScreen.y - size.height / 2,
                          onScreen.x - size.width / 2 + size.width,
                          onScreen.y - size.height / 2 + size.height};
    // Tested in this order. With 1000 pixels: 50 differing, spread out, is a share of 0.95 and
    // reads as colours off; 400 in one block (0.6) reads as partly covered; 400 spread out falls
    // through to the last answer. A 0.95 share in one block goes to the second.
    if (share >= kAnchorColoursOff && !near.differingInOneBlock) {
        return "The game's anchor nearly matches at " + PointText(onScreen) +
               " on the screen: " + measure +
               ". The screen's colours differ from the page's own: a colour filter, night light, "
               "a colour profile or a browser theme may change them.";
    }
    if (share >= kAnchorPartlyShown && near.differingInOneBlock) {
        return "Part of the game's anchor shows at " + PointText(onScreen) +
               " on the screen, but " + measure +
               ": something covers part of it, such as another window, a menu or a notification." +
               CoveringText(locate, anchorArea);
    }
    // With no area given, every window in front of the game is listed.
    return "Nothing in the window looks like the game's anchor (the closest place, " +
           PointText(onScreen) + " on the screen, has " + std::to_string(near.differingPixels) +
           " of its " + std::to_string(near.pixelCount) +
           " pixels different): the game is not showing in this window. It may be covered, "
           "scrolled away, on another tab or page, or zoomed below 100 % (Control+0 in the "
           "browser sets 100 %)." +
           CoveringText(locate, std::nullopt);
}

// Reference places are relative to the captured area's top-left corner.
Point CaptureToScreen(const Findings& findings, Point place) {
    return {findings.captureRect.left + place.x, findings.captureRect.top + place.y};
}

std::string CheckMeasure(const ReferenceCheck& check) {
    return std::to_string(check.differing) + " of " + std::to_string(check.compared) +
           " pixels differ, by up to " + Distance(check.distance) + " (the tolerance is " +
           Distance(check.tolerance) + ")";
}

// Only suits that were checked and failed give a cause; rank failures do not. The rectangle is in
// screen coordinates, as CoveringText compares them.
void HandCauses(const Findings& findings, const std::vector<CardFinding>& hand,
                const std::string& whose, std::vector<std::string>& causes) {
    for (const CardFinding& card : hand) {
        if (card.suit && !card.suit->matched) {
            causes.push_back(
                "The suit under the " + card.rank.name + " of the " + whose + " hand, at " +
                PointText(CaptureToScreen(findings, card.suit->place)) +
                " on the screen, matches no suit (the closest, " + card.suit->name + ": " +
                CheckMeasure(*card.suit) +
                "), so the card is taken for clubs: something may cover the lower "
                "part of the cards." +
                CoveringText(
                    findings.locate,
                    Rect{findings.captureRect.left + card.suit->place.x,
                         findings.captureRect.top + card.suit->place.y,
                         findings.captureRect.left + card.suit->place.x + card.suit->size.width,
                         findings.captureRect.top + card.suit->place.y + card.suit->size.height}));
        }
    }
}

// Card texts joined by single spaces, with none before the first.
std::string HandLine(const std::vector<CardFinding>& hand) {
    std::string line;
    for (const CardFinding& card : hand) {
        line += (line.empty() ? "" : " ") + card.text;
    }
    return line;
}

std::string CheckLine(const Findings& findings, const ReferenceCheck& check) {
    char name[40];
    // The name padded on the right to 28 columns so the columns line up; the 40-byte buffer cuts
    // names beyond 39 characters.
    std::snprintf(name, sizeof name, "%-28s", check.name.c_str());
    std::string line = std::string(check.matched ? "  matched   " : "  no match  ") + name +
                       " at " + PointText(CaptureToScreen(findings, check.place)) + "  distance " +
                       Distance(check.distance) + " / " + Distance(check.tolerance);
    // The count beyond the tolerance is added only for a failed check that compared any pixels.
    if (!check.matched && check.compared > 0) {
        line += "  (" + std::to_string(check.differing) + " of " + std::to_string(check.compared) +
                " pixels beyond)";
    }
    return line;
}

// A rectangle of the captured area in the snapshot's coordinates.
Rect CaptureRectInSnapshot(const Findings& findings, Point place, Size size) {
    const Point corner = findings.windowCorner;
    const Point origin = findings.locate.snapshotOrigin;
    // Screen to window by taking away the window's corner, then to snapshot by taking away the
    // snapshot's origin. With capture left 500, corner 400, origin 20 and place 10 the left edge
    // is 90.
    const int left = findings.captureRect.left - corner.x - origin.x + place.x;
    const int top = findings.captureRect.top - corner.y - origin.y + place.y;
    return {left, top, left + size.width, top + size.height};
}

Rect AroundCentre(Point centre, Size size, Point origin, int scalePercent = 100) {
    // Scaled and rounded to the nearest pixel: 31 at 150 % gives (4650 + 50) / 100 = 47.
    const int width = (size.width * scalePercent + 50) / 100;
    const int height = (size.height * scalePercent + 50) / 100;
    // The centre is in window coordinates; taking away the snapshot's origin puts the box in the
    // picture.
    const int left = centre.x - origin.x - width / 2;
    const int top = centre.y - origin.y - height / 2;
    return {left, top, left + width, top + height};
}

void MarkCheck(Bitmap& picture, const Findings& findings, const ReferenceCheck& check) {
    FrameRect(picture, CaptureRectInSnapshot(findings, check.place, check.size),
              check.matched ? kMatchedColour : kFailedColour);
}

} // namespace

std::string FindingsHeadline(const Findings& findings) {
    const LocateFindings& locate = findings.locate;
    std::string text;
    // The game's origin is window-relative; the corner makes the printed point a screen one.
    if (locate.found) {
        text = "game: found at " +
               PointText({findings.windowCorner.x + locate.origin.x,
                          findings.windowCorner.y + locate.origin.y}) +
               "\n";
    } else {
        text = "game: not found\n";
    }
    // The scale line appears only when the game was not found. A scale seen by a search is
    // preferred, then one seen by the wider look, then the zoom's draw scale; 100 prints nothing.
    int scale = locate.zoom.drawScale;
    if (const auto seen = ScaleSeen(findings); seen && !locate.found) {
        scale = seen->scalePercent;
    } else if (findings.otherScale && !locate.found) {
        scale = findings.otherScale->scalePercent;
    }
    if (scale != 100 && !locate.found) {
        text += "scale: " + std::to_string(scale) + " %\n";
    }
    return text;
}

std::vector<std::string> FindingsCauses(const Findings& findings) {
    const LocateFindings& locate = findings.locate;
    std::vector<std::string> causes;
    // When the game was not found only one cause is given, the first test that holds, and the
    // function returns.
    if (!locate.found) {
        // The failure is told apart by its exact words, which must equal those the locating code
        // records.
        if (locate.failure == "no window shows it") {
            causes.push_back(
                locate.candidates.empty()
                    ? "No window can show the game: none is visible, has a title and is larger "
                      "than 450 x 400 pixels."
                    : "No window was searched for the game: the window it was found in no longer "
                      "shows it where it was.");
        } else if (locate.failure == "the mouse button is held") {
            causes.push_back("The game was not looked for: the left mouse button is held, and the "
                             "program waits until it is let go.");
        } else if (locate.failure == "its window has gone") {
            causes.push_back("The window the game was in has gone.");
        } else if (const auto seen = ScaleSeen(findings)) {
            causes.push_back(ScaleCause(findings, seen->scalePercent));
        } else if (findings.otherScale) {
            causes.push_back(PageZoomCause(findings.otherScale->scalePercent,
                                           findings.locate.zoom.desktopScale));
        } else {
            causes.push_back(AnchorCause(findings));
        }
        return causes;
    }
    // The table was not read: its screen text, when there is one, says why; an empty one gives no
    // cause.
    if (!findings.tableRead) {
        if (!findings.screen.empty()) {
            causes.push_back("The game was found, but its table was " + findings.screen + ".");
        }
        return causes;
    }
    // rfind with position 0 tests for the prefix "not read".
    if (findings.screen == "nothing the program knows" ||
        findings.screen.rfind("not read", 0) == 0) {
        std::string text = "The game was found, but its table shows " +
                           (findings.screen.rfind("not read", 0) == 0
                                ? "nothing that was read (" + findings.screen + ")"
                                : std::string("nothing the program knows"));
        for (const ReferenceCheck& check : findings.checks) {
            // Failed checks with at least half their pixels right are named as partly shown.
            if (!check.matched && check.compared > 0 &&
                Share(check.differing, check.compared) >= kPartlyShownShare) {
                text += "; the " + check.name + " partly shows at " +
                        PointText(CaptureToScreen(findings, check.place)) + " (" +
                        CheckMeasure(check) + ")";
            }
        }
        causes.push_back(text + ". Something may cover the table, or the game shows a screen "
                                "the program does not read.");
        return causes;
    }
    // A table read and known: only unmatched suits of the dealer's and player's hands remain as
    // causes, and an empty list means nothing went wrong.
    HandCauses(findings, findings.dealer, "dealer's", causes);
    HandCauses(findings, findings.player, "player's", causes);
    return causes;
}

std::string FindingsText(const Findings& findings) {
    const LocateFindings& locate = findings.locate;
    std::ostringstream out;
    out << FindingsHeadline(findings);
    // The table, hands, score and advice lines come only when the game was found and its table
    // read.
    if (locate.found && findings.tableRead) {
        out << "table: " << findings.screen << "\n";
        if (findings.screen == "playing table") {
            out << "dealer: " << HandLine(findings.dealer) << "\n";
            out << "player: " << HandLine(findings.player) << "\n";
            if (!findings.aside.empty()) {
                out << "set aside: " << HandLine(findings.aside) << "\n";
            }
        }
        if (findings.score) {
            out << "score: " << *findings.score << "\n";
        }
        std::string advice;
        for (const std::string& move : findings.moves) {
            advice += (advice.empty() ? "" : " ") + move;
        }
        out << "advice: " << (advice.empty() ? "none" : advice) << "\n";
    }

    const std::vector<std::string> causes = FindingsCauses(findings);
    out << "\nWhat went wrong\n";
    if (causes.empty()) {
        out << "  Nothing: the game was found and its table read.\n";
    }
    for (const std::string& cause : causes) {
        out << "  - " << cause << "\n";
    }

    out << "\nWhere Tabrovo looked\n";
    out << "  Windows that may show the game, front first:";
    if (locate.candidates.empty()) {
        out << " none\n";
    } else {
        out << "\n";
        for (const LocateFindings::Window& w : locate.candidates) {
            out << "    " << WindowText(w) << "\n";
        }
    }
    // The searched window and its browser family are printed only when a window was searched.
    if (locate.window.handle != kNoWindow) {
        out << "  Searched the front one: " << WindowText(locate.window) << ", "
            << (locate.browser == BrowserFamily::Chromium  ? "a Chromium browser"
                : locate.browser == BrowserFamily::Firefox ? "a Firefox browser"
                                                           : "not a browser the program knows")
            << "\n";
    }
    for (const LocateFindings::Window& w : locate.covering) {
        out << "  In front of it: " << WindowText(w) << "\n";
    }
    out << "  Anchor: " << locate.anchorSize.width << " x " << locate.anchorSize.height
        << " pixels, each channel within " << locate.anchorTolerance << "\n";
    for (const auto& [phase, search] : locate.searches) {
        out << "  " << PhaseName(phase) << " (window "
            << PointText({search.region.x0, search.region.y0}) << " to "
            << PointText({search.region.x1, search.region.y1}) << "): ";
        // A found search ends its line here, so a near match it also holds is not printed.
        if (search.found) {
            out << "found the " << (search.foundByBar ? "end-of-game panel's bar" : "anchor")
                << " at " << PointText(*search.found) << " in the window\n";
            continue;
        }
        out << "not found";
        if (search.nearMatch) {
            out << "; closest at " << PointText(search.nearMatch->centre) << " in the window, "
                << search.nearMatch->differingPixels << " of " << search.nearMatch->pixelCount
                << " pixels differ, by up to " << search.nearMatch->largestDifference;
        }
        // A scale seen is reported in place of the scales skipped.
        if (search.scaled) {
            out << "; seen drawn at " << search.scaled->scalePercent << " % around "
                << PointText(search.scaled->centre);
        } else if (!search.scaleSkipped.empty()) {
            out << "; other scales not looked at: " << search.scaleSkipped;
        }
        out << "\n";
    }
    if (findings.otherScale) {
        out << "  Seen drawn at " << findings.otherScale->scalePercent << " % around "
            << PointText(findings.otherScale->centre)
            << " in the window, a scale the program does not read\n";
    }
    if (!locate.found && !locate.failure.empty()) {
        out << "  Not found: " << locate.failure << "\n";
    }
    const ZoomSituation& zoom = locate.zoom;
    // Zero device scale means the browser's scale was not seen, and zero zoomSet means the program
    // set none; the Control+0 note appears only for a known browser.
    out << "  Desktop scale: " << zoom.desktopScale << " %; game drawn at " << zoom.drawScale
        << " %; the browser draws at "
        << (zoom.deviceScale == 0 ? std::string("(not seen)")
                                  : std::to_string(zoom.deviceScale) + " %")
        << " at 100 % zoom; zoom set by the program: "
        << (locate.zoomSet == 0 ? std::string("none") : std::to_string(locate.zoomSet) + " %")
        << (locate.zoomPending && locate.browser != BrowserFamily::None
                ? " (Control+0 once the window has been in front for 3 seconds)"
                : "")
        << "\n  Zoom: " << ZoomPhaseText(zoom) << "\n";
    // Zoom steps are numbered from 1; a step scale of 0 means no scale the program knows.
    for (std::size_t i = 0; i < locate.zoomSteps.size(); ++i) {
        const ZoomStep& step = locate.zoomSteps[i];
        out << "    step " << i + 1 << ": " << ToString(step.keys) << ", then drawn "
            << (step.scalePercent == 100 ? std::string("1:1")
                : step.scalePercent == 0 ? std::string("at no scale the program knows")
                                         : "at about " + std::to_string(step.scalePercent) + " %")
            << (step.changed ? "" : " (the page did not change)") << "\n";
    }

    // The Table section appears whenever the game was found, even if the table was not read; the
    // captured area only when it is not empty.
    if (locate.found) {
        out << "\nTable\n";
        if (!findings.captureRect.IsEmpty()) {
            out << "  Captured area on the screen: " << RectText(findings.captureRect) << "\n";
        }
        out << "  Read as: " << (findings.screen.empty() ? "nothing" : findings.screen) << "\n";
        if (!findings.checks.empty()) {
            out << "  References checked at their places (screen coordinates; the distance "
                   "against the tolerance: the worst pixel's, or on a resampled picture the root "
                   "mean square over all of them):\n";
            for (const ReferenceCheck& check : findings.checks) {
                out << CheckLine(findings, check) << "\n";
            }
        }
        // Prints the hand's line, then each card's rank check and its suit check when there is
        // one.
        const auto hand = [&](const char* name, const std::vector<CardFinding>& cards) {
            out << "  " << name << ": " << (cards.empty() ? "no cards" : HandLine(cards)) << "\n";
            for (const CardFinding& card : cards) {
                out << "  " << CheckLine(findings, card.rank) << "\n";
                if (card.suit) {
                    out << "  " << CheckLine(findings, *card.suit) << "\n";
                }
            }
        };
        // Hands and the running count only on the playing table.
        if (findings.screen == "playing table") {
            hand("Dealer", findings.dealer);
            hand("Player", findings.player);
            if (!findings.aside.empty()) {
                hand("Set aside", findings.aside);
            }
            out << "  Running count: " << findings.runningCount << "\n";
        }
    }

    if (locate.found && findings.tableRead) {
        out << "\nAdvice\n";
        if (findings.moves.empty()) {
            out << "  Nothing to press.\n";
        } else {
            out << "  Presses, in order:";
            for (const std::string& move : findings.moves) {
                out << " " << move;
            }
            out << "\n";
        }
        if (!findings.betReason.empty()) {
            out << "  Bet: " << findings.betReason << "\n";
        }
        if (findings.play) {
            const DecisionTrace& d = findings.decision;
            out << "  Play: " << PlayLabel(*findings.play);
            // The table, row, column and cell come only when the decision names a table.
            if (!d.table.empty()) {
                out << ", from the " << d.table << " table ("
                    << (d.countTable ? "count index" : "basic strategy") << "), row " << d.row
                    << ", dealer's card " << d.column << ": cell \"" << d.cell << "\"";
            }
            out << "\n";
            for (const std::string& note : d.notes) {
                out << "    " << note << "\n";
            }
        }
    }
    if (!findings.status.empty()) {
        out << "\nStatus line: " << findings.status << "\n";
    }
    return out.str();
}

Bitmap AnnotatedSnapshot(const Findings& findings) {
    const LocateFindings& locate = findings.locate;
    Bitmap picture = locate.snapshot;
    // Without a snapshot the empty picture goes back unmarked.
    if (picture.IsEmpty()) {
        return picture;
    }
    const Point origin = locate.snapshotOrigin;
    for (const auto& [phase, search] : locate.searches) {
        // A region's x1 and y1 are inclusive, so 1 is added for the frame's exclusive edge: 0 to
        // 99 frames 0 to 100.
        FrameRect(picture,
                  {search.region.x0 - origin.x, search.region.y0 - origin.y,
                   search.region.x1 - origin.x + 1, search.region.y1 - origin.y + 1},
                  kSearchedColour);
        // A found anchor gets a thick matched frame at its own size; a match at another scale, a
        // frame at that scale instead.
        if (search.found) {
            FrameRect(picture, AroundCentre(*search.found, locate.anchorSize, origin),
                      kMatchedColour, 2);
        } else if (search.scaled) {
            FrameRect(picture,
                      AroundCentre(search.scaled->centre, locate.anchorSize, origin,
                                   search.scaled->scalePercent),
                      kScaledColour, 2);
        }
    }
    if (findings.otherScale) {
        FrameRect(picture,
                  AroundCentre(findings.otherScale->centre, locate.anchorSize, origin,
                               findings.otherScale->scalePercent),
                  kScaledColour, 2);
    }
    // The closest miss is framed only while the game is not found.
    if (const RegionSearch* closest = ClosestSearch(locate); closest != nullptr && !locate.found) {
        FrameRect(picture, AroundCentre(closest->nearMatch->centre, locate.anchorSize, origin),
                  kFailedColour, 2);
    }
    if (!findings.captureRect.IsEmpty()) {
        // The whole captured area, from place 0,0 at its full size.
        FrameRect(
            picture,
            CaptureRectInSnapshot(findings, {0, 0},
                                  {findings.captureRect.Width(), findings.captureRect.Height()}),
            kCaptureColour);
    }
    // Drawn last, so the checks' frames lie over the search frames where they cross.
    for (const ReferenceCheck& check : findings.checks) {
        MarkCheck(picture, findings, check);
    }
    // Only the dealer's and the player's cards are framed here; the cards set aside are not.
    for (const std::vector<CardFinding>* hand : {&findings.dealer, &findings.player}) {
        for (const CardFinding& card : *hand) {
            MarkCheck(picture, findings, card.rank);
            if (card.suit) {
                MarkCheck(picture, findings, *card.suit);
            }
        }
    }
    return picture;
}

} // namespace tabrovo
