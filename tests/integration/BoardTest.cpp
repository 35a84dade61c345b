// The board's whole reading and playing cycle on the fake desktop, with practice-table
// scenes as the browser window's contents.

#include "FakeTable.h"
#include "ProgramBitmaps.h"
#include "RecordingLog.h"
#include "base/Text.h"
#include "board/KessalyBoard.h"
#include "board/StringTable.h"
#include "image/Regions.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

using Event = FakeDesktop::InputEvent;

// The program's bitmaps, some of them replaced for a test.
class LayeredResources final : public BitmapResources {
public:
    std::optional<Bitmap> LoadBitmap(int id) const override {
        const auto found = overrides.find(id);
        return found != overrides.end() ? found->second : embedded.LoadBitmap(id);
    }
    std::map<int, Bitmap> overrides;
    EmbeddedBitmapResources embedded{ProgramBitmaps()};
};

std::string CardName(const Card& card) {
    if (card.rank == Rank::kFaceDown) {
        return "??";
    }
    static const char* ranks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    static const char suits[] = {'?', 'D', 'H', 'S', 'C'};
    return std::string(ranks[card.rank - 2]) + suits[card.suit];
}

std::vector<std::string> Names(const CardSet& hand) {
    std::vector<std::string> names;
    for (const Card& card : hand) {
        names.push_back(CardName(card));
    }
    return names;
}

class BoardTest : public ::testing::Test {
protected:
    void Show(const std::string& name) {
        scene_ = LoadTableScene(name);
        ASSERT_FALSE(scene_.page.IsEmpty()) << name;
        game_.Show(scene_.page);
        window_ = game_.Handle();
    }
    // The screen point of a click point of the game (click (0, 0) = origin - (30, 72)).
    Point ClickPoint(int x, int y) const {
        const auto& origin = scene_.truth["origin"];
        return game_.PageToScreen({origin[0].get<int>() - 30 + x, origin[1].get<int>() - 72 + y});
    }
    std::vector<Event> Buttons() const {
        std::vector<Event> buttons;
        for (const Event& e : desktop_.Events()) {
            if (e.type == Event::Type::Button) {
                buttons.push_back(e);
            }
        }
        return buttons;
    }
    // One cycle that reads first, as every driver runs it; it presses as `perform_` says.
    bool Cycle() { return board_.RunCycle(ReadFirst::Yes, perform_); }
    void Set(const std::function<void(PlaySettings&)>& change) {
        PlaySettings settings = board_.Settings();
        change(settings);
        board_.SetSettings(settings);
    }

    FakeDesktop desktop_;
    LayeredResources resources_;
    // What a test sets by hand that only readings change in the program.
    class TestedBoard final : public CKessalyBoard {
    public:
        using Board::lastActionTick_;
        using Board::scoreCounted;
        using Board::tableRecognised_;
        using CKessalyBoard::CKessalyBoard;
        using CKessalyBoard::count;
        using CKessalyBoard::newRandomDue;
        using CKessalyBoard::randomSideBet;
        using CKessalyBoard::round_;
    };
    TestedBoard board_{BoardPlatform{desktop_, desktop_, desktop_, desktop_, resources_}};
    FakeGameWindow game_{desktop_};
    WindowHandle window_ = kNoWindow;
    TableScene scene_;
    PerformMoves perform_ = PerformMoves::No;
};

TEST_F(BoardTest, AGameNoZoomUndoesIsReadBySimilarityAndPressedWhereItIsDrawn) {
    // A page that never changes for the zoom keys: the zoom tries in each of its loops (the
    // keys may have gone to another window), then gives up, and the game is read as it is
    // drawn.
    for (const int scale : {175, 150}) {
        SCOPED_TRACE(scale);
        game_.Close();
        desktop_.ClearEvents();
        scene_ = LoadTableScene("playing");
        const Bitmap page = EnlargedPage(scene_.page, scale);
        game_.Show(page);
        desktop_.SetForeground(game_.Handle());
        perform_ = PerformMoves::Yes;
        const std::string percent = std::to_string(scale) + " %";
        std::set<std::string> statuses;
        bool read = false;
        const std::uint64_t start = desktop_.TickMs();
        while (!read && desktop_.TickMs() - start < 30000) {
            desktop_.AdvanceMs(board_.Screen().ZoomBusy() ? 100 : 1000);
            read = Cycle();
            statuses.insert(board_.GetStatusText());
        }
        ASSERT_TRUE(read);
        EXPECT_TRUE(statuses.count("Zooming: game at " + percent));
        EXPECT_EQ(board_.Screen().Zoom().Phase(), ZoomPhase::GaveUp);
        ASSERT_TRUE(board_.Screen().Resampled());
        EXPECT_DOUBLE_EQ(board_.Screen().Resampled()->scale, scale / 100.0);
        const TableReading table = board_.ShownTable();
        EXPECT_EQ(table.path, ReadingPath::Resampled);
        EXPECT_EQ(HandText(table.player), "6C 6C");
        EXPECT_EQ(HandText(table.dealer), "9H ??");
        EXPECT_TRUE(board_.ScaleAdvice().empty());
        // The advice was pressed, on its control as the page draws it: not on the felt.
        const std::vector<Event> presses = Buttons();
        ASSERT_FALSE(presses.empty());
        for (const Event& press : presses) {
            const Point onPage{press.point.x - game_.PageToScreen({0, 0}).x,
                               press.point.y - game_.PageToScreen({0, 0}).y};
            ASSERT_TRUE(onPage.x >= 0 && onPage.y >= 0 && onPage.x < page.Width() &&
                        onPage.y < page.Height());
            EXPECT_NE(page.Row(onPage.y)[onPage.x] & 0x00FFFFFFu, 0x0F4A26u)
                << "pressed on the felt at " << onPage.x << "," << onPage.y;
        }
    }
}

