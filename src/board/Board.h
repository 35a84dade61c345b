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

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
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
enum class CounterReset { No, Yes };
enum class FindingsRecording { Off, On };

// The model of a game table and the place where one cycle of work is done: keep the game
// window, read the table, build the advice and click its first move when allowed; and the
// auto-play worker that repeats the cycle. This class holds what any game of the kind needs;
// a derived class adds the game itself.
//
// Threads. The user-interface thread and, during auto-play, the worker use a board. The
// recursive `lock` guards the table state, the advice and every click sequence. Flags the
// dialog reads while the worker writes them are atomics, and the status text is copied under
// its own mutex. One rule keeps readings apart: a reading (RunCycle with ReadFirst::Yes, or
// ReadTable) never runs on two threads at once. A reading that finds another one under way
// returns false at once without touching anything, so a timer or command of the user
// interface that starts one during auto-play simply does nothing.
class Board {
public:
    explicit Board(const BoardPlatform& platform);
    virtual ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    virtual std::string GameTitleSuffix() const = 0;
    virtual void Reset();
    virtual bool Recognise(const Rect& captureRect);
    virtual bool HandleSpecialScreen(const CExtBitmap& image);
    virtual bool RunCycle(ReadFirst readFirst);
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
    void StartAutoPlay();
    void StopAutoPlay(CounterReset reset);
    std::string GetStatusText() const;
    bool WorkerRunning() const;
    // Why the last auto-play worker failed; empty when it did not.
    std::string WorkerError() const;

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

    // Called (on the thread that clicked) when the view should be repainted at once.
    std::function<void()> onRepaintRequest;

    GameScreen& Screen() { return screen; }

    // Before the first reading: where every reading of the table and every game's end is
    // handed over for the history and the coach; null for none. It outlives the board's
    // readings.
    void SetJournal(PlayJournal* journal) { journal_ = journal; }

    // Fields the dialog reads or writes.
    std::atomic<WindowHandle> gameWindow{kNoWindow};
    std::atomic<WindowHandle> lastGameWindow{kNoWindow};
    std::atomic<bool> tableRecognised{false};
    std::atomic<bool> hintVisible{false};
    std::atomic<bool> performMoves{false};
    std::atomic<bool> autoPlaying{false};
    std::atomic<bool> alwaysPlayAgain{true};
    std::atomic<bool> gameEnded{false};
    std::atomic<int> postActionDelay{0};
    std::atomic<int> cycleHalfPeriod{500};
    double speedFactor = 1.0;
    std::atomic<std::uint64_t> lastActionTick{0};
    std::atomic<std::int32_t> stepCounter{0};
    // While the game is drawn at another scale: why it is not read and what the program or
    // the user does about it, as the display shows it; empty otherwise. Any thread.
    std::vector<std::string> ScaleAdvice() const;
    // Whether the next reading should come soon: the browser is drawing the page anew for the
    // zoom's keys. Any thread.
    bool LookSoon() const { return screen.ZoomBusy(); }
    // How soon that is.
    static constexpr int kSoonMs = 50;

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

protected:
    // Claims the reading for this thread (see the class comment); the lock does not own it
    // when another thread is reading.
    std::unique_lock<std::recursive_mutex> BeginReading();
    void SetStatus(int stringId);
    // A status line of the program's own words, for conditions the string table has none for.
    void SetStatusText(std::string text);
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
    // Waits up to `milliseconds` unless a stop is requested meanwhile; true when stopped.
    bool WaitOrStop(int milliseconds);
    bool StopRequested() const { return stopRequested_.load(); }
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
    void WorkerLoop();
    void FailWorker(const std::string& reason);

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

    mutable std::mutex statusMutex_;
    std::string statusText_;
    std::string workerError_;
    std::recursive_mutex readingMutex_;
    std::minstd_rand random_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> workerFinished_{true};
    std::thread worker_;
    // Workers that did not end in time; joined when the board goes, by which time the stop
    // request has long ended them.
    std::vector<std::thread> abandoned_;

    std::atomic<bool> recordFindings_{false};
    Findings currentFindings_;
    Findings* recording_ = nullptr;
    std::unique_ptr<ScaledTemplate> otherScales_;
    mutable std::mutex findingsMutex_;
    std::optional<Findings> lastFindings_;
};

} // namespace tabrovo
