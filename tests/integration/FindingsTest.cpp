// The findings of one reading on the fake desktop, with practice-table scenes changed the way
// users' screens go wrong: the findings must name the cause.

#include "FakeTable.h"
#include "ProgramBitmaps.h"
#include "board/Diagnosis.h"
#include "board/KessalyBoard.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// The scene's page with a rectangle (page coordinates) painted over it, as a window or a
// notification in front of the browser would show.
Bitmap Covered(Bitmap page, const Rect& rect, ColorRef colour = 0xC0C0C0) {
    // Rows run from top up to bottom less one, and columns from left up to right less one. A 40 by
    // 40 rectangle paints 1600 pixels, and an empty or inverted rectangle paints none. The page
    // comes by value, so each case paints its own copy and scene_.page stays as loaded.
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            page.SetPixel(x, y, colour);
        }
    }
    return page;
}

// Every line ends with a newline, the last one too. An empty list gives an empty string, so a
// failure with no causes adds nothing to its message.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The members are built in the order they are declared. board_ takes desktop_ (in all four of its
// roles) and resources_, and game_ takes desktop_, so each of these must be declared before the
// member that uses it.
class FindingsTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test starts from the "playing" scene as
    // loaded, and with a desktop on which no window is shown yet.
    FindingsTest() { scene_ = LoadTableScene("playing"); }

    // The point is in page coordinates, taken from the scene's recorded truth. Where the board
    // reports screen positions, the test passes it through game_.PageToScreen first.
    Point Origin() const {
        return {scene_.truth["origin"][0].get<int>(), scene_.truth["origin"][1].get<int>()};
    }
    // The page must be shown before DiagnoseOnce, because the diagnosis reads whatever the fake
    // desktop shows at the moment it is called.
    Findings Diagnose(const Bitmap& page) {
        game_.Show(page);
        return DiagnoseOnce(board_);
    }

    FakeDesktop desktop_;
    EmbeddedBitmapResources resources_{ProgramBitmaps()};
    CKessalyBoard board_{BoardPlatform{desktop_, desktop_, desktop_, desktop_, resources_}};
    FakeGameWindow game_{desktop_};
    TableScene scene_;
};