TEST_F(BoardTest, AScaledGameWhoseWindowIsNotInFrontIsSaidToWaitForIt) {
    scene_ = LoadTableScene("playing");
    game_.Show(EnlargedPage(scene_.page, 200));
    desktop_.SetForeground(kNoWindow);
    const std::uint64_t start = desktop_.TickMs();
    while (board_.GetStatusText() != "Zoom: bring game to front" &&
           desktop_.TickMs() - start < 5000) {
        desktop_.AdvanceMs(900);
        Cycle();
    }
    EXPECT_EQ(board_.GetStatusText(), "Zoom: bring game to front");
    EXPECT_LE(desktop_.TickMs() - start, 5000U);
    const std::vector<std::string> advice = board_.ScaleAdvice();
    std::string text;
    for (const std::string& line : advice) {
        text += line + " ";
    }
    EXPECT_NE(text.find("once the game's window is in front"), std::string::npos) << text;
    EXPECT_TRUE(desktop_.Events().empty()) << "nothing is pressed for a window not in front";
}

TEST_F(BoardTest, WhereNoWindowMayBeRaisedAutoPlayRestsThePointerOnTheGameOnceForTheZoom) {
    for (const bool raises : {true, false}) {
        SCOPED_TRACE(raises ? "a desktop that raises windows" : "one that does not");
        game_.Close();
        if (!raises) {
            desktop_.RefuseRaising();
        }
        scene_ = LoadTableScene("playing");
        game_.Show(EnlargedPage(scene_.page, 200));
        desktop_.SetForeground(kNoWindow);
        desktop_.MovePointer({5, 5});
        desktop_.ClearEvents();
        board_.BeginAutoPlay();
        for (int cycle = 0; cycle < 8; ++cycle) {
            desktop_.AdvanceMs(900);
            Cycle();
        }
        board_.EndAutoPlay();
        std::vector<Event> moves;
        for (const Event& e : desktop_.Events()) {
            if (e.type == Event::Type::Move) {
                moves.push_back(e);
            }
        }
        EXPECT_TRUE(Buttons().empty());
        if (raises) {
            EXPECT_TRUE(moves.empty());
            continue;
        }
        // Once, onto the rail below the anchor as drawn at 200 %, never onto the anchor (a
        // pointer drawn into the screen's pictures would hide it).
        ASSERT_EQ(moves.size(), 1U);
        const auto& origin = scene_.truth["origin"];
        const Point anchor =
            game_.PageToScreen({origin[0].get<int>() * 2, origin[1].get<int>() * 2});
        EXPECT_LE(std::abs(moves[0].point.x - anchor.x), 2);
        EXPECT_NEAR(moves[0].point.y - anchor.y, 3 * 13 * 2, 2);
    }
}

