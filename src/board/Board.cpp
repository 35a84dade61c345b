/*
 * Board ties together the screen reader, the mouse and the platform services. It finds the game
 * window, reads the table, paints the board view, and turns advised controls into clicks that are
 * checked before they are pressed. Each piece of state has its own mutex: lock covers the painted
 * view, scale advice and statistics; statusMutex_ covers the status text; settingsMutex_ the
 * settings; findingsMutex_ the published findings. readingMutex_ lets one thread read at a time,
 * and any other thread returns false instead of waiting. When recording is on, a reading's
 * findings gather in currentFindings_ and PublishFindings copies them out.
 */
#include "board/Board.h"

#include "base/Log.h"
#include "base/Text.h"
#include "board/StringTable.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace tabrovo {
namespace {

constexpr int kBackgroundId = 577;
constexpr int kMarkerId = 574;
constexpr ColorRef kStatsColour = 0x200032;

// printf's "%d" filled in, without printf's dangers for formats from a string table.
std::string Format(const std::string& format, int value) {
    // Only the first "%d" is replaced, and a format without one comes back unchanged; "Games: %d"
    // with 12 gives "Games: 12".
    std::string text = format;
    const auto at = text.find("%d");
    if (at != std::string::npos) {
        text.replace(at, 2, std::to_string(value));
    }
    return text;
}

} // namespace

// The mouse and random_ are both seeded from the current time in whole seconds.
Board::Board(const BoardPlatform& platform)
    : platform_(platform), mouse(platform.input, platform.windows, platform.clock,
                                 static_cast<std::uint32_t>(std::time(nullptr))),
      screen(platform.windows, platform.capture, platform.input, platform.clock, mouse,
             platform.resources),
      random_(static_cast<std::uint32_t>(std::time(nullptr))) {
    statusText_ = LoadString(StringId::kGameNotFound);
    gamesFormat = LoadString(StringId::kGamesFormat);
    tokensFormat = LoadString(StringId::kTokensFormat);
    bestFormat = LoadString(StringId::kBestFormat);
    // A bitmap that cannot be loaded becomes an empty Bitmap rather than failing construction.
    background = platform.resources.LoadBitmap(kBackgroundId).value_or(Bitmap{});
    markerBitmap = platform.resources.LoadBitmap(kMarkerId).value_or(Bitmap{});
    Board::Reset();
}

Board::~Board() = default;

void Board::Reset() {
    lastActionTick_ = platform_.clock.TickMs();
    tableShown = false;
    postActionDelay = 0;
}

void Board::PaintView(Canvas& canvas) {
    const std::lock_guard guard(lock);
    const Size size = canvas.GetSize();
    // Only the part of the background that fits both the canvas and the bitmap is copied.
    canvas.CopyPart(background,
                    {0, 0, std::min(size.width, background.Width()),
                     std::min(size.height, background.Height())},
                    {0, 0});
    // Scale advice is shown before the special screen, and the special screen before the table;
    // only one of the three is painted.
    if (!scaleAdvice_.empty()) {
        PaintScaleAdvice(canvas);
    } else if (specialShown) {
        const int width = specialPicture.width;
        const int height = specialPicture.height;
        canvas.DrawTransparent(specialPicture.ToBitmap(), {84, 110});
        if (HintVisible()) {
            // The picture is drawn at (84, 110), so this puts the marker 4 pixels left of and 5
            // below the picture's centre.
            canvas.DrawTransparent(markerBitmap, {width / 2 + 80, height / 2 + 115});
        }
        PaintOverlay(canvas);
    } else if (tableShown) {
        PaintTable(canvas);
    }
    const TextStyle stats{"Arial", 10, true, kStatsColour, TextAlign::Left};
    TextStyle right = stats;
    right.align = TextAlign::Right;
    canvas.DrawText(Format(gamesFormat, gamesCounted), {9, 189, 99, 207}, stats);
    canvas.DrawText(Format(tokensFormat, tokensTotal), {9, 209, 99, 227}, stats);
    canvas.DrawText(Format(bestFormat, bestScore), {118, 189, 208, 207}, right);
}

