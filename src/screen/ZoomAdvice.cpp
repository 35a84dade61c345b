#include "screen/ZoomAdvice.h"

#include <cmath>
#include <vector>

namespace tabrovo {
namespace {

// A page drawn this close to 1:1 is drawn 1:1: a page rounds its device pixel ratio (Firefox's
// 67 % of 150 % is 100.5 %).
constexpr double kOneToOneSlack = 0.005;

// Every scale a page is drawn at by a common desktop scale and a zoom level at or below
// 100 % of either family, in percent.
std::vector<double> CommonScales() {
    std::vector<double> scales;
    for (const int desktop : kDesktopScales) {
        scales.push_back(desktop);
        for (const auto& ladder : {std::span<const double>(kChromiumZoomsOut),
                                   std::span<const double>(kFirefoxZoomsOut)}) {
            for (const double zoom : ladder) {
                scales.push_back(desktop * zoom / 100);
            }
        }
    }
    return scales;
}

} // namespace

std::optional<int> UndoingZoom(int scalePercent) {
    if (scalePercent == 100) {
        return 100;
    }
    for (const auto& ladder :
         {std::span<const double>(kChromiumZoomsOut), std::span<const double>(kFirefoxZoomsOut)}) {
        for (const double zoom : ladder) {
            if (std::abs(scalePercent * zoom / 100 - 100) <= 100 * kOneToOneSlack) {
                return static_cast<int>(std::lround(zoom));
            }
        }
    }
    return std::nullopt;
}

std::optional<int> PredictedStepsOut(int scalePercent) {
    std::optional<int> most;
    for (const auto& ladder :
         {std::span<const double>(kChromiumZoomsOut), std::span<const double>(kFirefoxZoomsOut)}) {
        for (std::size_t step = 0; step < ladder.size(); ++step) {
            if (std::abs(scalePercent * ladder[step] / 100 - 100) <= 100 * kOneToOneSlack) {
                most = std::max(most.value_or(0), static_cast<int>(step) + 1);
            }
        }
    }
    return most;
}

std::vector<int> UndoableDesktopScales(int except) {
    std::vector<int> scales;
    for (const int scale : kDesktopScales) {
        if (scale != except && UndoingZoom(scale)) {
            scales.push_back(scale);
        }
    }
    return scales;
}

int NamedScale(const ScaleRange& range, int desktopScalePercent) {
    // The range is measured in half-percent steps: a scale just beside it is in it.
    const auto holds = [&](double percent) {
        return percent > 100 && percent >= range.smallest * 99.5 &&
               percent <= range.largest * 100.5;
    };
    if (holds(desktopScalePercent)) {
        return desktopScalePercent;
    }
    const double middle = range.Middle() * 100;
    double best = 0;
    for (const double scale : CommonScales()) {
        if (holds(scale) && (best == 0 || std::abs(scale - middle) < std::abs(best - middle))) {
            best = scale;
        }
    }
    return static_cast<int>(std::lround(best != 0 ? best : middle));
}

namespace {

std::string Percent(int value) {
    return std::to_string(value) + " %";
}

// "100, 125 or 150 %".
std::string ScaleList(const std::vector<int>& scales) {
    std::string text;
    for (std::size_t i = 0; i < scales.size(); ++i) {
        text += std::to_string(scales[i]);
        text += i + 2 < scales.size() ? ", " : i + 2 == scales.size() ? " or " : "";
    }
    return text + " %";
}

// The browser's own scale: what the loop saw at 100 %, else what the desktop says.
int BrowserScale(const ZoomSituation& s) {
    return s.deviceScale > 100 ? s.deviceScale : s.desktopScale;
}

// What the user can do when the program does not (or cannot) set the zoom.
std::string UsersRemedy(const ZoomSituation& s) {
    const int browser = BrowserScale(s);
    if (browser <= 100) {
        // The desktop says 100 %: the page's own zoom, or a scale the desktop does not tell.
        std::string text = "set the zoom for the game's site back to 100 % (Control+0)";
        if (const auto zoom = UndoingZoom(s.drawScale)) {
            text += "; if the desktop is scaled to " + Percent(s.drawScale) + ", set the zoom to " +
                    Percent(*zoom) + " instead (Control+minus)";
        }
        return text;
    }
    const std::string desktop =
        "set the desktop's scale to " + ScaleList(UndoableDesktopScales(browser));
    if (const auto zoom = UndoingZoom(browser)) {
        return "set the zoom for the game's site to " + Percent(*zoom) +
               " (Control+0, then Control+minus until it reads " + Percent(*zoom) + "), or " +
               desktop;
    }
    return desktop + ", or start the browser at 100 % (Chromium: --force-device-scale-factor=1)";
}

// What the known zoom levels say of the scale before the program tries them.
std::string Prediction(const ZoomSituation& s) {
    const int browser = BrowserScale(s) > 100 ? BrowserScale(s) : s.drawScale;
    if (const auto zoom = UndoingZoom(browser)) {
        return " A zoom of " + Percent(*zoom) + " should undo it.";
    }
    return " No zoom level of the common browsers brings " + Percent(browser) +
           " back to 100 %: if the program's zoom does not either, set the desktop's scale to " +
           ScaleList(UndoableDesktopScales(browser)) +
           ", or start the browser at 100 % (Chromium: "
           "--force-device-scale-factor=1).";
}

} // namespace

std::string ZoomStatus(const ZoomSituation& s) {
    if (s.drawScale == 100) {
        return {};
    }
    if (s.phase == ZoomPhase::GaveUp || !s.canPress) {
        return "Game drawn at " + Percent(s.drawScale);
    }
    if (!s.inputGiven) {
        return "Zoom: press Autoplay";
    }
    if (!s.hasKeys) {
        return "Zoom: bring game to front";
    }
    return "Zooming: game at " + Percent(s.drawScale);
}

std::string ZoomCause(const ZoomSituation& s) {
    if (s.drawScale == 100) {
        return {};
    }
    std::string text = "The game is drawn at " + Percent(s.drawScale) +
                       " instead of 1:1, so none of its pictures matches the program's own (the "
                       "desktop says its scale is " +
                       Percent(s.desktopScale) + ").";
    if (!s.canPress) {
        return text + " The program presses nothing here, so it does not set the zoom itself: " +
               UsersRemedy(s) + ".";
    }
    switch (s.phase) {
    case ZoomPhase::GaveUp:
        switch (s.failure) {
        case ZoomFailure::NoChange:
            return text +
                   " The browser drew nothing anew when the program pressed Control+minus: "
                   "it does not take the zoom keys from the program. " +
                   UsersRemedy(s) + ".";
        case ZoomFailure::Overshoot:
        case ZoomFailure::TooManySteps:
            return text + " No zoom level of this browser draws the game at 100 % (from " +
                   Percent(BrowserScale(s)) + " at 100 % zoom, " +
                   (s.failure == ZoomFailure::Overshoot
                        ? "a step went below 100 %, or so near it that no step draws it 1:1"
                        : "the steps never reached 100 %") +
                   "), so the program set the zoom back to 100 %: " +
                   "set the desktop's scale to " +
                   ScaleList(UndoableDesktopScales(BrowserScale(s))) +
                   ", or start the browser at 100 % (Chromium: --force-device-scale-factor=1).";
        case ZoomFailure::Resampled:
            return text + " The desktop resamples the page on its way to the screen (the browser "
                          "draws it at another scale than the desktop shows), so no zoom gives "
                          "back its pixels: the program set the zoom back to 100 %, where the "
                          "game is drawn largest, and reads it by similarity. It did not find it "
                          "so: set the desktop's scale to a whole number, or start the browser "
                          "at the desktop's scale where it can draw it itself.";
        case ZoomFailure::Lost:
        case ZoomFailure::None:
            break;
        }
        return text +
               " After Control+0 the game showed at no scale the program knows: " + UsersRemedy(s) +
               ".";
    case ZoomPhase::Idle:
    case ZoomPhase::WaitingForKeys:
        if (!s.inputGiven) {
            return text + Prediction(s) +
                   " The program sets the browser's zoom once the desktop lets it use the "
                   "keyboard, which it asks for when you first press Autoplay or Play Hint.";
        }
        if (!s.hasKeys) {
            return text + Prediction(s) +
                   " The program sets the browser's zoom (Control+0, then Control+minus one "
                   "step at a time until the game is drawn 1:1) once the game's window is in "
                   "front and has the keyboard: bring it to the front (or press Autoplay, which "
                   "does).";
        }
        break;
    case ZoomPhase::Settling:
        break;
    }
    return text + " The program is setting the browser's zoom: Control+0, then Control+minus one "
                  "step at a time, looking at the game after each, until it is drawn 1:1.";
}

std::vector<std::string> ZoomDisplayLines(const ZoomSituation& s) {
    if (s.drawScale == 100) {
        return {};
    }
    std::string text = "The game is drawn at " + Percent(s.drawScale) + ". ";
    if (!s.canPress) {
        text += "Tabrovo presses nothing here: " + UsersRemedy(s) + ".";
    } else if (s.phase == ZoomPhase::GaveUp) {
        text += s.failure == ZoomFailure::NoChange
                    ? "The browser did not take the zoom keys: " + UsersRemedy(s) + "."
                : s.failure == ZoomFailure::Resampled
                    ? "The desktop resamples it, and Tabrovo did not find it by similarity."
                    : "No zoom of this browser brings it to 100 %. Set the desktop's scale to " +
                          ScaleList(UndoableDesktopScales(BrowserScale(s))) +
                          ", or start the browser at 100 % (Chromium: "
                          "--force-device-scale-factor=1).";
    } else if (!s.inputGiven) {
        text += "Tabrovo sets the browser's zoom once the desktop lets it use the keyboard: "
                "press Autoplay, and allow it.";
    } else if (!s.hasKeys) {
        text += "Tabrovo sets the browser's zoom once the game's window is in front: bring it "
                "to the front, or press Autoplay.";
    } else {
        text += "Tabrovo is setting the browser's zoom.";
    }
    return WrapWords(text, 30);
}

std::string PageZoomCause(int scalePercent, int desktopScalePercent) {
    std::string text = "The game is drawn at " + Percent(scalePercent) +
                       ", a scale at which the program does not read it: " + Percent(scalePercent) +
                       " is one of the browser's page zooms. Set the zoom back to 100 % with "
                       "Control+0 in the browser";
    if (desktopScalePercent != 100) {
        text += " (the desktop's own scale of " + Percent(desktopScalePercent) +
                " is then undone by the program)";
    }
    return text + ".";
}

std::vector<std::string> WrapWords(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) {
            continue;
        }
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace tabrovo