// A reading that could not tell some place, as a reading by similarity says of a resampled
// picture, is no reading: the table it holds is neither counted nor advised, the status waits,
// and a special screen in it is not answered.
TEST_F(BoardTest, AReadingThatIsNotCertainIsNeitherAdvisedNorAnswered) {
    Show("playing");
    ASSERT_TRUE(Cycle());
    ASSERT_FALSE(board_.LastAdvice().moves.empty());
    // The same table read again, but not for sure.
    TableReading uncertain = board_.LastReading();
    uncertain.certain = false;
    board_.Apply(uncertain);
    EXPECT_FALSE(board_.TableRecognised());
    EXPECT_TRUE(board_.LastAdvice().moves.empty());
    std::string status = board_.GetStatusText();
    std::transform(status.begin(), status.end(), status.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(status, " waiting");

    // A Let's Play screen not read for sure is not pressed, even by auto-play; read for sure,
    // it is.
    Show("letsplay");
    perform_ = PerformMoves::Yes;
    for (int i = 0; i < 5 && board_.LastReading().screen != GameScreenKind::LetsPlay; ++i) {
        desktop_.AdvanceMs(1000);
        Cycle();
    }
    TableReading screen = board_.LastReading();
    ASSERT_EQ(screen.screen, GameScreenKind::LetsPlay);
    desktop_.AdvanceMs(5000);
    const std::size_t pressed = Buttons().size();
    screen.certain = false;
    board_.Apply(screen);
    EXPECT_EQ(Buttons().size(), pressed);
    screen.certain = true;
    board_.Apply(screen);
    EXPECT_GT(Buttons().size(), pressed);
}

TEST_F(BoardTest, ReadsEveryTableAsThePageShowedIt) {
    const std::map<int, int> levels = {{10, 1}, {25, 2}, {50, 3}, {100, 4}, {250, 5}};
    for (const std::string name :
         {"betting", "betting-25", "betting-50", "betting-100-hover", "betting-250", "playing",
          "playing-hover", "playing-pair", "playing-pair-poor", "playing-nine-poor", "playing-five",
          "hands-red", "hands-mixed", "hands-black", "insurance", "autodeal", "playing-split"}) {
        SCOPED_TRACE(name);
        Show(name);
        ASSERT_TRUE(Cycle());
        const auto& truth = scene_.truth;
        EXPECT_TRUE(board_.TableRecognised());
        EXPECT_EQ(Names(board_.ShownTable().player),
                  truth["player"].get<std::vector<std::string>>());
        EXPECT_EQ(Names(board_.ShownTable().dealer),
                  truth["dealer"].get<std::vector<std::string>>());
        EXPECT_EQ(Names(board_.ShownTable().aside),
                  truth.value("aside", nlohmann::json::array()).get<std::vector<std::string>>());
        const auto buttons = truth["buttons"].get<std::vector<std::string>>();
        const auto shows = [&](const char* b) {
            return std::find(buttons.begin(), buttons.end(), b) != buttons.end();
        };
        EXPECT_EQ(board_.ShownTable().buttons.hit, shows("hit"));
        EXPECT_EQ(board_.ShownTable().buttons.stand, shows("stand"));
        EXPECT_EQ(board_.ShownTable().buttons.deal, shows("deal"));
        EXPECT_EQ(board_.ShownTable().buttons.doubleDown, shows("double"));
        EXPECT_EQ(board_.ShownTable().buttons.split, shows("split"));
        EXPECT_EQ(board_.ShownTable().chipLevel, levels.at(truth["chip"].get<int>()));
        EXPECT_EQ(board_.LastReading().autoDealOn, truth["autodeal"].get<bool>());
        EXPECT_EQ(board_.GetStatusText(), "Monitoring game");
        EXPECT_TRUE(desktop_.Events().empty());
    }
}

TEST_F(BoardTest, AHandSetAsideIsCountedLoggedAndShown) {
    // 8S 3D in play, 8D 2C 4H 5S set aside after the split, against a 9: the running count is
    // every card's, +4, not the hand in play's +1.
    test::RecordingLog log;
    Show("playing-split");
    board_.SetFindingsRecording(FindingsRecording::On);
    ASSERT_TRUE(Cycle());
    EXPECT_EQ(board_.RunningCount(), 4);
    EXPECT_TRUE(log.Has(LogLevel::Info,
                        "table read: dealer [9C ??] player [8S 3D] aside [8D 2C 4H 5S] count 4"));
    const std::optional<Findings> findings = board_.LastFindings();
    ASSERT_TRUE(findings.has_value());
    EXPECT_NE(FindingsText(*findings).find("set aside: 8D 2C 4H 5S"), std::string::npos)
        << FindingsText(*findings);
}

TEST_F(BoardTest, BettingAdviceAndItsClicks) {
    Show("betting"); // the 10 chip is selected
    Set([](PlaySettings& s) { s.betValueChoice = 3; });
    ASSERT_TRUE(Cycle());
    ASSERT_EQ(board_.LastAdvice().moves.size(), 2u);
    EXPECT_EQ(board_.LastAdvice().moves[0].clickX, 288); // the 50 chip
    EXPECT_EQ(board_.LastAdvice().moves[1].clickX, 348); // Deal
    EXPECT_TRUE(desktop_.Events().empty());

    // Allowed to act: the first move is pressed with the secondary button and the pointer
    // goes back; a two-move advice keeps the random draw.
    desktop_.MovePointer({5, 6});
    desktop_.ClearEvents();
    perform_ = PerformMoves::Yes;
    board_.newRandomDue = false;
    ASSERT_TRUE(Cycle());
    const auto buttons = Buttons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].button, PhysicalButton::Right);
    EXPECT_EQ(buttons[0].press, Press::Down);
    EXPECT_EQ(buttons[0].point, ClickPoint(288, 252));
    EXPECT_EQ(buttons[1].press, Press::Up);
    EXPECT_EQ(desktop_.Events().back().point, (Point{5, 6}));
    EXPECT_FALSE(board_.newRandomDue);
    EXPECT_EQ(board_.PostActionDelay(), 500);

    // The chip already selected: Deal alone, whose click makes the next random bet due.
    Show("betting-50");
    desktop_.ClearEvents();
    ASSERT_TRUE(Cycle());
    ASSERT_EQ(board_.LastAdvice().moves.size(), 1u);
    EXPECT_EQ(Buttons().at(0).point, ClickPoint(348, 346));
    EXPECT_TRUE(board_.newRandomDue);

    // Bet Value "Current" never bets; with swapped buttons the secondary is the left one. (The
    // same Deal again, so a while later: a press is not repeated before its answer could show.)
    Set([](PlaySettings& s) { s.betValueChoice = 0; });
    desktop_.SetSwapped(true);
    desktop_.ClearEvents();
    desktop_.AdvanceMs(2000);
    ASSERT_TRUE(Cycle());
    ASSERT_EQ(board_.LastAdvice().moves.size(), 1u);
    EXPECT_EQ(Buttons().at(0).button, PhysicalButton::Left);
}