// Why the game drawn at another scale is not read, and what the program or the user does
// about it, in the display where the table would be.
void Board::PaintScaleAdvice(Canvas& canvas) const {
    const TextStyle style{"Arial", 9, false, kStatsColour, TextAlign::Left};
    int top = 30;
    // Each line gets a 16-pixel row starting at y 30, so the third line spans 62 to 78.
    for (const std::string& line : scaleAdvice_) {
        canvas.DrawText(line, {14, top, 213, top + 16}, style);
        top += 16;
    }
}

std::vector<std::string> Board::ScaleAdvice() const {
    const std::lock_guard guard(lock);
    return scaleAdvice_;
}

bool Board::Recognise(const Rect&) {
    return true;
}
bool Board::Cycle(ReadFirst) {
    return true;
}

bool Board::RunCycle(ReadFirst readFirst, PerformMoves perform) {
    const auto reading = BeginReading();
    // Another thread is reading, so this returns false at once instead of blocking.
    if (!reading.owns_lock()) {
        return false;
    }
    // performMoves is set under the reading lock, so ClickAt during this cycle sees the caller's
    // choice.
    performMoves = perform == PerformMoves::Yes;
    return Cycle(readFirst);
}

void Board::SetSettings(const PlaySettings& settings) {
    const std::lock_guard guard(settingsMutex_);
    settings_ = settings;
}

PlaySettings Board::Settings() const {
    const std::lock_guard guard(settingsMutex_);
    return settings_;
}

void Board::BeginAutoPlay() {
    stopRequested_ = false;
    gameEnded_ = false;
    autoPlaying_ = true;
}

void Board::EndAutoPlay() {
    autoPlaying_ = false;
    stopRequested_ = false;
}

bool Board::ShowsSpecialScreen() const {
    const std::lock_guard guard(lock);
    return specialShown && specialPicture.HasImage();
}

Board::Statistics Board::GetStatistics() const {
    const std::lock_guard guard(lock);
    return {gamesCounted, tokensTotal, bestScore};
}

int Board::Rand() {
    // Keeps the low 15 bits, giving 0 to 32767.
    return static_cast<int>(random_() & 0x7FFF);
}

void Board::SetStatus(int stringId) {
    std::string text = LoadString(stringId);
    // While the zoom-reset chord waits, the waiting status says so by its lower case.
    if (stringId == StringId::kWaiting && screen.chordPending) {
        text = ToLowerAscii(text);
    }
    SetStatusText(std::move(text));
}

void Board::SetStatusText(std::string text) {
    const std::lock_guard guard(statusMutex_);
    // Only a change is logged, so a status repeated every cycle does not fill the log.
    if (text != statusText_) {
        LogInfo("status: ", text);
    }
    statusText_ = std::move(text);
}

std::string Board::GetStatusText() const {
    const std::lock_guard guard(statusMutex_);
    return statusText_;
}

bool Board::CheckGameWindow() {
    const WindowHandle current = gameWindow_;
    // A handle that still names a window is kept without searching again.
    if (current != kNoWindow && platform_.windows.IsWindow(current)) {
        return true;
    }
    gameWindow_ = kNoWindow;
    if (screen.FindGameWindow()) {
        gameWindow_ = screen.window;
        // lastGameWindow_ outlives a lost window, so the status below can tell a window that still
        // exists (waiting) from none at all.
        lastGameWindow_ = screen.window;
    }
    if (gameWindow_ == kNoWindow) {
        const WindowHandle last = lastGameWindow_;
        SetStatus(last != kNoWindow && platform_.windows.IsWindow(last) ? StringId::kWaiting
                                                                        : StringId::kGameNotFound);
        // Findings belong to the thread that reads; another thread's reading keeps its own.
        const auto reading = BeginReading();
        // Findings are recorded only when this thread holds the reading lock, so another thread's
        // findings in progress are left alone.
        if (recordFindings_ && reading.owns_lock()) {
            BeginFindings();
            LocateFindings& locate = currentFindings_.locate;
            screen.NoteCandidates(locate);
            locate.window = {};
            locate.found = false;
            locate.failure = "no window shows it";
            locate.searches.clear();
            locate.snapshot = Bitmap{};
            currentFindings_.status = GetStatusText();
            PublishFindings();
        }
        return false;
    }
    // A window found while the origin is still (0, 0) shows the waiting status.
    if (screen.GetOrigin() == Point{0, 0}) {
        SetStatus(StringId::kWaiting);
    }
    return true;
}

