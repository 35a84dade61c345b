#pragma once

#include "board/Findings.h"
#include "image/Geometry.h"
#include "platform/BitmapResources.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/InputSystem.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowSystem.h"
#include "screen/CExtBitmap.h"
#include "screen/GameScreen.h"
#include "screen/Mouse.h"
#include "strategy/Strategy.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tabrovo {

class PlayJournal;

// What the board needs of the desktop.
struct BoardPlatform {
    WindowSystem& windows;
    ScreenCapture& capture;
    InputSystem& input;
    Clock& clock;
    const BitmapResources& resources;
};

// The board's two coordinate spaces, fixed by the game's layout: a click point (x, y) lies
// at the game origin plus kClickSpaceOffset plus (x, y) in window coordinates, and the
// captured image's top-left pixel at the origin plus kImageSpaceOffset.
inline constexpr Point kClickSpaceOffset{-30, -72};
inline constexpr Point kImageSpaceOffset{-22, -66};

enum class ReadFirst { No, Yes };
// Whether a cycle presses the first move of its advice (auto-play, Play Hint) or only reads
// and advises.
enum class PerformMoves { No, Yes };
enum class CounterReset { No, Yes };
enum class FindingsRecording { Off, On };

// The options that steer the play, handed to the board whole; the next cycle plays by them.
struct PlaySettings {
    // After a game's score panel, go on to the next game.
    bool alwaysPlayAgain = true;
    // The side bet answered on the side-bet screen: 0 to 2 a bet, 3 none, 4 one at random.
    int sideBetChoice = 0;
    // The chip bet: 0 the chip selected, 1 to 5 a chip, 6 one at random.
    int betValueChoice = 0;
    StrategyOptions strategy;

    friend bool operator==(const PlaySettings&, const PlaySettings&) = default;
};

// The model of a game table and the place where one cycle of work is done: keep the game
// window, read the table, build the advice and click its first move when allowed. This class
// holds what any game of the kind needs; a derived class adds the game itself. Auto-play, the
// worker that repeats the cycle, is its own class (AutoPlayer).
//
// Threads. The user-interface thread and, during auto-play, the worker use a board. The
// recursive `lock` guards the table state, the advice and every click sequence. What the
// window reads while the worker writes it is atomic, the status text is copied under its own
// mutex, and the settings are handed over whole under theirs. One rule keeps readings apart:
// a reading (RunCycle with ReadFirst::Yes, or ReadTable) never runs on two threads at once. A
// reading that finds another one under way returns false at once without touching anything,
// so that a timer or command of the user interface that starts one during auto-play simply
// does nothing.
class Board {
public:
    explicit Board(const BoardPlatform& platform);
    virtual ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    virtual std::string GameTitleSuffix() const = 0;
    virtual void Reset();
    virtual bool Recognise(const Rect& captureRect);
    // One cycle: with ReadFirst::Yes the game is looked for and the table read; then the advice
    // is built and, with PerformMoves::Yes, its first move pressed. False when the table could
    // not be read, another reading was under way, or the press was not made.
    bool RunCycle(ReadFirst readFirst, PerformMoves performMoves);
    virtual void ClearAdvice() {}
    virtual void ResetCounters() = 0;
    virtual void RememberAdvice() = 0;
    virtual bool IsAdviceUnchanged() = 0;
    virtual void GetCaptureRect(Rect& out) = 0;
    // The table as read, drawn into the view's display area.
    virtual void PaintTable(Canvas& canvas) = 0;
    virtual void PaintOverlay(Canvas& canvas) = 0;

    // The whole view: background, the special screen's picture or the table, and the
    // statistics; under the lock, so that a cycle on the worker is never half seen.
    void PaintView(Canvas& canvas);

    bool CheckGameWindow();
    bool ReadTable();
    bool IsInputFree() const;
    std::string GetStatusText() const;
    // Any thread: the status line for an auto-play worker that failed, and why.
    void SetFailedStatus(const std::string& reason);

    // Any thread: the options the next cycle plays by.
    void SetSettings(const PlaySettings& settings);
    PlaySettings Settings() const;