TEST_F(BoardTest, CountingBetsByTheCount) {
    Show("betting");
    Set([](PlaySettings& s) { s.strategy.cardCount = true; });
    Set([](PlaySettings& s) { s.betValueChoice = 1; });
    board_.count.committedCount = 7;
    ASSERT_TRUE(Cycle());
    EXPECT_EQ(board_.LastAdvice().chosenBetLevel, 2);
    board_.count.committedCount = 1 - board_.count.pendingCount;
    ASSERT_TRUE(Cycle());
    EXPECT_EQ(board_.LastAdvice().chosenBetLevel, 0);
}

// The user presses (on this program's Stop, say) while a reading is under way: what the reading
// advises is not pressed, on a screen of the game or at the table.
TEST_F(BoardTest, APressTheUserBeginsDuringTheReadingIsNotPressedUnder) {
    // At the table the cycle looks at the button once more just before it presses, and ends.
    for (const auto& [scene, said] :
         {std::pair{"letsplay", true}, std::pair{"score", true}, std::pair{"playing", false}}) {
        SCOPED_TRACE(scene);
        Show(scene);
        perform_ = PerformMoves::Yes;
        desktop_.HoldButton(PhysicalButton::Left, false);
        desktop_.AdvanceMs(3000);
        test::RecordingLog log;
        desktop_.ClearEvents();
        desktop_.HoldButtonAfterCapture(PhysicalButton::Left, {510, 380});
        Cycle();
        EXPECT_TRUE(Buttons().empty());
        EXPECT_EQ(log.Has(LogLevel::Info, "held back: the user holds the mouse button"), said);
    }
}

TEST_F(BoardTest, PlaysTheDecisionAndHoldsWhileTheUserHoldsTheButton) {
    Show("playing");
    ASSERT_TRUE(Cycle());
    ASSERT_EQ(board_.LastAdvice().moves.size(), 1u);
    const Play play = Decide(board_.ShownTable().player, board_.ShownTable().dealer,
                             board_.RunningCount(), board_.Options());
    const std::map<Play, int> clickX = {
        {Play::Hit, 238}, {Play::Stand, 348}, {Play::DoubleDown, 134}, {Play::Split, 448}};
    EXPECT_EQ(board_.LastAdvice().moves[0].clickX, clickX.at(play));

    perform_ = PerformMoves::Yes;
    desktop_.HoldButton(PhysicalButton::Left, true);
    const std::uint64_t before = board_.LastActionTick();
    desktop_.AdvanceMs(50);
    EXPECT_FALSE(Cycle());
    EXPECT_TRUE(Buttons().empty());
    EXPECT_EQ(board_.LastActionTick(), before);
    // The browser has not been in front yet, so its zoom chord is still pending, which the
    // waiting status shows by its lower case.
    EXPECT_TRUE(board_.Screen().chordPending);
    EXPECT_EQ(board_.GetStatusText(), " waiting");
}