std::unique_lock<std::recursive_mutex> Board::BeginReading() {
    // The mutex is recursive, so a thread that already holds it can begin reading again. Any other
    // thread gets an unowned lock immediately.
    return std::unique_lock(readingMutex_, std::try_to_lock);
}

bool Board::ReadTable() {
    const auto reading = BeginReading();
    if (!reading.owns_lock()) {
        return false;
    }
    // This comes before Locate so the screen's search writes into this reading's findings.
    BeginFindings();
    if (!screen.Locate()) {
        // A game drawn at another scale is not read, and the user hears why.
        const ZoomSituation zoom = screen.ZoomState();
        {
            const std::lock_guard guard(lock);
            // Written under lock because PaintView shows scaleAdvice_ in place of the table.
            scaleAdvice_ = ZoomDisplayLines(zoom);
        }
        if (const std::string words = ZoomStatus(zoom); !words.empty()) {
            SetStatusText(words);
        } else {
            SetStatus(StringId::kWaiting);
        }
        OfferKeysToTheGame(zoom);
        if (recording_ != nullptr) {
            // Called only when recording, since it reads and writes through recording_.
            LookForOtherScales();
            recording_->status = GetStatusText();
            PublishFindings();
        }
        return false;
    }
    {
        const std::lock_guard guard(lock);
        // Cleared once the game is located, so the view goes back to the table.
        scaleAdvice_.clear();
    }
    bool ok = false;
    {
        const std::lock_guard guard(lock);
        if (gameWindow_ != kNoWindow) {
            Rect rect;
            GetCaptureRect(rect);
            if (recording_ != nullptr) {
                recording_->captureRect = rect;
            }
            // Recognise runs under lock, like PaintView, so the view never paints a half-read
            // table.
            ok = Recognise(rect);
        }
    }
    if (recording_ != nullptr) {
        recording_->status = GetStatusText();
        PublishFindings();
    }
    // The result needs both Recognise's answer and tableRecognised_.
    return tableRecognised_ && ok;
}

// The zoom waits for the game's window to have the keyboard. Auto-play brings it to the front
// where the desktop lets it; where no program may raise another's window, the pointer rests
// on the game once (never a press), which hands it the keyboard on desktops whose focus
// follows the pointer. Elsewhere the status line asks the user.
void Board::OfferKeysToTheGame(const ZoomSituation& zoom) {
    const bool waiting =
        zoom.phase == ZoomPhase::WaitingForKeys && !zoom.hasKeys && zoom.canPress && AutoPlaying();
    if (!waiting) {
        // Resetting here lets the next wait for the keyboard rest the pointer once more.
        keysOffered_ = false;
        return;
    }
    // The pointer rests only once per wait, and never where the window can be raised instead.
    if (keysOffered_ || platform_.windows.CanBringToTop()) {
        return;
    }
    const auto at = screen.ScaledAt();
    const auto outer = platform_.windows.OuterRect(screen.window);
    if (!at || !outer) {
        return;
    }
    keysOffered_ = true;
    LogInfo("pointer rested on the game in window ", screen.window,
            " so that it gets the keyboard for the zoom");
    // On the rail below the anchor: a desktop that draws the pointer into the pictures of its
    // screen would hide the anchor under it, and the rail holds nothing else that is read.
    const int below =
        static_cast<int>(3 * screen.AnchorBitmap().Height() * screen.drawScale / 100.0);
    mouse.MoveMouseAbsolute(outer->left + at->x, outer->top + at->y + below);
}

void Board::SetFindingsRecording(FindingsRecording recording) {
    const bool on = recording == FindingsRecording::On;
    // exchange returns the old value, so only a switch from off to on clears the stale findings;
    // switching on while already on keeps them.
    if (on && !recordFindings_.exchange(true)) {
        const std::lock_guard guard(findingsMutex_);
        lastFindings_.reset();
        return;
    }
    recordFindings_ = on;
}