// The page read is the pair scene, but the expected place comes from the truth of scene_
// ("playing"). The test therefore holds only while both scenes put the game at the same page
// point.
TEST_F(FindingsTest, ATableReadWellHasNoCauseAndTellsTheReadingAndTheCellOfItsAdvice) {
    const Findings findings = Diagnose(LoadTableScene("playing-pair").page);
    // The headline gives screen coordinates, so the page origin is moved by the window's place on
    // the fake desktop.
    const Point origin = game_.PageToScreen(Origin());
    EXPECT_EQ(FindingsHeadline(findings),
              "game: found at " + std::to_string(origin.x) + "," + std::to_string(origin.y) + "\n");
    EXPECT_TRUE(FindingsCauses(findings).empty()) << Joined(FindingsCauses(findings));
    EXPECT_EQ(findings.screen, "playing table");
    ASSERT_EQ(findings.player.size(), 2U);
    EXPECT_EQ(findings.player[0].text, "8S");
    EXPECT_TRUE(findings.player[0].rank.matched);
    // A pair of eights against a dealer's ten: the advice is the one move "split". It is looked up
    // in the pairs table, at row "8,8" and column "10", whose cell holds "P".
    EXPECT_EQ(findings.moves, std::vector<std::string>{"split"});
    EXPECT_EQ(findings.decision.table, "pairs");
    EXPECT_EQ(findings.decision.row, "8,8");
    EXPECT_EQ(findings.decision.column, "10");
    EXPECT_EQ(findings.decision.cell, "P");
    // The capture rectangle lies at the origin less the table image's offset.
    EXPECT_EQ(findings.captureRect,
              (Rect{origin.x - 22, origin.y - 66, origin.x + 488, origin.y + 314}));
    // The text lists the checks that failed as well as those that matched. A button the playing
    // table does not show therefore appears as "no match".
    const std::string text = FindingsText(findings);
    for (const char* part : {"matched   anchor", "matched   Split button", "no match  OK button",
                             "from the pairs table (basic strategy), row 8,8"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
    // The snapshot is the whole window, marked where the reading looked.
    const Bitmap marked = AnnotatedSnapshot(findings);
    // The size is the same while the pixels differ, which shows the marks were drawn into the
    // picture without making it larger.
    ASSERT_EQ(marked.GetSize(), findings.locate.snapshot.GetSize());
    EXPECT_FALSE(marked == findings.locate.snapshot);
}

// Each case gives a page and the scale the fake desktop reports. Every phrase listed must appear
// somewhere in the findings' text. At a 150 % desktop the suggested zoom is 100 / 150, rounded to
// 67 %.
TEST_F(FindingsTest, EachCauseIsNamedInWords) {
    const Point origin = Origin();
    const struct {
        const char* name;
        Bitmap page;
        int desktopScale;
        std::vector<std::string> said;
    } cases[] = {
        {"anchor half covered",
         Covered(scene_.page, {origin.x, origin.y - 10, origin.x + 60, origin.y + 10}),
         100,
         {"game: not found", "Part of the game's anchor shows at", "something covers part of it"}},
        {"anchor wholly covered",
         Covered(scene_.page, {origin.x - 20, origin.y - 20, origin.x + 20, origin.y + 20}),
         100,
         {"game: not found", "Nothing in the window looks like the game's anchor"}},
        {"page zoomed to 110 %",
         EnlargedPage(scene_.page, 110),
         100,
         {"scale: 110 %", "The game is drawn at 110 %", "page zooms", "Control+0"}},
        {"desktop at 150 % without zoom",
         EnlargedPage(scene_.page, 150),
         150,
         {"scale: 150 %", "the desktop says its scale is 150 %", "A zoom of 67 % should undo it",
          "once the game's window is in front"}},
        {"desktop at 175 %",
         EnlargedPage(scene_.page, 175),
         175,
         {"scale: 175 %", "No zoom level of the common browsers brings 175 % back to 100 %",
          "set the desktop's scale to 100, 125, 150, 200, 250 or 300 %"}},
        {"lower half of the player's hand covered",
         Covered(scene_.page, {400, 232, 480, 280}),
         100,
         {"game: found at", "The suit under the rank 6 (black) of the player's hand",
          "taken for clubs", "cover the lower part of the cards"}},
    };
    // The window is closed and the scale set before each diagnosis. The previous case's window
    // then cannot be found again, and the desktop scale the findings compare the game's scale with
    // is this case's own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game_.Close();
        desktop_.SetDesktopScale(c.desktopScale);
        const Findings findings = Diagnose(c.page);
        const std::string text = FindingsText(findings);
        for (const std::string& part : c.said) {
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        }
    }
}

// The Notes window starts one pixel right of the anchor's point and reaches 100 pixels above and
// below it. It covers only part of the anchor, so the part that still shows is reported, together
// with exactly one covering window.
TEST_F(FindingsTest, AWindowInFrontOfTheAnchorIsNamed) {
    // The game is shown before the other window is added, so the other window comes later on the
    // fake desktop.
    game_.Show(scene_.page);
    const Point anchor = game_.PageToScreen(Origin());
    FakeDesktop::Window notes;
    notes.className = "Notes";
    notes.title = "shopping list";
    notes.rect = {anchor.x + 1, anchor.y - 100, anchor.x + 200, anchor.y + 100};
    notes.fill = 0xF0F0F0;
    desktop_.AddWindow(notes);
    const Findings findings = DiagnoseOnce(board_);
    EXPECT_FALSE(findings.locate.found);
    ASSERT_EQ(findings.locate.covering.size(), 1U);
    const std::string causes = Joined(FindingsCauses(findings));
    EXPECT_NE(causes.find("Part of the game's anchor shows"), std::string::npos) << causes;
    EXPECT_NE(causes.find("Window \"shopping list\" (class Notes)"), std::string::npos) << causes;
}

// What the findings window is shown and what play reads are one reading: recording the
// findings adds the notes of how it was read, and changes nothing of what was read.
TEST_F(FindingsTest, AReadingMadeForTheFindingsIsTheReadingMadeForPlay) {
    // Every recorded scene is read twice on the same board and the same page, once with recording
    // off and once with it on.
    const std::vector<std::string> scenes = TableSceneNames();
    ASSERT_GE(scenes.size(), 20U);
    std::set<GameScreenKind> screens;
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        game_.Show(LoadTableScene(name).page);
        // With recording off, the reading must carry no notes at all.
        board_.SetFindingsRecording(FindingsRecording::Off);
        board_.RunCycle(ReadFirst::Yes, PerformMoves::No);
        const TableReading forPlay = board_.LastReading();
        board_.SetFindingsRecording(FindingsRecording::On);
        board_.RunCycle(ReadFirst::Yes, PerformMoves::No);
        const TableReading forFindings = board_.LastReading();
        const auto findings = board_.LastFindings();
        ASSERT_TRUE(findings);
        EXPECT_TRUE(forPlay.notes.checks.empty());
        // WithoutNotes drops only the notes. Equality then shows that recording changed nothing of
        // what was read.
        EXPECT_EQ(forFindings.WithoutNotes(), forPlay);
        EXPECT_FALSE(forFindings.notes.checks.empty());
        // The findings' checks and player cards are the notes of this same reading, not of a
        // separate reading.
        EXPECT_EQ(findings->checks, forFindings.notes.checks);
        EXPECT_EQ(findings->player, forFindings.notes.player);
        // The screen kinds are collected across all scenes. Seven distinct kinds must have been
        // seen.
        screens.insert(forPlay.screen);
    }
    // Every screen the reader knows was among them.
    EXPECT_EQ(screens.size(), 7U);
}