TEST_F(BoardTest, SpecialScreensAreShownOrAnswered) {
    struct Case {
        std::string scene;
        int picture;
        Point click;
    };
    for (const Case& c : {Case{"letsplay", 5207, {291, 325}}, Case{"ok", 5176, {298, 296}},
                          Case{"sidebet", 5094, {157, 182}}}) {
        SCOPED_TRACE(c.scene);
        Show(c.scene);
        perform_ = PerformMoves::No;
        desktop_.ClearEvents();
        EXPECT_FALSE(Cycle());
        EXPECT_TRUE(board_.ShowsSpecialScreen());
        EXPECT_EQ(board_.GetStatusText(), "Monitoring game");
        EXPECT_TRUE(desktop_.Events().empty());

        perform_ = PerformMoves::Yes;
        EXPECT_FALSE(Cycle());
        const auto buttons = Buttons();
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0].button, PhysicalButton::Left);
        EXPECT_EQ(buttons[0].point, ClickPoint(c.click.x, c.click.y));
        EXPECT_FALSE(board_.ShowsSpecialScreen());
        EXPECT_EQ(board_.PostActionDelay(), 500);
    }
}

TEST_F(BoardTest, ThePressJustMadeIsNotRepeatedBeforeItsAnswerCouldShow) {
    // The picture still shows the screen a press was made on, as a streamed screen does until
    // the browser's answer reaches it: the same press is held back for a while, then made
    // again. A desktop that takes every pointer event for itself keeps the screen as it was
    // however often its button is pressed, which is said after a few presses.
    Show("letsplay");
    perform_ = PerformMoves::Yes;
    test::RecordingLog log;
    const auto pressedOnce = [&] {
        const bool pressed = Buttons().size() == 2;
        desktop_.ClearEvents();
        return pressed;
    };
    desktop_.ClearEvents();
    EXPECT_FALSE(Cycle());
    EXPECT_TRUE(pressedOnce());
    desktop_.AdvanceMs(700);
    EXPECT_FALSE(Cycle());
    EXPECT_FALSE(pressedOnce()) << "pressed again on a picture that may not show the press yet";
    EXPECT_TRUE(log.Has(LogLevel::Info, "press of letsplay held back"));
    for (int press = 2; press <= 4; ++press) {
        desktop_.AdvanceMs(2000);
        EXPECT_FALSE(Cycle());
        EXPECT_TRUE(pressedOnce()) << press;
    }
    EXPECT_FALSE(log.Has(LogLevel::Warning, "the game has not answered"));
    EXPECT_EQ(board_.GetStatusText(), "Monitoring game");
    desktop_.AdvanceMs(2000);
    EXPECT_FALSE(Cycle());
    EXPECT_TRUE(pressedOnce());
    EXPECT_TRUE(log.Has(LogLevel::Warning, "the game has not answered 5 presses of letsplay at ("));
    EXPECT_EQ(board_.GetStatusText(), "Presses do not reach the game");

    // Answered at last: the next screen is pressed at once, and the status is the game's again.
    Show("ok");
    EXPECT_FALSE(Cycle());
    EXPECT_TRUE(pressedOnce());
    EXPECT_EQ(board_.GetStatusText(), "Monitoring game");
}

TEST_F(BoardTest, NothingIsPressedWhileTheDesktopLaysItsOwnLayerOverTheWindows) {
    // An overview opened over every window while the picture still shows the game (a streamed
    // screen follows a little late): the press would land on the overview, and waits for it to
    // go.
    Show("playing");
    perform_ = PerformMoves::Yes;
    test::RecordingLog log;
    desktop_.LayOverWindows("the overview");
    desktop_.ClearEvents();
    EXPECT_TRUE(Cycle());
    EXPECT_TRUE(Buttons().empty());
    EXPECT_TRUE(log.Has(LogLevel::Info, "held back: the overview lies over the windows"));
    // Upper or lower case, as the zoom's wait has it.
    EXPECT_NE(board_.GetStatusText().find("aiting"), std::string::npos) << board_.GetStatusText();
    desktop_.AdvanceMs(3000);
    EXPECT_TRUE(Cycle());
    EXPECT_TRUE(Buttons().empty());
    desktop_.LayOverWindows("");
    EXPECT_TRUE(Cycle());
    EXPECT_EQ(Buttons().size(), 2u);
    EXPECT_EQ(board_.GetStatusText(), "Monitoring game");
}

