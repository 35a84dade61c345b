#include "board/KessalyBoard.h"

#include "base/Log.h"
#include "board/StringTable.h"
#include "journal/PlayJournal.h"

#include <algorithm>
#include <cmath>

namespace tabrovo {
namespace {

// Pictures of the button or emblem a special screen needs.
constexpr int kAutoDealPicture = 5553;
constexpr int kInsurancePicture = 5550;
constexpr int kLetsPlayPicture = 5207;
constexpr int kOkPicture = 5176;
constexpr int kPairSquarePicture = 5094;
constexpr int kRoyalMatchPicture = 5123;
constexpr int kSuperSevensPicture = 5093;
constexpr int kNoThanksPicture = 5103;

// The view's pictures.
constexpr int kDealPicture = 5203;
constexpr int kHitPicture = 5121;
constexpr int kStandPicture = 130;
constexpr int kDoublePicture = 5150;
constexpr int kSplitPicture = 3567;
constexpr int kChipPictures = 5543;
constexpr int kClubSymbol = 565;
constexpr int kDiamondSymbol = 566;
constexpr int kHeartSymbol = 567;
constexpr int kSpadeSymbol = 568;
constexpr int kBlackRankStrip = 575;
constexpr int kRedRankStrip = 576;
constexpr ColorRef kCountColour = 0x00E2D8;
constexpr ColorRef kCardBack = 0xA9516E;
constexpr int kGlyphWidth = 11;
constexpr int kGlyphHeight = 13;

constexpr int kCaptureWidth = KessalyReader::kCaptureWidth;
constexpr int kCaptureHeight = KessalyReader::kCaptureHeight;

} // namespace

CKessalyBoard::CKessalyBoard(const BoardPlatform& platform)
    : Board(platform), reader_(platform.resources) {
    for (const int id :
         {kDealPicture, kHitPicture, kStandPicture, kDoublePicture, kSplitPicture, kBlackRankStrip,
          kRedRankStrip, kClubSymbol, kDiamondSymbol, kHeartSymbol, kSpadeSymbol, kChipPictures,
          kChipPictures + 1, kChipPictures + 2, kChipPictures + 3, kChipPictures + 4}) {
        pictures_[id] = platform.resources.LoadBitmap(id).value_or(Bitmap{});
    }
    count.ResetCount();
}

CKessalyBoard::~CKessalyBoard() = default;

void CKessalyBoard::Reset() {
    count.ResetCount();
    round_.splitMade = false;
}

void CKessalyBoard::ResetCounters() {
    postActionDelay = 0;
}

void CKessalyBoard::ClearAdvice() {
    const std::lock_guard guard(lock);
    advice_ = {};
}

void CKessalyBoard::RememberAdvice() {
    const std::lock_guard guard(lock);
    savedAdvice_ = advice_;
}

bool CKessalyBoard::IsAdviceUnchanged() {
    const std::lock_guard guard(lock);
    return advice_.moves == savedAdvice_.moves;
}

TableReading CKessalyBoard::ShownTable() const {
    const std::lock_guard guard(lock);
    return table_;
}

Advice CKessalyBoard::LastAdvice() const {
    const std::lock_guard guard(lock);
    return advice_;
}

Bitmap CKessalyBoard::CapturedPicture() const {
    const std::lock_guard guard(lock);
    return image_.ToBitmap();
}

int CKessalyBoard::RunningCount() const {
    const std::lock_guard guard(lock);
    return count.RunningCount();
}

void CKessalyBoard::ShowTable(const TableReading& table, const Advice& advice) {
    const std::lock_guard guard(lock);
    table_ = table;
    advice_ = advice;
    tableShown = true;
}

void CKessalyBoard::RecognisePicture(const Bitmap& picture) {
    {
        const std::lock_guard guard(lock);
        image_.Attach(picture);
        capturePlacement_.reset();
    }
    RecogniseCapture();
}

void CKessalyBoard::GetCaptureRect(Rect& out) {
    const auto outer = platform_.windows.OuterRect(gameWindow_);
    out = outer.value_or(Rect{});
    capturePlacement_.reset();
    const Point origin = screen.GetOrigin();
    if (origin == Point{0, 0}) {
        return;
    }
    if (const auto placement = screen.Resampled()) {
        // The area as the desktop drew it, with a pixel more on each side for the filter's
        // reach, and where its pixels lie in that picture.
        const int left = static_cast<int>(std::floor(placement->phaseX)) - 1;
        const int top = static_cast<int>(std::floor(placement->phaseY)) - 1;
        const int right = static_cast<int>(std::ceil(placement->TargetX(kCaptureWidth))) + 1;
        const int bottom = static_cast<int>(std::ceil(placement->TargetY(kCaptureHeight))) + 1;
        capturePlacement_ =
            Placement{placement->scale, placement->phaseX - left, placement->phaseY - top};
        const Point corner{out.left, out.top};
        out = {corner.x + left, corner.y + top, corner.x + right, corner.y + bottom};
        return;
    }
    out.left = out.left + origin.x + kImageSpaceOffset.x;
    out.top = out.top + origin.y + kImageSpaceOffset.y;
    out.right = out.left + kCaptureWidth;
    out.bottom = out.top + kCaptureHeight;
}

bool CKessalyBoard::Recognise(const Rect& captureRect) {
    Findings* findings = Recording();
    if (!IsInputFree()) {
        SetStatus(StringId::kWaiting);
        tableRecognised_ = false;
        if (findings != nullptr) {
            findings->screen = "not read: the mouse button is held";
        }
        return true;
    }
    const WindowHandle last = lastGameWindow_;
    const bool lastExists = last != kNoWindow && platform_.windows.IsWindow(last);
    if (!image_.CaptureScreenRect(captureRect, captureDepth, platform_.capture)) {
        SetStatus(lastExists ? StringId::kWaiting : StringId::kGameNotFound);
        tableRecognised_ = false;
        gameWindow_ = kNoWindow;
        if (findings != nullptr) {
            findings->screen = "not read: the table's area could not be captured";
        }
        return true;
    }
    if (captureDepth == 8) {
        SetStatus(lastExists ? StringId::kNoPaletteDisplays : StringId::kGameNotFound);
        tableRecognised_ = false;
        gameWindow_ = kNoWindow;
        if (findings != nullptr) {
            findings->screen = "not read: the display has 256 colours";
        }
        return true;
    }
    RecogniseCapture();
    if (findings != nullptr) {
        findings->tableRead = true;
        findings->runningCount = RunningCount();
        if (findings->screen.empty()) {
            findings->screen = tableRecognised_ ? "playing table" : "nothing the program knows";
        }
    }
    return true;
}

void CKessalyBoard::RecogniseCapture() {
    Findings* findings = Recording();
    const TableReading reading =
        capturePlacement_
            ? reader_.ReadResampled(image_.ToBitmap(), *capturePlacement_, screen.ResampledModel(),
                                    &screen, findings != nullptr)
            : reader_.Read(image_, screen, findings != nullptr);
    if (findings != nullptr) {
        findings->checks = reading.notes.checks;
        findings->dealer = reading.notes.dealer;
        findings->player = reading.notes.player;
        findings->aside = reading.notes.aside;
    }
    Apply(reading);
}

TableReading CKessalyBoard::LastReading() const {
    const std::lock_guard guard(lock);
    return lastReading_;
}

void CKessalyBoard::Apply(const TableReading& reading) {
    {
        const std::lock_guard guard(lock);
        lastReading_ = reading;
    }
    offerRead_ = false;
    // A reading that could not tell some place for sure (a resampled picture read by
    // similarity) is no reading: no screen is answered, nothing counted, advised or pressed.
    if (!reading.certain) {
        NotRead(uncertainLogged_,
                "game not read: some place of the picture could not be told for sure; nothing "
                "is pressed until it can",
                "not read: some place could not be told for sure");
        return;
    }
    uncertainLogged_ = false;
    if (AnswerScreen(reading)) {
        coveredReadings_ = 0;
        tableRecognised_ = false;
        ClearAdvice();
        return;
    }
    if (!tableRecognised_) {
        NoteCoveredTable(reading);
        if (waitingCount > 10) {
            gameWindow_ = kNoWindow;
        }
        return;
    }
    coveredReadings_ = 0;
    // The window may move between finding the game and taking this picture. A picture whose
    // anchor is not at the game's origin shows the table shifted and is not read: its cards
    // and buttons would be misread, played and counted.
    if (!reading.anchorShown) {
        SetStatus(StringId::kWaiting);
        tableRecognised_ = false;
        if (Findings* findings = Recording()) {
            findings->screen = "not read: the table moved after the game was found";
        }
        return;
    }
    TakeTable(reading);
    // Every play is chosen against the dealer's card, which the table shows whenever it
    // offers one: where none is seen, something lies over it (a notification, the desktop's
    // overview, another window), and the table is not read until it goes.
    if (!reading.buttons.deal && reading.player.GetCount() >= 2 && reading.dealer.GetCount() == 0) {
        NotRead(dealerUnseenLogged_,
                "table not read: the dealer's card is not seen though the player's hand is; "
                "something covers it, and nothing is pressed until it shows",
                "not read: the dealer's card is not seen (something covers it)");
        return;
    }
    dealerUnseenLogged_ = false;
    SetStatus(AutoPlaying() && !gameEnded_ ? StringId::kPlaying : StringId::kMonitoringGame);
    CountReading();
}

void CKessalyBoard::NotRead(bool& logged, std::string_view why, std::string_view findingsScreen) {
    SetStatus(StringId::kWaiting);
    tableRecognised_ = false;
    ClearAdvice();
    if (!logged) {
        logged = true;
        LogInfo(why);
    }
    if (Findings* findings = Recording()) {
        findings->screen = findingsScreen;
    }
}

void CKessalyBoard::CountReading() {
    // Every card on the table counts, the hand set aside after a split too: its cards are still
    // there to be seen, and a count that forgot them would move at every split.
    const std::lock_guard guard(lock);
    CardSet seen = table_.player;
    seen.AddAll(table_.aside);
    count.RecordReading(seen, table_.dealer,
                        table_.buttons.deal ? DealButton::Visible : DealButton::Hidden);
}

void CKessalyBoard::TakeTable(const TableReading& reading) {
    const std::lock_guard guard(lock);
    table_ = reading.WithoutNotes();
}

void CKessalyBoard::ShowSpecial(int pictureId) {
    specialShown = true;
    specialPicture.Destroy();
    specialPicture.LoadFromResource(pictureId, platform_.resources);
    SetStatus(StringId::kMonitoringSpecial);
    tableShown = false;
}

bool CKessalyBoard::AnswerSpecial(int pictureId, std::string_view screenName, Point click,
                                  std::string_view control) {
    ShowSpecial(pictureId);
    if (Findings* findings = Recording()) {
        findings->screen = screenName;
        findings->moves = {std::string(control)};
    }
    if (performMoves && !StopRequested()) {
        LogInfo("special screen: ", screenName);
    }
    ClickAt(click.x, click.y, control);
    postActionDelay = 500;
    return true;
}

// The game's screens in the order they are answered; the table itself is not one of them (it
// is played by the cycle's advice), but it is where the table is taken as recognised.
bool CKessalyBoard::AnswerScreen(const TableReading& reading) {
    specialShown = false;
    const StrategyOptions options = Options();
    if (options.cardCount && reading.autoDealOn) {
        return AnswerSpecial(kAutoDealPicture, "Auto Deal is on", {110, 337}, "autodeal");
    }
    if (reading.insuranceOffer && InsuranceWanted(RunningCount(), options)) {
        // The table lies under the offer all the same: its cards count, and the log and the
        // coach hold the user's answer to the offer against them.
        ClearAdvice();
        TakeTable(reading);
        CountReading();
        offerRead_ = true;
        LogReading();
        ReportReading();
        return AnswerSpecial(kInsurancePicture, "insurance offer", {368, 138}, "insurance");
    }
    switch (reading.screen) {
    case GameScreenKind::LetsPlay:
        return AnswerSpecial(kLetsPlayPicture, "Let's Play", {291, 325}, "letsplay");
    case GameScreenKind::Ok:
        return AnswerSpecial(kOkPicture, "OK", {298, 296}, "ok");
    case GameScreenKind::ScorePanel:
        ShowSpecial(kOkPicture);
        return ScoreSteps(ScoreSource::Panel, reading.score);
    case GameScreenKind::LowerScorePanel:
        ShowSpecial(kOkPicture);
        return ScoreSteps(ScoreSource::LowerPanel, reading.score);
    case GameScreenKind::EndPanel:
        ShowSpecial(kOkPicture);
        return ScoreSteps(ScoreSource::EndPanel, reading.score);
    case GameScreenKind::SideBet:
        return SideBetSteps();
    case GameScreenKind::Table:
        // The status follows once the table has been taken whole (Apply).
        scoreCounted = false;
        tableRecognised_ = true;
        tableShown = true;
        return false;
    case GameScreenKind::Unknown:
        break;
    }
    scoreCounted = false;
    SetStatus(StringId::kWaiting);
    ++waitingCount;
    tableRecognised_ = false;
    return false;
}

// The game's anchor where it was, and nothing of the table or of a screen of the game around
// it, reading after reading: something lies over the game. Where the desktop does not say
// which windows lie in front (Wayland), this is how the user learns why nothing happens. A
// screen of the game on its way in shows nothing known for a reading or two: said at the third.
void CKessalyBoard::NoteCoveredTable(const TableReading& reading) {
    if (!reading.anchorShown) {
        coveredReadings_ = 0;
        return;
    }
    if (++coveredReadings_ == kCoveredReadingsSaid) {
        LogInfo("the game's anchor is seen, but nothing of its table: something lies over the "
                "game (another window, this program's own too, or a notification); nothing is "
                "pressed until it shows");
    }
    if (Findings* findings = Recording()) {
        findings->screen = "not read: the game's anchor is seen, but nothing of its table "
                           "(something lies over it)";
    }
}

bool CKessalyBoard::ScoreSteps(ScoreSource source, int score) {
    constexpr std::string_view kPanels[] = {"score panel", "lower score panel",
                                            "end-of-game panel"};
    if (Findings* findings = Recording()) {
        findings->screen = kPanels[static_cast<int>(source)];
    }
    if (!scoreCounted) {
        if (Findings* findings = Recording()) {
            findings->score = score;
        }
        tokensTotal += score;
        bestScore = std::max(bestScore, score);
        // A score of 0 may be a panel still drawing: it is read again at the next reading.
        if (score != 0) {
            ++gamesCounted;
            scoreCounted = true;
            LogInfo("game over on the ", kPanels[static_cast<int>(source)], ": ", score,
                    " tokens (", gamesCounted, " games counted)");
            if (PlayJournal* journal = journal_.load()) {
                journal->GameOver(score, std::chrono::system_clock::now());
            }
        }
    }
    if (performMoves) {
        gameEnded_ = true;
    }
    postActionDelay = 1000;
    if (!Settings().alwaysPlayAgain) {
        SetStatus(StringId::kMonitoringGame);
        return true;
    }
    if (Findings* findings = Recording()) {
        findings->moves = {source == ScoreSource::EndPanel ? "endpanel-continue"
                                                           : "score-continue"};
    }
    if (source == ScoreSource::EndPanel) {
        if (AutoPlaying() && performMoves && !StopRequested() &&
            !HeldByTheUser("endpanel-continue")) {
            screen.FindEndPanel(PanelClick::Yes);
        }
    } else {
        ClickAt(298, source == ScoreSource::LowerPanel ? 329 : 339, "score-continue");
    }
    Reset();
    gameEnded_ = false;
    postActionDelay = 1500;
    return true;
}

bool CKessalyBoard::SideBetSteps() {
    int choice = Settings().sideBetChoice;
    if (choice == 4) {
        if (newRandomDue) {
            randomSideBet = 3 * Rand() / 32767;
            newRandomDue = false;
        }
        choice = randomSideBet;
    }
    const struct {
        int picture;
        Point click;
        std::string_view control;
    } answers[] = {{kPairSquarePicture, {157, 182}, "sidebet-pair"},
                   {kRoyalMatchPicture, {290, 182}, "sidebet-royal"},
                   {kSuperSevensPicture, {428, 182}, "sidebet-sevens"},
                   {kNoThanksPicture, {288, 324}, "sidebet-none"}};
    const auto& answer = answers[choice >= 0 && choice <= 2 ? choice : 3];
    if (performMoves) {
        newRandomDue = true;
    }
    return AnswerSpecial(answer.picture, "side-bet choice", answer.click, answer.control);
}

void CKessalyBoard::PaintTable(Canvas& canvas) {
    const TableReading& table = table_;
    const CardSet& player = table.player;
    const CardSet& aside = table.aside;
    const CardSet& dealer = table.dealer;
    for (int i = 0; i < player.GetCount(); ++i) {
        DrawCard(canvas, 92 + 12 * i, 86, player.GetAt(i));
    }
    // The hand set aside lies to the right, its cards closer together, as on the table.
    for (int i = 0; i < aside.GetCount(); ++i) {
        DrawCard(canvas, 164 + 10 * i, 86, aside.GetAt(i));
    }
    for (int i = 0; i < dealer.GetCount(); ++i) {
        DrawCard(canvas, 92 + 12 * i, 36, dealer.GetAt(i));
    }
    if (table.buttons.deal) {
        canvas.DrawTransparent(pictures_.at(kDealPicture), {120, 145});
    } else {
        canvas.DrawTransparent(pictures_.at(kHitPicture), {56, 145});
        canvas.DrawTransparent(pictures_.at(kStandPicture), {120, 145});
        canvas.DrawTransparent(pictures_.at(kDoublePicture), {10, 135});
        canvas.DrawTransparent(pictures_.at(kSplitPicture), {172, 135});
    }
    if (Options().cardCount) {
        canvas.DrawText("Count: " + std::to_string(count.RunningCount()), {11, 20, 101, 38},
                        {"Arial", 10, true, kCountColour, TextAlign::Left});
    }
    if (!table.ActionAvailable()) {
        return;
    }
    // During auto-play the view shows neither the chip nor the markers.
    const int chosen = advice_.chosenBetLevel;
    if (!AutoPlaying() && table.chipLevel != chosen + 1 && chosen >= 0 && chosen <= 4) {
        canvas.DrawTransparent(pictures_.at(kChipPictures + chosen), {102, 130});
    }
    for (const Move& move : advice_.moves) {
        if (!AutoPlaying() && HintVisible()) {
            canvas.DrawTransparent(markerBitmap, {move.markerX, move.markerY});
        }
    }
}

void CKessalyBoard::DrawCard(Canvas& canvas, int x, int y, const Card& card) const {
    canvas.FillRect({x, y, x + 16, y + 28}, 0x000000);
    const bool faceDown = card.rank == Rank::kFaceDown;
    canvas.FillRect({x + 2, y + 2, x + 15, y + 26}, faceDown ? kCardBack : 0xFFFFFF);
    for (const Point corner :
         {Point{x + 2, y + 2}, Point{x + 14, y + 2}, Point{x + 14, y + 25}, Point{x + 2, y + 25}}) {
        canvas.SetPixel(corner, 0x000000);
    }
    if (faceDown || card.rank < 2 || card.rank > Rank::kAce) {
        return;
    }
    const bool red = card.suit == Suit::kDiamonds || card.suit == Suit::kHearts;
    const int glyph = card.rank - 2;
    canvas.CopyPart(pictures_.at(red ? kRedRankStrip : kBlackRankStrip),
                    {glyph * kGlyphWidth, 0, (glyph + 1) * kGlyphWidth, kGlyphHeight},
                    {x + 3, y + 3});
    const std::map<int, int> symbols = {{Suit::kDiamonds, kDiamondSymbol},
                                        {Suit::kHearts, kHeartSymbol},
                                        {Suit::kSpades, kSpadeSymbol},
                                        {Suit::kClubs, kClubSymbol}};
    const auto symbol = symbols.find(card.suit);
    if (symbol != symbols.end()) {
        canvas.DrawTransparent(pictures_.at(symbol->second), {x + 3, y + 16});
    }
}

void CKessalyBoard::NoteAdvice() {
    const std::lock_guard guard(lock);
    Findings* findings = Recording();
    findings->moves = advice_.controls;
    findings->betReason = advice_.betReason;
    findings->play = advice_.play;
    findings->decision = advice_.decision;
    findings->runningCount = count.RunningCount();
}

void CKessalyBoard::ReportReading() {
    PlayJournal* journal = journal_.load();
    if (journal == nullptr) {
        return;
    }
    // The chips of the levels the table shows, in tokens.
    constexpr int kChipTokens[] = {10, 25, 50, 100, 250};
    TableReport report;
    {
        const std::lock_guard guard(lock);
        report.table.player = table_.player;
        report.table.aside = table_.aside;
        report.table.dealer = table_.dealer;
        report.table.buttons = table_.buttons;
        report.table.insuranceShown = table_.insuranceOffer;
        const int chip = table_.chipLevel;
        report.table.chip = chip >= 1 && chip <= 5 ? kChipTokens[chip - 1] : 0;
        report.runningCount = count.RunningCount();
        report.options = Options();
        report.actor = AutoPlaying() ? Actor::Auto : Actor::User;
    }
    report.time = std::chrono::system_clock::now();
    journal->Reading(report);
}

void CKessalyBoard::LogReading() {
    std::string reading;
    {
        const std::lock_guard guard(lock);
        const TableReading& table = table_;
        if (table.player.GetCount() == 0 && table.dealer.GetCount() == 0) {
            return;
        }
        // The advice is the play the view shows: the last move of the list, a play or Deal.
        std::string advice = offerRead_ ? "insurance" : "none";
        if (!advice_.controls.empty()) {
            advice = advice_.controls.back();
        }
        reading = "dealer [" + HandText(table.dealer) + "] player [" + HandText(table.player) +
                  "]" +
                  (table.aside.GetCount() > 0 ? " aside [" + HandText(table.aside) + "]" : "") +
                  " count " + std::to_string(count.RunningCount()) + " advice " + advice;
    }
    if (reading != loggedReading_) {
        loggedReading_ = reading;
        LogInfo("table read: ", reading);
    }
}

bool CKessalyBoard::Cycle(ReadFirst readFirst) {
    postActionDelay = 0;
    if (readFirst == ReadFirst::Yes && (!CheckGameWindow() || !ReadTable())) {
        return false;
    }
    Findings* findings = readFirst == ReadFirst::Yes ? Recording() : nullptr;
    const PlaySettings settings = Settings();
    {
        const std::lock_guard guard(lock);
        // A random bet is drawn once for a deal, and kept while the program only advises.
        if (UsesRandomBet(table_, settings) && newRandomDue) {
            round_.randomBet = static_cast<int>(4.0 * Rand() / 32767 + 1);
            newRandomDue = false;
        }
        advice_ = Advise(table_, count.RunningCount(), settings, round_,
                         findings != nullptr ? Explain::Yes : Explain::No);
        if (table_.ActionAvailable() && table_.buttons.deal) {
            round_.splitMade = false;
        }
    }
    LogReading();
    if (readFirst == ReadFirst::Yes && tableRecognised_) {
        ReportReading();
    }
    if (findings != nullptr) {
        NoteAdvice();
        PublishFindings();
    }
    if (!performMoves) {
        return true;
    }
    if (!IsInputFree()) {
        return false;
    }
    RaiseLastGameWindow();
    {
        const std::lock_guard guard(lock);
        if (!advice_.moves.empty() && !StopRequested()) {
            const Move first = advice_.moves.front();
            const std::string_view control = advice_.controls.front();
            const std::optional<Point> back = platform_.input.PointerPosition();
            // Nothing is clicked when the window has gone since the reading, nor pressed again
            // before the picture has had time to show the last press.
            const auto target = ClickToScreen(first.clickX, first.clickY);
            if (target && !HeldByTheUser(control) && MayPress(control, *target, loggedReading_)) {
                LogInfo("click ", control, " at (", target->x, ", ", target->y, ")");
                Clock& clock = platform_.clock;
                mouse.MoveMouseAbsolute(target->x, target->y);
                clock.SleepMs(10);
                mouse.MoveMouseAbsolute(target->x, target->y);
                PressSecondary();
                clock.SleepMs(6);
                mouse.MoveMouseAbsolute(target->x, target->y);
                ReleaseSecondary();
                postActionDelay = 500;
                clock.SleepMs(3);
                mouse.RestorePointer(back);
                if (first == kSplitMove) {
                    round_.splitMade = true;
                }
                if (advice_.moves.size() == 1) {
                    newRandomDue = true;
                }
            }
        }
    }
    lastActionTick_ = platform_.clock.TickMs();
    return true;
}

} // namespace tabrovo