TEST_F(FindingsTest, FindingsAreKeptOnlyWhileRecordedAndCostTheNormalReadingNothing) {
    game_.Show(scene_.page);
    ASSERT_TRUE(board_.RunCycle(ReadFirst::Yes, PerformMoves::No));
    // Recording is off until it is set on, so a plain cycle leaves no findings on the board or on
    // its screen.
    EXPECT_FALSE(board_.LastFindings());
    EXPECT_EQ(board_.Screen().Findings(), nullptr);
    board_.SetFindingsRecording(FindingsRecording::On);
    ASSERT_TRUE(board_.RunCycle(ReadFirst::Yes, PerformMoves::No));
    const auto findings = board_.LastFindings();
    ASSERT_TRUE(findings);
    // The "playing" scene's advice is a single hit.
    EXPECT_EQ(findings->moves, std::vector<std::string>{"hit"});
    board_.SetFindingsRecording(FindingsRecording::Off);
    ASSERT_TRUE(board_.RunCycle(ReadFirst::Yes, PerformMoves::No));
    // Once recording is off again, a new cycle's screen carries no findings.
    EXPECT_EQ(board_.Screen().Findings(), nullptr);
    // Recorded again, the findings of the readings before are never taken for this one's:
    // there are none until the next reading.
    board_.SetFindingsRecording(FindingsRecording::On);
    EXPECT_FALSE(board_.LastFindings()) << "findings older than the recording were kept";
    // Set on a second time in a row, recording still gives findings only after the next cycle has
    // run.
    board_.SetFindingsRecording(FindingsRecording::On);
    ASSERT_TRUE(board_.RunCycle(ReadFirst::Yes, PerformMoves::No));
    EXPECT_TRUE(board_.LastFindings());
}

} // namespace
} // namespace tabrovo