TEST_F(BoardTest, InsuranceIsTakenAtCountThreeOnly) {
    Show("insurance");
    perform_ = PerformMoves::Yes;
    board_.count.committedCount = 2;
    // Not wanted: the offer is left alone and the table is played on.
    ASSERT_TRUE(Cycle());
    EXPECT_TRUE(board_.TableRecognised());
    const int pending = board_.count.pendingCount;
    board_.count.committedCount = 3 - pending;
    desktop_.ClearEvents();
    EXPECT_FALSE(Cycle());
    ASSERT_EQ(Buttons().size(), 2u);
    EXPECT_EQ(Buttons()[0].point, ClickPoint(368, 138));
}

TEST_F(BoardTest, RandomSideBetIsKeptWhileAdvising) {
    Show("sidebet");
    Set([](PlaySettings& s) { s.sideBetChoice = 4; });
    for (int i = 0; i < 5; ++i) {
        Cycle();
    }
    const int drawn = board_.randomSideBet;
    EXPECT_FALSE(board_.newRandomDue);
    for (int i = 0; i < 5; ++i) {
        Cycle();
        EXPECT_EQ(board_.randomSideBet, drawn);
    }
    perform_ = PerformMoves::Yes;
    Cycle();
    EXPECT_TRUE(board_.newRandomDue);
}

TEST_F(BoardTest, ScoresAreCountedOnceAndTheNextGameStarted) {
    Show("score");
    const int score = scene_.truth["score"].get<int>();
    perform_ = PerformMoves::Yes;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Cycle());
    }
    EXPECT_EQ(board_.GetStatistics().gamesCounted, 1);
    EXPECT_EQ(board_.GetStatistics().tokensTotal, score);
    EXPECT_EQ(board_.GetStatistics().bestScore, score);
    // The panel's button was clicked each time, and the count restarted.
    EXPECT_EQ(Buttons().back().point, ClickPoint(298, 339));
    EXPECT_FALSE(board_.GameEnded());
    EXPECT_EQ(board_.PostActionDelay(), 1500);

    // The lower panel has its button higher up.
    Show("score-low");
    desktop_.ClearEvents();
    board_.scoreCounted = false;
    EXPECT_FALSE(Cycle());
    EXPECT_EQ(board_.GetStatistics().gamesCounted, 2);
    EXPECT_EQ(board_.GetStatistics().tokensTotal,
              score + LoadTableScene("score-low").truth["score"].get<int>());
    EXPECT_EQ(Buttons().back().point, ClickPoint(298, 329));
}

TEST_F(BoardTest, ZeroScoreIsReadAgainAtEveryReading) {
    Show("score-zero");
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Cycle());
        EXPECT_FALSE(board_.scoreCounted);
    }
    EXPECT_EQ(board_.GetStatistics().gamesCounted, 0);
    EXPECT_EQ(board_.GetStatistics().tokensTotal, 0);
    // Once the panel shows its real score, that is counted, once.
    Show("score");
    EXPECT_FALSE(Cycle());
    EXPECT_FALSE(Cycle());
    EXPECT_EQ(board_.GetStatistics().gamesCounted, 1);
    EXPECT_EQ(board_.GetStatistics().tokensTotal, scene_.truth["score"].get<int>());
}

TEST_F(BoardTest, AlwaysPlayAgainOffLeavesTheGameEnded) {
    Show("score");
    perform_ = PerformMoves::Yes;
    Set([](PlaySettings& s) { s.alwaysPlayAgain = false; });
    EXPECT_FALSE(Cycle());
    EXPECT_TRUE(board_.GameEnded());
    EXPECT_EQ(board_.GetStatusText(), "Monitoring game");
    EXPECT_TRUE(Buttons().empty());
}

TEST_F(BoardTest, EndPanelTokensAreCountedAndItsButtonPressedWhileAutoPlaying) {
    Show("endpanel");
    perform_ = PerformMoves::Yes;
    board_.BeginAutoPlay();
    EXPECT_FALSE(Cycle());
    EXPECT_EQ(board_.GetStatistics().gamesCounted, 1);
    EXPECT_EQ(board_.GetStatistics().tokensTotal, scene_.truth["tokens"].get<int>());
    ASSERT_EQ(Buttons().size(), 2u);
}

TEST_F(BoardTest, LostWindowGivesGameNotFoundAndNoClick) {
    Show("playing");
    ASSERT_TRUE(Cycle());
    game_.Close();
    perform_ = PerformMoves::Yes;
    desktop_.ClearEvents();
    EXPECT_FALSE(Cycle());
    EXPECT_EQ(board_.GetStatusText(), "Game Not Found");
    EXPECT_TRUE(desktop_.Events().empty());
}