    // Auto-play's hold on the board (AutoPlayer's; any thread). While it plays, the status
    // says Playing, the history names the program as the player, and the zoom may rest the
    // pointer on the game. A stop requested ends every wait and press of a cycle under way.
    void BeginAutoPlay();
    // Once its worker has ended: the board is the window's again, and Play Hint presses.
    void EndAutoPlay();
    void RequestStop() { stopRequested_ = true; }
    bool StopRequested() const { return stopRequested_.load(); }
    bool AutoPlaying() const { return autoPlaying_.load(); }

    // Any thread: what the last cycles found and did.
    WindowHandle GameWindow() const { return gameWindow_.load(); }
    WindowHandle LastGameWindow() const { return lastGameWindow_.load(); }
    // Forgets the game's window, so that the next reading looks for it anew.
    void ForgetGameWindow() { gameWindow_ = kNoWindow; }
    bool TableRecognised() const { return tableRecognised_.load(); }
    // A game ended in a cycle that pressed, and the next one has not begun.
    bool GameEnded() const { return gameEnded_.load(); }
    // How long the game needs to answer the last cycle's press before the next reading.
    int PostActionDelay() const { return postActionDelay.load(); }
    std::uint64_t LastActionTick() const { return lastActionTick_.load(); }

    // Any thread: whether the view shows the advice's marker (Show Hint, Always hint).
    void SetHintVisible(bool visible) { hintVisible_ = visible; }
    bool HintVisible() const { return hintVisible_.load(); }

    // Whether the view shows a special screen's picture instead of the table.
    bool ShowsSpecialScreen() const;

    // The statistics the view shows under the table, copied under the lock.
    struct Statistics {
        int gamesCounted = 0;
        int tokensTotal = 0;
        int bestScore = 0;
    };
    Statistics GetStatistics() const;

    // Brings the window the game was last found in to the front, if it still exists.
    void RaiseLastGameWindow();

    // Any thread (the "What Tabrovo sees" window turns it on while it is open). From the next
    // reading on, every reading also keeps its findings: what the search saw, how close it
    // came, and a picture of the whole game window taken after it, which costs a few
    // milliseconds a reading. Turned on, it forgets the findings of readings made before, so
    // that what is shown or reported is never older than the recording.
    void SetFindingsRecording(FindingsRecording recording);
    bool RecordingFindings() const { return recordFindings_; }
    // Any thread: the findings of the last reading (with its advice) made while recording;
    // nothing before the first. A copy, so that the reading thread can go on meanwhile.
    std::optional<Findings> LastFindings() const;

    // The board's mouse operations, at click points relative to the game origin. `control`
    // names the game's control for the log.
    std::optional<Point> ClickToScreen(int x, int y) const;
    void ClickAt(int x, int y, std::string_view control);
    void PressSecondary();
    void ReleaseSecondary();
    void ClickPrimary();

    // Before the first cycle: called (on the thread that clicked) when the view should be
    // repainted at once.
    void SetRepaintRequest(std::function<void()> request) {
        onRepaintRequest_ = std::move(request);
    }

    GameScreen& Screen() { return screen; }
    const BoardPlatform& Platform() const { return platform_; }

    // Before the first reading: where every reading of the table and every game's end is
    // handed over for the history and the coach; null for none. It outlives the board's
    // readings.
    void SetJournal(PlayJournal* journal) { journal_ = journal; }

    // While the game is drawn at another scale: why it is not read and what the program or
    // the user does about it, as the display shows it; empty otherwise. Any thread.
    std::vector<std::string> ScaleAdvice() const;
    // Whether the next reading should come soon: the browser is drawing the page anew for the
    // zoom's keys. Any thread.
    bool LookSoon() const { return screen.ZoomBusy(); }
    // How soon that is.
    static constexpr int kSoonMs = 50;

protected:
    // The cycle of the game, on the reading thread with the reading claimed; `performMoves`
    // says whether it presses.
    virtual bool Cycle(ReadFirst readFirst);

