#pragma once

#include "board/Advice.h"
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

    // Reads a picture of the game area (as captured) and takes the reading.
    void RecognisePicture(const Bitmap& picture);
    // Everything a reading does after the capture: the game area last captured read again,
    // and the reading taken.
    void RecogniseCapture();
    // Takes a reading: answers the game's screens, or takes the table and counts it.
    void Apply(const TableReading& reading);
    // Any thread: the last picture read, as the reader read it (with its notes while findings
    // are recorded); an empty reading before the first.
    TableReading LastReading() const;
    // Any thread: the table the view shows (the last reading taken as the table) and the
    // advice for it.
    TableReading ShownTable() const;
    Advice LastAdvice() const;
    // Any thread: the last picture of the game area captured.
    Bitmap CapturedPicture() const;
    int RunningCount() const;
    StrategyOptions Options() const { return Settings().strategy; }

protected:
    bool Cycle(ReadFirst readFirst) override;
    // What the view shows: a table and its advice (tests draw views with it).
    void ShowTable(const TableReading& table, const Advice& advice);

    // The reading thread's; under the lock where the view reads it.
    CardCount count;
    // A new random bet or side bet is drawn at the next deal that needs one; pressed advice
    // makes one due.
    bool newRandomDue = true;
    int randomSideBet = 0;
    RoundState round_;

private:
    // Logs the table, the count and the advice when they differ from the last logged.
    void LogReading();
    // Hands the reading to the journal, when there is one.
    void ReportReading();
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
    // A reading that is not acted on: the status waits and the advice goes; `why` is logged
    // once until `logged` is cleared, and the findings say `findingsScreen`.
    void NotRead(bool& logged, std::string_view why, std::string_view findingsScreen);
    void CountReading();
    void NoteAdvice();

    KessalyReader reader_;
    // Under the lock: the last reading, the table shown and its advice, the advice before.
    TableReading lastReading_;
    TableReading table_;
    Advice advice_;
    Advice savedAdvice_;
    // The game area of the last reading.
    CExtBitmap image_;
    // Where the captured area's pixels lie in the picture captured, while the desktop resamples
    // the game (its capture is the area as drawn); nothing while it is read 1:1.
    std::optional<Placement> capturePlacement_;
    // The view's pictures, by resource id.
    std::map<int, Bitmap> pictures_;
    // The last reading logged, so that each table is logged once.
    std::string loggedReading_;
    // The reading answered the insurance offer for the user and read the table under it.
    bool offerRead_ = false;
    // Whether the log has said that the dealer's card is hidden, until it shows again.
    bool dealerUnseenLogged_ = false;
    // Whether the log said that a reading could not tell some place, since the last that could.
    bool uncertainLogged_ = false;
    // Readings in a row that saw the game's anchor and nothing of its table.
    int coveredReadings_ = 0;
    static constexpr int kCoveredReadingsSaid = 3;
};

} // namespace tabrovo