TEST_F(BoardTest, FaceDownCardWinsOverRanksThreeToAce) {
    // Make the red five's reference the face-down card: both now match at the hole card,
    // and the face-down card, tested right after the two, wins.
    resources_.overrides[218] = *resources_.embedded.LoadBitmap(5509);
    CKessalyBoard board(BoardPlatform{desktop_, desktop_, desktop_, desktop_, resources_});
    Show("playing");
    ASSERT_TRUE(board.RunCycle(ReadFirst::Yes, PerformMoves::No));
    EXPECT_EQ(Names(board.ShownTable().dealer),
              scene_.truth["dealer"].get<std::vector<std::string>>());
    // As the two's reference it would win instead.
    resources_.overrides.clear();
    resources_.overrides[215] = *resources_.embedded.LoadBitmap(5509);
    CKessalyBoard twos(BoardPlatform{desktop_, desktop_, desktop_, desktop_, resources_});
    ASSERT_TRUE(twos.RunCycle(ReadFirst::Yes, PerformMoves::No));
    ASSERT_EQ(twos.ShownTable().dealer.GetCount(), 2);
    EXPECT_EQ(twos.ShownTable().dealer.GetAt(1).rank, 2);
}

TEST_F(BoardTest, CardsTwentyColumnsApartAtMost) {
    // The player's first card at 200 and a rank glyph at 219 (the second card cleared): the
    // scan resumes at 220 and never sees the glyph.
    Show("playing");
    const auto& origin = scene_.truth["origin"];
    const Point image{origin[0].get<int>() - 22, origin[1].get<int>() - 66};
    for (int y = image.y + 118; y < image.y + 190; ++y) {
        for (int x = image.x + 216; x < image.x + 280; ++x) {
            scene_.page.SetPixel(x, y, MakeColorRef(248, 246, 240));
        }
    }
    const Bitmap king = *resources_.embedded.LoadBitmap(214);
    for (int y = 0; y < king.Height(); ++y) {
        for (int x = 0; x < king.Width(); ++x) {
            scene_.page.SetPixel(image.x + 219 + x, image.y + 122 + y, king.GetPixel(x, y));
        }
    }
    game_.Show(scene_.page);
    window_ = game_.Handle();
    ASSERT_TRUE(Cycle());
    ASSERT_EQ(board_.ShownTable().player.GetCount(), 1);
    EXPECT_EQ(CardName(board_.ShownTable().player.GetAt(0)),
              scene_.truth["player"][0].get<std::string>());
}

TEST_F(BoardTest, AdviceComparison) {
    Show("playing");
    ASSERT_TRUE(Cycle());
    board_.RememberAdvice();
    EXPECT_TRUE(board_.IsAdviceUnchanged());
    Show("betting");
    Set([](PlaySettings& s) { s.betValueChoice = 3; });
    ASSERT_TRUE(Cycle());
    EXPECT_FALSE(board_.IsAdviceUnchanged());
    board_.ClearAdvice();
    EXPECT_TRUE(board_.LastAdvice().moves.empty());
}

TEST_F(BoardTest, OneSplitARoundThenThePairPlaysByItsTotals) {
    // 8-8 against a 10: split. When the game shows a pair again in the same round (a second
    // split is not allowed, and its button is gone), the hand is a hard 16: hit.
    perform_ = PerformMoves::Yes;
    Show("playing-pair");
    ASSERT_TRUE(Cycle());
    ASSERT_EQ(Buttons().size(), 2u);
    EXPECT_EQ(Buttons().at(0).point, ClickPoint(448, 288)) << "split";
    desktop_.ClearEvents();
    board_.lastActionTick_ = 0;
    ASSERT_TRUE(Cycle());
    ASSERT_EQ(Buttons().size(), 2u);
    EXPECT_EQ(Buttons().at(0).point, ClickPoint(238, 346)) << "hit, not a second split";

    // A new round may split again.
    Show("betting");
    ASSERT_TRUE(Cycle());
    EXPECT_FALSE(board_.round_.splitMade);
    Show("playing-pair");
    desktop_.ClearEvents();
    ASSERT_TRUE(Cycle());
    ASSERT_FALSE(Buttons().empty());
    EXPECT_EQ(Buttons().at(0).point, ClickPoint(448, 288));
}

