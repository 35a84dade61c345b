#pragma once

#include "board/Board.h"
#include "reader/KessalyReader.h"
#include "strategy/CardCount.h"
#include "strategy/CardSet.h"
#include "strategy/Move.h"
#include "strategy/Strategy.h"

#include <map>
#include <string_view>

namespace tabrovo {

// The board of Kessaly: its reference bitmaps, the reading of its table, the card count,
// the decision and the moves.
class CKessalyBoard : public Board {
public:
    explicit CKessalyBoard(const BoardPlatform& platform);
    ~CKessalyBoard() override;

    std::string GameTitleSuffix() const override { return " in Kessaly"; }
    void Reset() override;
    bool Recognise(const Rect& captureRect) override;
    void ClearAdvice() override;
    void ResetCounters() override;
    void RememberAdvice() override;
    bool IsAdviceUnchanged() override;
    void GetCaptureRect(Rect& out) override;
    void PaintTable(Canvas& canvas) override;
    // Nothing is drawn over a special screen's picture in this game.
    void PaintOverlay(Canvas&) override {}
    // One card of the view, its top-left corner at (x, y).
    void DrawCard(Canvas& canvas, int x, int y, const Card& card) const;

    // Everything a reading does after the capture: `image` read, and the reading taken.
    void RecogniseCapture();
    // Takes a reading: answers the game's screens, or takes the table and counts it.
    void Apply(const TableReading& reading);
    // Any thread: the last picture read, as the reader read it (with its notes while findings
    // are recorded); an empty reading before the first.
    TableReading LastReading() const;
    int RunningCount() const { return count.RunningCount(); }
    // The game's name for the control a move clicks, as the log gives it; under the lock.
    std::string_view ControlName(const Move& move) const;
    // Logs the table, the count and the advice when they differ from the last logged.
    void LogReading();
    // Hands the reading to the journal, when there is one.
    void ReportReading();
    StrategyOptions Options() const { return Settings().strategy; }

    CardSet player;
    CardSet dealer;
    // The hand set aside after a split, which the table shows right of the player's strip
    // (its cards closer together); empty when there is none.
    CardSet aside;
    CardCount count;
    bool dealVisible = false;
    bool hitVisible = false;
    bool standVisible = false;
    // The game offers Double and Split only while the tokens cover a second bet.
    bool doubleVisible = false;
    bool splitVisible = false;
    // The insurance offer covers part of the table.
    bool insuranceVisible = false;
    bool actionAvailable = false;
    bool autoDealOn = true;
    int shownBetLevel = 0;
    int chosenBetLevel = -1;
    bool newRandomDue = true;
    // A split was clicked in the round being played. The game allows one split a round, so
    // a pair that comes again is played by its totals: its Split button is gone, and a
    // split advised again would click nothing, round after round.
    bool splitMade = false;
    int randomBet = 0;
    int randomSideBet = 0;
    MoveList moves;
    MoveList savedMoves;
    // The game area of the last reading.
    CExtBitmap image;

protected:
    bool Cycle(ReadFirst readFirst) override;

private:
    enum class ScoreSource { Panel, LowerPanel, EndPanel };

    void ShowSpecial(int pictureId);
    // The screens of the game that are answered (or the table recognised), in their order;
    // true when the reading was a screen that is not the table.
    bool AnswerScreen(const TableReading& reading);
    // Shows the special screen's picture and clicks its answer.
    bool AnswerSpecial(int pictureId, std::string_view screenName, Point click,
                       std::string_view control);
    bool ScoreSteps(ScoreSource source, int score);
    bool SideBetSteps();
    // A picture of nothing known: says, once it lasts, when the anchor shows but no table.
    void NoteCoveredTable(const TableReading& reading);
    // The hands, the buttons and the insurance offer of a table as read.
    void TakeTable(const TableReading& reading);
    void CountReading();
    void NoteAdvice();

    KessalyReader reader_;
    // Under the lock.
    TableReading lastReading_;
    // The view's pictures, by resource id.
    std::map<int, Bitmap> pictures_;
    // The last reading logged, so that each table is logged once.
    std::string loggedReading_;
    // The reading answered the insurance offer for the user and read the table under it.
    bool offerRead_ = false;
    // Whether the log has said that the dealer's card is hidden, until it shows again.
    bool dealerUnseenLogged_ = false;
    // Readings in a row that saw the game's anchor and nothing of its table.
    int coveredReadings_ = 0;
    static constexpr int kCoveredReadingsSaid = 3;
};

} // namespace tabrovo