std::optional<Findings> Board::LastFindings() const {
    const std::lock_guard guard(findingsMutex_);
    return lastFindings_;
}

void Board::BeginFindings() {
    if (!recordFindings_) {
        recording_ = nullptr;
        screen.AttachFindings(nullptr);
        return;
    }
    // What the search remembers of the rotation stays; the rest is this reading's own.
    LocateFindings locate = std::move(currentFindings_.locate);
    currentFindings_ = Findings{};
    currentFindings_.locate = std::move(locate);
    recording_ = &currentFindings_;
    // The screen writes its search results straight into currentFindings_.locate.
    screen.AttachFindings(&currentFindings_.locate);
}

void Board::PublishFindings() {
    if (recording_ == nullptr) {
        return;
    }
    const auto corner = platform_.windows.OuterRect(recording_->locate.window.handle);
    // Falls back to (0, 0) when the found window has no outer rectangle.
    recording_->windowCorner = corner ? Point{corner->left, corner->top} : Point{0, 0};
    const std::lock_guard guard(findingsMutex_);
    // The copy is made under findingsMutex_, so LastFindings always returns a whole set of
    // findings.
    lastFindings_ = *recording_;
}

void Board::LookForOtherScales() {
    const LocateFindings& locate = recording_->locate;
    // If any search already tried a scaled anchor, there is nothing more to look for.
    for (const auto& [phase, search] : locate.searches) {
        if (search.scaled) {
            return;
        }
    }
    if (locate.snapshot.IsEmpty()) {
        return;
    }
    if (!otherScales_) {
        // Built on first use and reused by later readings.
        otherScales_ = std::make_unique<ScaledTemplate>(screen.AnchorBitmap(), kOtherScales);
    }
    recording_->otherScale = otherScales_->Find(locate.snapshot, GameScreen::AnchorTolerance());
    if (recording_->otherScale) {
        // Find works in snapshot coordinates, and adding snapshotOrigin moves the centre into the
        // coordinates the snapshot was cut from.
        recording_->otherScale->centre.x += locate.snapshotOrigin.x;
        recording_->otherScale->centre.y += locate.snapshotOrigin.y;
    }
}

bool Board::IsInputFree() const {
    return !mouse.IsMouseButtonDown(MouseButton::Primary);
}

void Board::RaiseLastGameWindow() {
    const WindowHandle last = lastGameWindow_;
    if (last != kNoWindow && platform_.windows.IsWindow(last)) {
        platform_.windows.BringToTop(last);
    }
}

void Board::SetFailedStatus(const std::string& reason) {
    SetStatusText("Autoplay stopped: " + reason);
}

std::optional<Point> Board::ClickToScreen(int x, int y) const {
    const WindowHandle window = gameWindow_;
    if (window == kNoWindow || !platform_.windows.IsWindow(window)) {
        return std::nullopt;
    }
    const auto outer = platform_.windows.OuterRect(window);
    if (!outer) {
        return std::nullopt;
    }
    Point point;
    if (const auto placement = screen.Resampled()) {
        // The game drawn resampled: the pixel's middle, where the desktop draws it.
        const double areaX = x + kClickSpaceOffset.x - kImageSpaceOffset.x + 0.5;
        const double areaY = y + kClickSpaceOffset.y - kImageSpaceOffset.y + 0.5;
        point = {outer->left + static_cast<int>(std::floor(placement->TargetX(areaX))),
                 outer->top + static_cast<int>(std::floor(placement->TargetY(areaY)))};
    } else {
        const Point origin = screen.GetOrigin();
        // Without resampling the mapping is additive: x 10 with outer->left 100 and origin.x 8
        // gives 118 plus kClickSpaceOffset.x.
        point = {outer->left + origin.x + kClickSpaceOffset.x + x,
                 outer->top + origin.y + kClickSpaceOffset.y + y};
    }
    // A click never lands outside the game's window.
    if (!outer->Contains(point)) {
        // The caller logs a warning and the click is skipped.
        return std::nullopt;
    }
    return point;
}