TEST_F(BoardTest, APictureOfTheTableShiftedIsNotRead) {
    // The window moved between finding the game and the capture: the picture shows the table
    // a few pixels off, and would read as other cards (or none) if read at all.
    Show("playing");
    ASSERT_TRUE(Cycle());
    ASSERT_TRUE(board_.TableRecognised());
    const Bitmap taken = board_.CapturedPicture();
    for (const Point shift : {Point{3, 0}, Point{0, -4}, Point{-6, 5}}) {
        SCOPED_TRACE(std::to_string(shift.x) + "," + std::to_string(shift.y));
        Bitmap moved(taken.Width(), taken.Height(), 0x3A7016);
        for (int y = 0; y < taken.Height(); ++y) {
            for (int x = 0; x < taken.Width(); ++x) {
                const int fromX = x - shift.x;
                const int fromY = y - shift.y;
                if (fromX >= 0 && fromY >= 0 && fromX < taken.Width() && fromY < taken.Height()) {
                    moved.SetPixel(x, y, taken.GetPixel(fromX, fromY));
                }
            }
        }
        board_.tableRecognised_ = true;
        const int before = board_.count.RunningCount();
        board_.RecognisePicture(moved);
        EXPECT_FALSE(board_.TableRecognised());
        EXPECT_EQ(board_.count.RunningCount(), before);
    }
    // The picture as taken reads.
    board_.RecognisePicture(taken);
    EXPECT_TRUE(board_.TableRecognised());
}

TEST_F(BoardTest, ACoveredTableIsNeitherPlayedNorCountedAndTheLogSaysWhy) {
    // A notification banner (or the desktop's overview) over the dealer's row while the table
    // offers a play: played against no dealer card, the play would be a guess.
    Show("playing");
    const Bitmap page = scene_.page;
    Bitmap covered = page;
    const auto& origin = scene_.truth["origin"];
    const int left = origin[0].get<int>() - 30;
    const int top = origin[1].get<int>() - 72;
    for (int y = top; y < top + 90; ++y) {
        for (int x = left + 150; x < left + 440; ++x) {
            covered.SetPixel(x, y, 0x303030);
        }
    }
    game_.Show(covered);
    perform_ = PerformMoves::Yes;
    board_.BeginAutoPlay();
    const int before = board_.count.RunningCount();
    EXPECT_FALSE(Cycle());
    EXPECT_TRUE(board_.LastAdvice().moves.empty());
    EXPECT_TRUE(Buttons().empty()) << "a press on a table whose dealer card is covered";
    EXPECT_EQ(board_.count.RunningCount(), before);
    EXPECT_EQ(ToLowerAscii(board_.GetStatusText()), ToLowerAscii(LoadString(StringId::kWaiting)));

    // Covered but for the game's anchor on its rail (a window over the table): nothing is
    // read or pressed, and the log says why once it lasts.
    test::RecordingLog log;
    Bitmap railOnly = page;
    for (int y = top; y < top + 390; ++y) {
        for (int x = left + 44; x < left + 520; ++x) {
            railOnly.SetPixel(x, y, 0xEFEFEF);
        }
    }
    game_.Show(railOnly);
    for (int i = 0; i < 3; ++i) {
        desktop_.AdvanceMs(1000);
        EXPECT_FALSE(Cycle());
    }
    EXPECT_TRUE(Buttons().empty());
    EXPECT_TRUE(log.Has(LogLevel::Info, "the game's anchor is seen, but nothing of its table"));

    // Once it goes, the table is read and played.
    game_.Show(page);
    desktop_.AdvanceMs(1000);
    EXPECT_TRUE(Cycle());
    EXPECT_EQ(board_.LastAdvice().moves.size(), 1u);
    EXPECT_EQ(Buttons().size(), 2u) << "the play is pressed and released once";
}

TEST_F(BoardTest, APlayWhoseButtonIsNotOfferedIsMadeByTheTotals) {
    // With too few tokens for a second bet the game offers neither Double nor Split.
    const struct {
        const char* scene;
        Point click; // in the game's coordinates
        const char* play;
    } cases[] = {
        {"playing-pair-poor", {348, 346}, "8-8 against 6, no split: a hard 16 stands"},
        {"playing-nine-poor", {238, 346}, "9 against 6, no double: hit"},
        {"playing-pair", {448, 288}, "8-8 against 10, with the tokens for it: split"},
    };
    perform_ = PerformMoves::Yes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.play);
        Show(c.scene);
        desktop_.ClearEvents();
        board_.lastActionTick_ = 0;
        ASSERT_TRUE(Cycle());
        ASSERT_EQ(Buttons().size(), 2u);
        EXPECT_EQ(Buttons().at(0).point, ClickPoint(c.click.x, c.click.y));
    }
}

} // namespace
} // namespace tabrovo