    // Claims the reading for this thread (see the class comment); the lock does not own it
    // when another thread is reading.
    std::unique_lock<std::recursive_mutex> BeginReading();
    void SetStatus(int stringId);
    // A status line of the program's own words, for conditions the string table has none for.
    void SetStatusText(std::string text);
    // Just before a press: whether the user holds the mouse button (pressing one of this
    // program's buttons, say) since the table was read. A press then would take the pointer
    // from under the user's press; it is held back and the log says so.
    bool HeldByTheUser(std::string_view control);
    // On the reading thread, before every press: whether `control` may be pressed at `target`
    // while the table reads as `table` ("" for a screen without a table), and if so the press
    // is counted. The same press again within a couple of seconds is held back: the picture
    // read has not changed since the last one, which on a desktop that streams its screen
    // may mean that the browser has not drawn its answer yet, and a press then would land on
    // whatever the answer put there. The same press again and again, with nothing changed
    // for many seconds, means the presses do not reach the game (a desktop that holds the
    // pointer, a window over the game that lets its picture through): the log says so once
    // and the status line while it lasts.
    bool MayPress(std::string_view control, Point target, std::string_view table);
    int Rand();

    // Reading thread: the findings being filled by the reading under way, or null when
    // findings are not recorded. Set by each reading's start and kept until the next one, so
    // that the advice after a reading adds to that reading's findings.
    Findings* Recording() const { return recording_; }
    // Reading thread: starts a reading's findings (keeping what the search remembers from the
    // readings before), and hands a finished one over to LastFindings.
    void BeginFindings();
    void PublishFindings();

    BoardPlatform platform_;
    Mouse mouse;
    GameScreen screen;
    std::atomic<PlayJournal*> journal_{nullptr};

    // The reading thread's: whether the cycle under way presses.
    bool performMoves = false;
    std::atomic<WindowHandle> gameWindow_{kNoWindow};
    std::atomic<WindowHandle> lastGameWindow_{kNoWindow};
    std::atomic<bool> tableRecognised_{false};
    std::atomic<bool> gameEnded_{false};
    std::atomic<int> postActionDelay{0};
    std::atomic<std::uint64_t> lastActionTick_{0};

    // State under the lock.
    bool specialShown = false;
    bool tableShown = false;
    CExtBitmap specialPicture;
    int waitingCount = 0;
    int captureDepth = 0;
    int gamesCounted = 0;
    int tokensTotal = 0;
    int bestScore = 0;
    bool scoreCounted = false;
    std::string gamesFormat;
    std::string tokensFormat;
    std::string bestFormat;
    Bitmap background;
    Bitmap markerBitmap;
    mutable std::recursive_mutex lock;

private:
    // After the game was found nowhere: whether the window shows it at a scale the program
    // does not look for.
    void LookForOtherScales();
    void PaintScaleAdvice(Canvas& canvas) const;
    void OfferKeysToTheGame(const ZoomSituation& zoom);
    // Whether the pointer already rested on the game for the zoom's present wait.
    bool keysOffered_ = false;
    // What PaintScaleAdvice shows; under `lock`.
    std::vector<std::string> scaleAdvice_;

    // The run of identical presses MayPress counts; the reading thread's own.
    struct PressRun {
        std::string press;
        int count = 0;
        std::uint64_t lastTick = 0;
        bool heldSaid = false;
    };
    PressRun pressRun_;
    // What the log last said lay over the windows and held presses back; the reading thread's.
    std::string coverSaid_;

    std::function<void()> onRepaintRequest_;
    mutable std::mutex statusMutex_;
    std::string statusText_;
    mutable std::mutex settingsMutex_;
    PlaySettings settings_;
    std::recursive_mutex readingMutex_;
    std::minstd_rand random_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> autoPlaying_{false};
    std::atomic<bool> hintVisible_{false};

    std::atomic<bool> recordFindings_{false};
    Findings currentFindings_;
    Findings* recording_ = nullptr;
    std::unique_ptr<ScaledTemplate> otherScales_;
    mutable std::mutex findingsMutex_;
    std::optional<Findings> lastFindings_;
};

} // namespace tabrovo