void Board::ClickAt(int x, int y, std::string_view control) {
    // Nothing is pressed unless this cycle was asked to perform moves and no stop has been
    // requested.
    if (!performMoves || StopRequested()) {
        return;
    }
    const auto target = ClickToScreen(x, y);
    if (!target) {
        LogWarning("click ", control, " skipped: its point lies outside the game's window");
        return;
    }
    if (HeldByTheUser(control) || !MayPress(control, *target, "")) {
        return;
    }
    LogInfo("click ", control, " at (", target->x, ", ", target->y, ")");
    // The pointer's position is saved first so it can be put back after the click.
    const std::optional<Point> back = platform_.input.PointerPosition();
    mouse.MoveMouseAbsolute(target->x, target->y);
    // Short pauses separate the move, the click and the restore.
    platform_.clock.SleepMs(4);
    ClickPrimary();
    platform_.clock.SleepMs(4);
    mouse.RestorePointer(back);
    // A click is taken to leave the special screen, and a repaint is asked for so the view
    // follows.
    specialShown = false;
    if (onRepaintRequest_) {
        onRepaintRequest_();
    }
}

bool Board::HeldByTheUser(std::string_view control) {
    if (IsInputFree()) {
        return false;
    }
    LogInfo("press of ", control, " held back: the user holds the mouse button");
    return true;
}

bool Board::MayPress(std::string_view control, Point target, std::string_view table) {
    // A browser answers a press within a few hundred milliseconds, and its picture reaches a
    // streamed screen soon after; a screen answered turns into another, a hand takes a card.
    constexpr std::uint64_t kSamePressGapMs = 2000;
    // Five presses unanswered are ten seconds of the same picture.
    constexpr int kUnanswered = 5;
    // The picture may show the game while the desktop already lays its own layer over every
    // window (a streamed screen follows a little late): the press would land on that layer.
    const std::string cover = platform_.input.DesktopOverWindows();
    if (!cover.empty()) {
        // A cover is logged only when it differs from the last one logged, while the waiting
        // status is set every time.
        if (cover != coverSaid_) {
            coverSaid_ = cover;
            LogInfo("press of ", control, " held back: ", cover, " lies over the windows");
        }
        SetStatus(StringId::kWaiting);
        return false;
    }
    coverSaid_.clear();
    std::string press = std::string(control) + " at (" + std::to_string(target.x) + ", " +
                        std::to_string(target.y) + ") on [" + std::string(table) + "]";
    const std::uint64_t now = platform_.clock.TickMs();
    // A press is identified by control, point and table text; a different press starts a new run
    // with count 0.
    if (press != pressRun_.press) {
        pressRun_ = {std::move(press), 0, 0, false};
    } else if (now - pressRun_.lastTick < kSamePressGapMs) {
        if (!pressRun_.heldSaid) {
            pressRun_.heldSaid = true;
            LogInfo("press of ", control, " held back: the picture is as it was at the same press ",
                    now - pressRun_.lastTick,
                    " ms ago, which the browser may not have answered on the screen yet");
        }
        return false;
    }
    pressRun_.lastTick = now;
    // Every allowed repeat counts; from the fifth on the status says so, and the warning is logged
    // only at exactly the fifth.
    if (++pressRun_.count >= kUnanswered) {
        if (pressRun_.count == kUnanswered) {
            LogWarning("the game has not answered ", kUnanswered, " presses of ", control, " at (",
                       target.x, ", ", target.y,
                       "): the presses do not reach it (the desktop may hold the pointer, or a "
                       "window lies over the game and lets its picture through)");
        }
        SetStatusText("Presses do not reach the game");
    }
    return true;
}

void Board::PressSecondary() {
    // Down and up are separate methods, so a caller can hold the secondary button between them.
    platform_.input.Button(mouse.Physical(MouseButton::Secondary), Press::Down);
}

void Board::ReleaseSecondary() {
    platform_.input.Button(mouse.Physical(MouseButton::Secondary), Press::Up);
}

void Board::ClickPrimary() {
    const PhysicalButton button = mouse.Physical(MouseButton::Primary);
    // Down and up are sent one after the other with no pause between them.
    platform_.input.Button(button, Press::Down);
    platform_.input.Button(button, Press::Up);
}

} // namespace tabrovo
