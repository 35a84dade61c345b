// The board's worker playing the practice table in Chromium on a private X server, judged by
// the page's truth log.

#include "E2eDesktop.h"
#include "E2eJudge.h"
#include "ProgramBitmaps.h"
#include "autoplay/AutoPlayer.h"
#include "board/KessalyBoard.h"
#include "platform/SystemClock.h"
#include "platform/png/EmbeddedBitmapResources.h"

#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace tabrovo::e2e {
namespace {

int Presses(const Session& session) {
    return static_cast<int>(session.server_.Events("press").size());
}

// One browser window on the practice table and a board that auto-play plays at the shortest
// period once started.
class PlayingTable {
public:
    explicit PlayingTable(const std::string& query) {
        if (!session.x_.IsReady() || !session.desktop_) {
            return;
        }
        browser = std::make_unique<Browser>(session, query, Point{20, 20});
        X11Desktop& desktop = *session.desktop_;
        board = std::make_unique<CKessalyBoard>(
            BoardPlatform{desktop, desktop, desktop, clock, resources});
        player = std::make_unique<AutoPlayer>(*board);
    }
    ~PlayingTable() { player.reset(); }
    void Start() { player->Start(200); }
    void Stop() { player->Stop(CounterReset::Yes); }
    void Set(const std::function<void(PlaySettings&)>& change) {
        PlaySettings settings = board->Settings();
        change(settings);
        board->SetSettings(settings);
    }
    bool Ready() const { return board && browser && browser->window != kNoWindow; }
    bool PressedAtLeast(const std::string& control, int times, std::chrono::seconds timeout) {
        return WaitFor(
            [&] {
                int count = 0;
                for (const auto& press : session.server_.Events("press")) {
                    count += press["control"] == control ? 1 : 0;
                }
                return count >= times;
            },
            timeout, 500ms);
    }

    Session session;
    SystemClock clock;
    EmbeddedBitmapResources resources{ProgramBitmaps()};
    std::unique_ptr<Browser> browser;
    std::unique_ptr<CKessalyBoard> board;
    std::unique_ptr<AutoPlayer> player;
};

TEST(BoardE2e, WorkerPlaysWholeGamesAsTheStrategySays) {
    PlayingTable playing("seed=21&rounds=3&speed=0");
    ASSERT_TRUE(playing.Ready()) << playing.session.x_.Error();
    Session& session = playing.session;
    X11Desktop& desktop = *session.desktop_;
    CKessalyBoard& board = *playing.board;
    playing.Set([](PlaySettings& settings) { settings.alwaysPlayAgain = true; });
    playing.Start();

    // Halfway through, the user holds the primary button for a second somewhere else:
    // nothing is pressed meanwhile.
    ASSERT_TRUE(WaitFor([&] { return session.server_.Events("game").size() >= 1; }, 180s, 200ms));
    desktop.MovePointer({1200, 760});
    desktop.Button(PhysicalButton::Left, Press::Down);
    std::this_thread::sleep_for(200ms);
    const std::size_t pressesBefore = session.server_.Events("press").size();
    std::this_thread::sleep_for(1000ms);
    const std::size_t pressesAfter = session.server_.Events("press").size();
    desktop.Button(PhysicalButton::Left, Press::Up);
    EXPECT_EQ(pressesAfter, pressesBefore);

    // Three whole games: each ends with the site's panel pressed to start the next.
    const bool played = playing.PressedAtLeast("endpanel-continue", 3, 300s);
    playing.Stop();
    ASSERT_TRUE(played);

    // Every press hit a control, and every play is the strategy's for the table shown.
    const PlayJudgement judgement = JudgePlays(session.server_.Events());
    EXPECT_EQ(judgement.pressesOutside, 0);
    EXPECT_TRUE(judgement.wrong.empty()) << judgement.wrong.front();
    EXPECT_GT(judgement.plays, 5);

    // The board's statistics are the page's scores.
    int games = 0;
    int tokens = 0;
    int best = 0;
    for (const auto& game : session.server_.Events("game")) {
        const int score = game["score"].get<int>();
        if (score != 0) {
            ++games;
            tokens += score;
        }
        best = std::max(best, score);
    }
    const Board::Statistics statistics = board.GetStatistics();
    EXPECT_GE(statistics.gamesCounted, 3);
    EXPECT_EQ(statistics.gamesCounted, games);
    EXPECT_EQ(statistics.tokensTotal, tokens);
    EXPECT_EQ(statistics.bestScore, best);
}

} // namespace
} // namespace tabrovo::e2e

namespace tabrovo::e2e {
namespace {

TEST(BoardE2e, CountingTurnsAutoDealOffAndBetsByTheCount) {
    // A whole game of 40 rounds: the count reaches the insurance level, and insurance is
    // taken on rounds that end at once.
    PlayingTable playing("seed=33&rounds=40&speed=0&autodeal=1");
    ASSERT_TRUE(playing.Ready()) << playing.session.x_.Error();
    Session& session = playing.session;
    playing.Set([](PlaySettings& settings) { settings.strategy.cardCount = true; });
    playing.Start();
    const bool played = playing.PressedAtLeast("endpanel-continue", 1, 300s);
    playing.Stop();
    ASSERT_TRUE(played);

    // The count as the board keeps it, replayed over the tables the page showed: every deal
    // goes with the chip the count bets, and Auto Deal is switched off before the first.
    const BetJudgement bets = JudgeCountedBets(session.server_.Events());
    EXPECT_TRUE(bets.autoDealOffFirst);
    EXPECT_TRUE(bets.wrong.empty()) << bets.wrong.front();
    EXPECT_GE(bets.deals, 40);
    EXPECT_TRUE(playing.PressedAtLeast("insurance", 1, 0s))
        << "no insurance taken: the game no longer tries that path";
}

TEST(BoardE2e, FollowsAMovedWindowAndStopsForMinimisedOrClosedOnes) {
    PlayingTable playing("seed=44&rounds=50&speed=0");
    ASSERT_TRUE(playing.Ready()) << playing.session.x_.Error();
    Session& session = playing.session;
    X11Desktop& desktop = *session.desktop_;
    CKessalyBoard& board = *playing.board;
    const std::string window = std::to_string(playing.browser->window);
    const std::vector<std::string> display = {"DISPLAY=" + session.x_.DisplayName()};
    playing.Start();
    ASSERT_TRUE(WaitFor([&] { return Presses(session) >= 6; }, 60s, 200ms));

    // Moved mid-game: followed, and play goes on.
    RunCommand({"xdotool", "windowmove", window, "300", "200"}, display);
    const int beforeMove = Presses(session);
    EXPECT_TRUE(WaitFor([&] { return Presses(session) >= beforeMove + 4; }, 60s, 200ms));

    // Minimised: nothing is read or pressed.
    RunCommand({"xdotool", "windowminimize", window}, display);
    ASSERT_TRUE(WaitFor([&] { return desktop.IsMinimised(playing.browser->window); }, 10s));
    std::this_thread::sleep_for(1500ms);
    const int whileMinimised = Presses(session);
    std::this_thread::sleep_for(2000ms);
    EXPECT_EQ(Presses(session), whileMinimised);

    // Closed: the game is not found, and nothing is pressed any more.
    playing.browser.reset();
    EXPECT_TRUE(WaitFor([&] { return board.GetStatusText() == "Game Not Found"; }, 10s));
    const int afterClose = Presses(session);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Presses(session), afterClose);
    playing.Stop();
    for (const auto& press : session.server_.Events("press")) {
        EXPECT_FALSE(press["control"].is_null()) << press.dump();
    }
}

} // namespace
} // namespace tabrovo::e2e
