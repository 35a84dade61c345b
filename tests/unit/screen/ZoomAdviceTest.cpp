#include "screen/ZoomAdvice.h"

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : " ") + line;
    }
    return text;
}

TEST(ZoomAdviceTest, TheStatusTheDisplayAndTheCauseSayTheSameAndTrueForThisDesktop) {
    using enum ZoomPhase;
    const struct Case {
        const char* what;
        ZoomSituation situation;
        std::string status;
        // Said in the display and in the cause alike.
        std::vector<std::string> said;
        // Said in neither: advice that would be false for this desktop.
        std::vector<std::string> notSaid;
    } cases[] = {
        {"read 1:1", {100, 200, Idle, ZoomFailure::None, 200, true, true, true}, "", {}, {}},
        {"waiting for the window in front",
         {200, 200, WaitingForKeys, ZoomFailure::None, 0, true, false, true},
         "Zoom: bring game to front",
         {"drawn at 200 %", "in front"},
         {}},
        {"waiting for the desktop's keyboard, given when the user first plays",
         {200, 200, WaitingForKeys, ZoomFailure::None, 0, true, false, false},
         "Zoom: press Autoplay",
         {"drawn at 200 %", "press Autoplay"},
         {}},
        {"zooming",
         {180, 200, Settling, ZoomFailure::None, 200, true, true, true},
         "Zooming: game at 180 %",
         {"drawn at 180 %", "setting the browser's zoom"},
         {}},
        {"no level of this browser draws the game 1:1 at 200 %",
         {200, 200, GaveUp, ZoomFailure::Overshoot, 200, true, true, true},
         "Game drawn at 200 %",
         {"drawn at 200 %", "100, 125, 150, 250 or 300 %"},
         {"200 or", ", 200,"}},
        {"the browser takes no zoom keys",
         {150, 150, GaveUp, ZoomFailure::NoChange, 150, true, true, true},
         "Game drawn at 150 %",
         {"zoom keys", "to 67 %", "100, 125, 200, 250 or 300 %"},
         {", 150,"}},
        {"nothing may be pressed, on a desktop at 175 %",
         {175, 175, Idle, ZoomFailure::None, 0, false, true, false},
         "Game drawn at 175 %",
         {"presses nothing", "100, 125, 150, 200, 250 or 300 %"},
         {", 175,"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZoomStatus(c.situation), c.status);
        const std::string display = Joined(ZoomDisplayLines(c.situation));
        const std::string cause = ZoomCause(c.situation);
        EXPECT_EQ(display.empty(), c.status.empty());
        EXPECT_EQ(cause.empty(), c.status.empty());
        for (const std::string& part : c.said) {
            EXPECT_NE(display.find(part), std::string::npos) << part << "\n" << display;
            EXPECT_NE(cause.find(part), std::string::npos) << part << "\n" << cause;
        }
        for (const std::string& part : c.notSaid) {
            EXPECT_EQ(display.find(part), std::string::npos) << part << "\n" << display;
            EXPECT_EQ(cause.find(part), std::string::npos) << part << "\n" << cause;
        }
    }
}

TEST(ZoomAdviceTest, ALongTextIsWrappedAtWordsIntoTheDisplaysWidth) {
    const std::string text = "No zoom of this browser brings it to 100 %. Set the desktop's scale "
                             "to 100, 125 or 150 %, or start the browser at 100 % "
                             "(--force-device-scale-factor=1).";
    const std::vector<std::string> lines = WrapWords(text, 30);
    ASSERT_GT(lines.size(), 3U);
    for (const std::string& line : lines) {
        // A word longer than the width stands alone on its line.
        EXPECT_TRUE(line.size() <= 30 || line.find(' ') == std::string::npos) << line;
    }
    EXPECT_EQ(Joined(lines), text);
    EXPECT_TRUE(WrapWords("", 30).empty());
}

TEST(ZoomAdviceTest, AScaleToldWithinARangeIsNamedAsPeopleKnowIt) {
    const struct {
        ScaleRange range;
        int desktop;
        int named;
    } cases[] = {
        // The desktop's own scale where the range holds it.
        {{1.9, 2.08}, 200, 200},
        {{1.9, 2.08}, 100, 200},
        // A desktop scale and a zoom level make it: 200 % at 90 %.
        {{1.74, 1.86}, 100, 180},
        // 150 % at Chromium's 90 %.
        {{1.31, 1.40}, 100, 135},
        // Nothing common in the range: its middle.
        {{3.50, 3.52}, 100, 351},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        EXPECT_EQ(NamedScale(c.range, c.desktop), c.named);
    }
}

} // namespace
} // namespace tabrovo
