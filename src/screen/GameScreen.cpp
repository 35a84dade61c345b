#include "screen/GameScreen.h"

#include "base/Log.h"
#include "base/Text.h"
#include "image/PixelMatch.h"
#include "image/Regions.h"
#include "screen/Capture.h"
#include "screen/LocateRecorder.h"
#include "screen/Templates.h"
#include "screen/ZoomAdvice.h"
#include "textrecog/GlyphTable.h"

#include <algorithm>
#include <cmath>

namespace tabrovo {
namespace {

// Window texts are read only this far, as the platform's fixed buffers would.
constexpr std::size_t kTitleChars = 249;
constexpr std::size_t kChildTextChars = 16767;
constexpr int kMinCandidateWidth = 450;
constexpr int kMinCandidateHeight = 400;
constexpr std::uint64_t kChordDelayMs = 3000;
constexpr int kAnchorTolerance = GameScreen::AnchorTolerance();
constexpr int kBarTolerance = 35;
constexpr int kTrackingPhase = 7;
constexpr int kTrackingReach = 25;
// The end panel's digits read by similarity: a glyph farther than this (RMS over its pixels,
// 0 to 255) is not looked at, and another character must lie this much farther than the one
// read at its place.
constexpr double kEndPanelAbsent = 36.0;
constexpr double kEndPanelMargin = 12.0;
// A pixel of the number's strip this far from black on some channel is ink.
constexpr int kEndPanelInk = 64;
// What the readings around a found origin (or bar) look at: the end-of-game panel with its
// bar checks and its token count.
struct Reach {
    int left, top, right, bottom;
};
constexpr Reach kAroundOrigin{180, 150, 290, 100};
// The game's area around its anchor at 1:1, as the readings capture it: the zoom watches it
// for the page being drawn anew.
constexpr CornerRect kGameArea{-22, -66, 488, 314};

bool Contains(std::string_view text, std::string_view fragment) {
    return text.find(fragment) != std::string_view::npos;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view fragment) {
    return Contains(ToLowerAscii(text), ToLowerAscii(fragment));
}

std::string Truncated(std::string text, std::size_t length) {
    if (text.size() > length) {
        text.resize(length);
    }
    return text;
}

// Where nobody watches the search, it reports to this one, so that it reads straight on.
class IgnoringObserver final : public LocateObserver {
public:
    void LookStarted() override {}
    void WindowChosen(WindowHandle, const Rect&, WindowChange) override {}
    void PictureRead(const ScreenState&) override {}
    void RegionSearched(int, const CornerRect&, RegionResult, Point, const ScreenState&) override {}
    void ScaleMeasured(int, const std::optional<ScaledMatch>&) override {}
    void Found(Point) override {}
    void Lost(std::string_view) override {}
};

} // namespace

GameScreen::GameScreen(WindowSystem& windows, ScreenCapture& capture, InputSystem& input,
                       Clock& clock, Mouse& mouse, const BitmapResources& resources)
    : recogniser(screen_), windows_(windows), capture_(capture), input_(input), clock_(clock),
      mouse_(mouse), anchor_(LoadTemplateBitmap(kAnchorId, resources)),
      bar_(LoadTemplateBitmap(kBarId, resources)),
      wideBar_(LoadTemplateBitmap(kWideBarId, resources)), scaledAnchor_(anchor_, kDetectedScales) {
}

GameScreen::~GameScreen() = default;

void GameScreen::SetObserver(LocateObserver* observer) {
    recorder_.reset();
    observer_ = observer;
}

void GameScreen::AttachFindings(LocateFindings* findings) {
    if (findings == nullptr) {
        SetObserver(nullptr);
        return;
    }
    if (recorder_ == nullptr || &recorder_->Target() != findings) {
        recorder_ = std::make_unique<LocateRecorder>(*findings, *this, windows_, capture_);
    }
    observer_ = recorder_.get();
}

LocateFindings* GameScreen::Findings() const {
    return recorder_ != nullptr ? &recorder_->Target() : nullptr;
}

LocateObserver& GameScreen::Observer() const {
    static IgnoringObserver ignoring;
    return observer_ != nullptr ? *observer_ : ignoring;
}

int GameScreen::CollectCandidateWindows(std::vector<WindowHandle>& out) const {
    const std::size_t before = out.size();
    for (const WindowHandle candidate : windows_.TopLevelWindows()) {
        if (!windows_.IsVisible(candidate) || windows_.IsMinimised(candidate)) {
            continue;
        }
        const std::string title = Truncated(windows_.Title(candidate), kTitleChars);
        if (title.empty()) {
            continue;
        }
        // Panels, docks, the desktop itself and the shell's own windows are furniture; which
        // windows those are is the desktop's to say.
        if (windows_.IsDesktopFurniture(candidate)) {
            continue;
        }
        const auto rect = windows_.OuterRect(candidate);
        if (!rect || rect->Width() <= kMinCandidateWidth || rect->Height() <= kMinCandidateHeight) {
            continue;
        }
        out.push_back(candidate);
    }
    return static_cast<int>(out.size() - before);
}

bool GameScreen::FindGameWindow() {
    window = kNoWindow;
    if (cachedGameWindow != kNoWindow && windows_.IsWindow(cachedGameWindow) &&
        windows_.IsVisible(cachedGameWindow) && !windows_.IsMinimised(cachedGameWindow) &&
        cachedGameWindow != windows_.DesktopWindow()) {
        window = cachedGameWindow;
        return true;
    }
    std::vector<WindowHandle> candidates;
    CollectCandidateWindows(candidates);
    const bool located = originX != 0 || originY != 0;
    for (const WindowHandle candidate : candidates) {
        // The program's own windows are never the game's, even one that shows a picture of
        // it (the findings window).
        if (windows_.IsOwnWindow(candidate) || candidate == windows_.DesktopWindow() ||
            window != kNoWindow) {
            continue;
        }
        window = candidate;
        if (located && cachedGameWindow == kNoWindow) {
            // Remember the window only when the game's origin is really its own pixel, that
            // is when no other window covers the game there.
            const Point origin = WindowPointToScreen(window, originX, originY);
            if (TopLevelAncestor(windows_.WindowFromPoint(origin)) == window) {
                cachedGameWindow = window;
            }
        }
        if (located && cachedGameWindow != window) {
            cachedGameWindow = kNoWindow;
            window = kNoWindow;
            return false;
        }
    }
    return window != kNoWindow;
}

CornerRect GameScreen::SearchRect(int phase, int width, int height) const {
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    switch (phase) {
    case 1:
        return {0, 0, halfWidth, halfHeight};
    case 2:
        return {halfWidth, 0, width, halfHeight};
    case 3:
        return {0, halfHeight, halfWidth, height};
    case 4:
        return {halfWidth, halfHeight, width, height};
    case 5:
        return {halfWidth - 30, 0, halfWidth + 30, height};
    case 6:
        return {0, halfHeight - 30, width, halfHeight + 30};
    default:
        return {foundPoint.x - kTrackingReach, foundPoint.y - kTrackingReach,
                foundPoint.x + kTrackingReach, foundPoint.y + kTrackingReach};
    }
}

void GameScreen::NoteCandidates(LocateFindings& findings) const {
    std::vector<WindowHandle> candidates;
    CollectCandidateWindows(candidates);
    findings.candidates.clear();
    for (const WindowHandle candidate : candidates) {
        findings.candidates.push_back({candidate, windows_.ClassName(candidate),
                                       windows_.Title(candidate),
                                       windows_.OuterRect(candidate).value_or(Rect{})});
    }
    findings.zoom.desktopScale = windows_.DesktopScalePercent();
}

bool GameScreen::Fail(std::string_view reason) {
    if (located_) {
        LogInfo("game lost: ", reason);
        located_ = false;
    }
    originX = 0;
    originY = 0;
    found = false;
    screen_.matchTolerance = 0;
    Observer().Lost(reason);
    return false;
}

bool GameScreen::Locate() {
    Observer().LookStarted();
    if (!FindGameWindow()) {
        return Fail("no window shows it");
    }
    if (mouse_.IsMouseButtonDown(MouseButton::Primary)) {
        return Fail("the mouse button is held");
    }
    const auto rect = windows_.OuterRect(window);
    if (!rect) {
        return Fail("its window has gone");
    }
    currentRect = *rect;
    Observer().WindowChosen(window, currentRect,
                            window != lastWindow ? WindowChange::New : WindowChange::Same);
    if (currentRect.Width() != previousRect.Width() ||
        currentRect.Height() != previousRect.Height()) {
        found = false;
    }
    previousRect = currentRect;
    const std::uint64_t now = clock_.TickMs();
    if (!started_) {
        started_ = true;
        windowChangeTime = now;
    }
    if (window != lastWindow) {
        found = false;
        if (window != kNoWindow) {
            chordPending = true;
            windowChangeTime = now;
            drawScale = 100;
            zoom_.Reset();
            zoomBusy_ = false;
            zoomStepsLogged_ = 0;
            everyScaleAnchor_.reset();
            scaledAt_.reset();
            resampled_.reset();
        }
    }
    if (chordPending && windows_.ForegroundWindow() == window &&
        now - windowChangeTime >= kChordDelayMs) {
        chordPending = false;
        // Control+0 undoes a page zoom that hides the game. A game read 1:1 has none to undo
        // (on a scaled desktop the chord would only undo the zoom that made it so), and one
        // drawn at another scale gets it from the zoom itself. Where the program may press
        // nothing (a desktop that takes no input, or a look for the user's report), the zoom
        // is left to the user: the findings say which.
        if (windows_.IsBrowserWindow(window) && input_.CanSendInput() && !found &&
            zoom_.Phase() == ZoomPhase::Idle && drawScale == 100) {
            // The rotation may not have come to where the game shows scaled yet: a whole look
            // first, so that such a game gets the zoom, which starts with Control+0 too.
            ReadWindow();
            if (const auto match =
                    MeasureScale({0, 0, currentRect.Width(), currentRect.Height()}, false)) {
                FeedZoom({now, false, match->scalePercent, GameAreaDigest(), ZoomHasKeys()});
            } else {
                SendZoomKeys(ZoomKeys::Reset);
            }
        }
    }
    lastWindow = window;
    // Where the program may press nothing, no zoom comes: the game is searched for as it is.
    if ((zoom_.Phase() == ZoomPhase::Settling || zoom_.Phase() == ZoomPhase::WaitingForKeys) &&
        input_.CanSendInput()) {
        return LookWhileZooming();
    }

    if (resampled_) {
        // A game read by similarity is followed where it was, at its scale.
        const double scale = resampled_->scale;
        const int reach = static_cast<int>(std::ceil(kTrackingReach * scale));
        const Point corner = AnchorCornerInArea();
        const int left = static_cast<int>(std::floor(resampled_->TargetX(corner.x)));
        const int top = static_cast<int>(std::floor(resampled_->TargetY(corner.y)));
        const CornerRect around{left - reach, top - reach,
                                left + static_cast<int>(anchor_.Width() * scale) + reach,
                                top + static_cast<int>(anchor_.Height() * scale) + reach};
        ReadArea(around);
        if (LocateResampled(around, scale)) {
            return true;
        }
        // At the end of a game the site's panel covers the anchor: the game stays where it was.
        if (FindEndPanel(PanelClick::No) == 'X') {
            Observer().Found(GetOrigin());
            return true;
        }
        resampled_.reset();
        found = false;
    }
    searchPhase = searchPhase + 1 >= kTrackingPhase ? 1 : searchPhase + 1;
    if (found) {
        searchPhase = kTrackingPhase;
    }
    const CornerRect region = SearchRect(searchPhase, currentRect.Width(), currentRect.Height());
    // Only the region is read: on a large window the rest would cost more than the search.
    ReadArea(region);
    screen_.matchTolerance = kAnchorTolerance;
    Point at;
    if (FindTemplateInRegion(screen_, anchor_, at, region)) {
        Observer().RegionSearched(searchPhase, region, RegionResult::Anchor, at, screen_);
        if (!AnchorBlurred(at)) {
            return Found(at);
        }
        // Drawn 1:1 but not pixel for pixel: the desktop resampled the page (a browser that
        // draws at 2 on a desktop at 1.5, zoomed to 67 %), and the rest of the game lies
        // fractions of a pixel off. The zoom goes back to 100 %, where the game is drawn
        // largest and read by similarity.
        if (zoom_.Phase() != ZoomPhase::GaveUp && input_.CanSendInput()) {
            return ZoomBackForResampling("its anchor is blurred");
        }
        if (LocateResampled(AroundScaledAnchor(at, 1.0), 1.0)) {
            return true;
        }
        return Fail("its window shows it resampled, and not for sure where");
    }
    if (!FindBar(region, at)) {
        Observer().RegionSearched(searchPhase, region, RegionResult::Nothing, at, screen_);
        const auto match = NoticeScale(region);
        // No zoom draws the game 1:1 (or the desktop resamples it anyway), or the program may
        // press no zoom key here: it is read at the scale it is drawn at, by similarity.
        // NoticeScale read the whole window.
        if (match && (zoom_.Phase() == ZoomPhase::GaveUp || !input_.CanSendInput()) &&
            LocateResampled(AroundScaledAnchor(match->centre, match->scale), match->scale)) {
            return true;
        }
        return Fail("its window no longer shows it where it was");
    }
    SnapshotAround(at);
    if (!VerifyBar(at)) {
        Observer().RegionSearched(searchPhase, region, RegionResult::UnverifiedBar, at, screen_);
        return Fail("its window no longer shows it where it was");
    }
    Observer().RegionSearched(searchPhase, region, RegionResult::Bar, at, screen_);
    return Found(at);
}

bool GameScreen::ZoomBackForResampling(std::string_view evidence) {
    const ZoomKeys keys = zoom_.Resampled(windows_.DesktopScalePercent());
    LogInfo("game in window ", window, " drawn 1:1 but resampled by the desktop (", evidence,
            "): no zoom gives back its pixels; the zoom is set back to 100 % and the game read "
            "by similarity");
    everyScaleAnchor_.reset();
    zoomBusy_ = false;
    SendZoomKeys(keys);
    return Fail("its window shows it resampled; the zoom is set back to 100 %");
}

bool GameScreen::Found(Point at) {
    // What the game's readings around its origin need.
    SnapshotAround(at);
    drawScale = 100;
    scaledAt_.reset();
    resampled_.reset();
    if (zoom_.Phase() != ZoomPhase::Idle) {
        FeedZoom({clock_.TickMs(), true, 100, 0, ZoomHasKeys()});
        // The steps on the way showed the game at no clean scale: the desktop resamples the
        // browser's picture, and the 1:1 the zoom reached is the page's pixels only nearly
        // (some columns doubled, some dropped), which no 1:1 reading survives.
        if (zoom_.Phase() == ZoomPhase::Idle && input_.CanSendInput() &&
            zoom_.StepsShowedNoScale()) {
            return ZoomBackForResampling("the zoom's steps showed it at no clean scale");
        }
    }
    // Where the desktop resamples every program's picture, a game drawn 1:1 is a page zoomed
    // (by the steps, or by the user) to a near 1:1.
    if (windows_.ResamplesPictures() && input_.CanSendInput() &&
        zoom_.Phase() != ZoomPhase::GaveUp) {
        return ZoomBackForResampling(
            "the desktop's scale is fractional, and programs cannot draw at it themselves");
    }
    return TakeOrigin(at, !located_ || window != loggedWindow_, "", true);
}

bool GameScreen::TakeOrigin(Point at, bool announce, std::string_view how, bool tracked) {
    if (announce) {
        LogInfo("game found in window ", window, " of class \"", windows_.ClassName(window),
                "\" at (", currentRect.left, ", ", currentRect.top, "), origin (", at.x, ", ", at.y,
                ")", how);
        located_ = true;
        loggedWindow_ = window;
    }
    foundPoint = at;
    originX = at.x;
    originY = at.y;
    found = tracked;
    screen_.matchTolerance = 0;
    Observer().Found(at);
    return true;
}

bool GameScreen::AnchorBlurred(Point at) const {
    // A page drawn 1:1 shows the anchor's own pixels; resampled, every edge of the artwork
    // softens. A pixel counts as changed beyond what a colour profile or a rounding moves it.
    constexpr int kChanged = 12;
    constexpr int kBlurredShare = 10; // percent of the anchor's pixels
    const Bitmap& picture = screen_.windowSnapshot;
    // A match is named by the anchor's centre pixel.
    const Point origin{screen_.snapshotOrigin.x + anchor_.Width() / 2,
                       screen_.snapshotOrigin.y + anchor_.Height() / 2};
    int changed = 0;
    for (int y = 0; y < anchor_.Height(); ++y) {
        const int row = at.y + y - origin.y;
        if (row < 0 || row >= picture.Height()) {
            return false;
        }
        for (int x = 0; x < anchor_.Width(); ++x) {
            const int column = at.x + x - origin.x;
            if (column < 0 || column >= picture.Width()) {
                return false;
            }
            const std::uint32_t seen = picture.Row(row)[column];
            const std::uint32_t own = anchor_.Row(y)[x];
            for (int shift = 0; shift < 24; shift += 8) {
                const int difference = static_cast<int>((seen >> shift) & 0xFFu) -
                                       static_cast<int>((own >> shift) & 0xFFu);
                if (std::abs(difference) > kChanged) {
                    ++changed;
                    break;
                }
            }
        }
    }
    return changed * 100 > kBlurredShare * anchor_.Width() * anchor_.Height();
}

const ResampledReference& GameScreen::ResampledTemplate(int id, int percent, ResampleFilter model) {
    auto& slot = resampledTemplates_[{id, percent, model}];
    if (!slot) {
        const Bitmap& reference = id == kBarId ? bar_ : id == kWideBarId ? wideBar_ : anchor_;
        slot =
            std::make_unique<ResampledReference>(reference, std::nullopt, percent / 100.0, model);
    }
    return *slot;
}

CornerRect GameScreen::AroundScaledAnchor(Point centre, double scale) const {
    // The outline's match names the anchor's centre to a pixel or two, at a scale within some
    // 8 %: the similarity looks a few pixels around it, not through the whole window.
    constexpr int kReach = 6;
    const int halfWidth = static_cast<int>(std::ceil(anchor_.Width() * scale * 1.1 / 2));
    const int halfHeight = static_cast<int>(std::ceil(anchor_.Height() * scale * 1.1 / 2));
    return {std::max(0, centre.x - halfWidth - kReach), std::max(0, centre.y - halfHeight - kReach),
            std::min(currentRect.Width() - 1, centre.x + halfWidth + kReach),
            std::min(currentRect.Height() - 1, centre.y + halfHeight + kReach)};
}

namespace {

// An offset from the game's origin at 1:1, as many screen pixels as the game is drawn at.
int ScaledOffset(double offset, double scale) {
    return static_cast<int>(std::lround(offset * scale));
}

// The reference wherever it lies whole in the picture, within `limit`.
std::optional<ResampledReference::Found> FindAnywhere(const ResampledReference& reference,
                                                      const Bitmap& picture, double limit) {
    const Size drawn = reference.DrawnSize();
    const Rect places{0, 0, picture.Width() - drawn.width + 1, picture.Height() - drawn.height + 1};
    if (places.right <= 0 || places.bottom <= 0) {
        return std::nullopt;
    }
    return reference.Find(picture, places, limit);
}

} // namespace

bool GameScreen::LocateResampled(const CornerRect& region, double measured) {
    // Below 1:1 a game pixel covers less than a screen pixel and its strokes merge with what
    // lies beside them: it is never read so.
    constexpr double kSmallest = 1.0;
    // The scale measured by the anchor's outline holds within some 8 %; the scales a desktop
    // draws at are few, and the closest match among them names it exactly.
    constexpr double kMeasuredWithin = 0.1;
    Bitmap scratch;
    const Bitmap& picture = RegionOf(screen_, region, scratch);
    const int desktop = windows_.DesktopScalePercent();
    std::vector<int> percents;
    for (const int percent : kDesktopScales) {
        const double scale = percent / 100.0;
        if (scale >= kSmallest && std::abs(scale - measured) <= kMeasuredWithin * measured) {
            percents.push_back(percent);
        }
    }
    if (desktop / 100.0 >= kSmallest &&
        std::abs(desktop / 100.0 - measured) <= kMeasuredWithin * measured &&
        std::find(percents.begin(), percents.end(), desktop) == percents.end()) {
        percents.push_back(desktop);
    }
    // How the desktop resamples: without a GPU, each screen pixel takes the one under it; with
    // one, the browser's picture at the whole scale above is sampled linearly; an X11 browser
    // under a scaled desktop is drawn at 1 and stretched linearly. The model nearest the anchor
    // is the one its readings use.
    constexpr ResampleFilter kModels[] = {ResampleFilter::Nearest, ResampleFilter::SharpBilinear,
                                          ResampleFilter::Bilinear};
    std::optional<ResampledReference::Found> best;
    int bestPercent = 0;
    ResampleFilter bestModel = ResampleFilter::Bilinear;
    for (const int percent : percents) {
        for (const ResampleFilter model : kModels) {
            const ResampledReference& reference = ResampledTemplate(kAnchorId, percent, model);
            const double limit =
                best ? std::min(best->distance, reference.ThereWithin()) : reference.ThereWithin();
            if (const auto at = FindAnywhere(reference, picture, limit);
                at && (!best || at->distance < best->distance)) {
                best = at;
                bestPercent = percent;
                bestModel = model;
            }
        }
    }
    if (!best) {
        return false;
    }
    const double scale = bestPercent / 100.0;
    const Point corner = AnchorCornerInArea();
    return FoundResampled(
        {scale, region.x0 + best->x - corner.x * scale, region.y0 + best->y - corner.y * scale},
        bestModel, best->distance);
}

Point GameScreen::AnchorCornerInArea() const {
    // The origin is the anchor's centre pixel (halves rounded down), which lies at the area's
    // corner less kGameArea's.
    return {-kGameArea.x0 - anchor_.Width() / 2, -kGameArea.y0 - anchor_.Height() / 2};
}

bool GameScreen::FoundResampled(const Placement& placement, ResampleFilter model, double distance) {
    const int percent = static_cast<int>(std::lround(placement.scale * 100));
    // The origin is the screen pixel that shows the middle of the anchor's centre pixel, as
    // a 1:1 search names it.
    const Point at{static_cast<int>(std::floor(placement.TargetX(-kGameArea.x0 + 0.5))),
                   static_cast<int>(std::floor(placement.TargetY(-kGameArea.y0 + 0.5)))};
    const bool announce = !resampled_ || std::abs(resampled_->scale - placement.scale) > 1e-9 ||
                          model != resampledModel_ || !located_ || window != loggedWindow_;
    resampled_ = placement;
    resampledModel_ = model;
    resampledDistance_ = distance;
    // What the end-of-game panel's look around the origin needs, at the scale.
    ReadArea({at.x - static_cast<int>(kAroundOrigin.left * placement.scale),
              at.y - static_cast<int>(kAroundOrigin.top * placement.scale),
              at.x + static_cast<int>(kAroundOrigin.right * placement.scale),
              at.y + static_cast<int>(kAroundOrigin.bottom * placement.scale)});
    drawScale = percent;
    scaledAt_ = at;
    scaledBy_ = placement.scale;
    scaleMisses_ = 0;
    // The 1:1 tracking does not follow a resampled game: its own does.
    return TakeOrigin(at, announce,
                      ", drawn at " + std::to_string(percent) +
                          " % and resampled by the desktop (" + std::string(FilterName(model)) +
                          "): read by similarity (the anchor lies " + FormatFixed(distance, 1) +
                          " from its drawing)",
                      false);
}

void GameScreen::SnapshotAround(Point at) {
    ReadArea({at.x - kAroundOrigin.left, at.y - kAroundOrigin.top, at.x + kAroundOrigin.right,
              at.y + kAroundOrigin.bottom});
}

void GameScreen::ReadArea(const CornerRect& area) {
    SnapshotWindowArea(screen_, windows_, capture_, window, area);
    Observer().PictureRead(screen_);
}

void GameScreen::ReadWindow() {
    SnapshotWindow(screen_, windows_, capture_, window);
    Observer().PictureRead(screen_);
}

ZoomSituation GameScreen::ZoomState() const {
    return {drawScale,
            windows_.DesktopScalePercent(),
            zoom_.Phase(),
            zoom_.Failure(),
            zoom_.DeviceScale(),
            input_.CanSendInput(),
            window != kNoWindow && ZoomHasKeys(),
            input_.InputGiven()};
}

bool GameScreen::FindBar(const CornerRect& region, Point& at) {
    screen_.matchTolerance = kBarTolerance;
    return FindTemplateInRegion(screen_, bar_, at, region) ||
           FindTemplateInRegion(screen_, wideBar_, at, region);
}

// The site's panel shows its bar beside a dark button with an orange mark, above or below;
// a bar found without them is something else on the page.
bool GameScreen::VerifyBar(Point at) const {
    const CornerRect darkArea{at.x + 35, at.y - 8, at.x + 140, at.y + 10};
    const bool dark = CountColourInRegion(screen_, 0x212121, darkArea, 5) >= 50 ||
                      CountColourInRegion(screen_, 0x000000, darkArea, 5) >= 50;
    const bool orange =
        CountColourInRegion(screen_, 0x0096FF, {at.x + 20, at.y + 12, at.x + 30, at.y + 28}, 35) >=
            10 ||
        CountColourInRegion(screen_, 0x0096FF, {at.x + 20, at.y - 23, at.x + 30, at.y - 7}, 35) >=
            10;
    return dark && orange;
}

char GameScreen::FindEndPanel(PanelClick click) {
    if (resampled_) {
        return FindEndPanelResampled(click);
    }
    const CornerRect region{originX - 69, originY - 24, originX + 142, originY + 69};
    Point at;
    if (!FindBar(region, at) || !VerifyBar(at)) {
        screen_.matchTolerance = 0;
        return '.';
    }
    if (click == PanelClick::Yes) {
        const Rect button{at.x + 11, at.y - 6, at.x + 123, at.y + 21};
        const Point corner = WindowPointToScreen(window, 0, 0);
        LogInfo("click endpanel-continue in (", corner.x + button.left, ", ", corner.y + button.top,
                ")-(", corner.x + button.right, ", ", corner.y + button.bottom, ")");
        mouse_.ClickInRect(window, button, MouseButton::Primary, CursorRestore::Yes,
                           ClickCount::Single, 0, 0);
    }
    screen_.matchTolerance = 0;
    return 'X';
}

char GameScreen::FindEndPanelResampled(PanelClick click) {
    const double scale = resampled_->scale;
    const auto scaled = [scale](double offset) { return ScaledOffset(offset, scale); };
    // Where the 1:1 search looks for the bar's centre, widened by the bar's size drawn.
    const int reach = static_cast<int>(std::ceil(wideBar_.Width() * scale)) + 2;
    const CornerRect region{originX - scaled(69) - reach, originY - scaled(24) - reach,
                            originX + scaled(142) + reach, originY + scaled(69) + reach};
    ReadArea({region.x0 - scaled(180), region.y0 - scaled(40), region.x1 + scaled(160),
              region.y1 + scaled(40)});
    Bitmap scratch;
    const Bitmap& picture = RegionOf(screen_, region, scratch);
    const int percent = static_cast<int>(std::lround(scale * 100));
    std::optional<ResampledReference::Found> best;
    const Bitmap* bar = nullptr;
    for (const int id : {kBarId, kWideBarId}) {
        const ResampledReference& reference = ResampledTemplate(id, percent, resampledModel_);
        if (const auto at = FindAnywhere(reference, picture, reference.ThereWithin());
            at && (!best || at->distance < best->distance)) {
            best = at;
            bar = id == kBarId ? &bar_ : &wideBar_;
        }
    }
    if (!best) {
        return '.';
    }
    // The bar's centre pixel, as the 1:1 search names a match, and the panel's dark button and
    // orange mark beside it, all at the scale: a colour's inside keeps its own pixels through
    // any resampling, so the counts grow with the area.
    const Point at{
        static_cast<int>(std::floor(region.x0 + best->x + (bar->Width() / 2 + 0.5) * scale)),
        static_cast<int>(std::floor(region.y0 + best->y + (bar->Height() / 2 + 0.5) * scale))};
    const double area = scale * scale;
    const auto count = [&](ColorRef colour, int x0, int y0, int x1, int y1, int tolerance) {
        return CountColourInRegion(
            screen_, colour,
            {at.x + scaled(x0), at.y + scaled(y0), at.x + scaled(x1), at.y + scaled(y1)},
            tolerance);
    };
    const int darkWanted = static_cast<int>(50 * area);
    const int orangeWanted = static_cast<int>(10 * area);
    const bool dark = count(0x212121, 35, -8, 140, 10, 5) >= darkWanted ||
                      count(0x000000, 35, -8, 140, 10, 5) >= darkWanted;
    const bool orange = count(0x0096FF, 20, 12, 30, 28, 35) >= orangeWanted ||
                        count(0x0096FF, 20, -23, 30, -7, 35) >= orangeWanted;
    if (!dark || !orange) {
        return '.';
    }
    if (click == PanelClick::Yes) {
        const Rect button{at.x + scaled(11), at.y + scaled(-6), at.x + scaled(123),
                          at.y + scaled(21)};
        const Point corner = WindowPointToScreen(window, 0, 0);
        LogInfo("click endpanel-continue in (", corner.x + button.left, ", ", corner.y + button.top,
                ")-(", corner.x + button.right, ", ", corner.y + button.bottom, ")");
        mouse_.ClickInRect(window, button, MouseButton::Primary, CursorRestore::Yes,
                           ClickCount::Single, 0, 0);
    }
    return 'X';
}

int GameScreen::ReadEndPanelTokens() {
    if (resampled_) {
        return ReadEndPanelTokensResampled();
    }
    recogniser.SetSource(window, kTokenGlyphSet);
    const std::string text =
        recogniser.ReadText({originX - 176, originY - 146, originX - 107, originY - 126}, 0xFFFFFF,
                            0x000000, 25, 1, TextRecog::Trim::On);
    return ParseNumber(text);
}

int GameScreen::ReadEndPanelTokensResampled() {
    const double scale = resampled_->scale;
    const int percent = static_cast<int>(std::lround(scale * 100));
    if (resampledGlyphs_.empty() || glyphsDrawnFor_ != std::pair{percent, resampledModel_}) {
        resampledGlyphs_.clear();
        for (GlyphPicture& glyph : GlyphPictures(kTokenGlyphSet, 0xFFFFFF, 0x000000)) {
            resampledGlyphs_.push_back(
                {glyph.character, std::make_unique<ResampledReference>(glyph.picture, std::nullopt,
                                                                       scale, resampledModel_)});
        }
        glyphsDrawnFor_ = {percent, resampledModel_};
        lastEndPanel_.reset();
    }
    // The strip the 1:1 reader cuts glyphs from, at the scale, with a pixel or two to spare for
    // where the origin's pixel lies in the game's.
    const auto scaled = [scale](double offset) { return ScaledOffset(offset, scale); };
    const CornerRect strip{originX + scaled(-176) - 2, originY + scaled(-146) - 2,
                           originX + scaled(-107) + 2, originY + scaled(-126) + 2};
    ReadArea(strip);
    Bitmap scratch;
    const Bitmap& picture = RegionOf(screen_, strip, scratch);
    // The panel stays a while and is read at each look: the same strip reads the same.
    const std::uint64_t digest =
        PixelDigest(picture, {0, 0, picture.Width() - 1, picture.Height() - 1});
    if (lastEndPanel_ && lastEndPanel_->first == digest) {
        return lastEndPanel_->second;
    }
    const int tokens = ReadGlyphsResampled(picture);
    lastEndPanel_ = {digest, tokens};
    return tokens;
}

int GameScreen::ReadGlyphsResampled(const Bitmap& picture) const {
    const double scale = resampled_->scale;

    // Each glyph wherever it lies along the strip: its nearest place in each column.
    struct Seen {
        double x;
        double right;
        double distance;
        char character;
        double there;
    };
    std::vector<Seen> seen;
    for (const ResampledGlyph& glyph : resampledGlyphs_) {
        const Size drawn = glyph.reference->DrawnSize();
        const double there = glyph.reference->ThereWithin();
        for (int column = 0; column + drawn.width <= picture.Width(); ++column) {
            const Rect places{column, 0, column + 1, picture.Height() - drawn.height + 1};
            if (const auto at = glyph.reference->Find(picture, places, kEndPanelAbsent)) {
                seen.push_back({at->x, at->x + drawn.width, at->distance, glyph.character, there});
            }
        }
    }
    // The nearest first: each glyph taken where no glyph taken before lies. The records hold
    // a column of background on either side, which neighbours share.
    std::sort(seen.begin(), seen.end(),
              [](const Seen& a, const Seen& b) { return a.distance < b.distance; });
    const double shared = scale + 0.5;
    const auto overlap = [shared](const Seen& a, const Seen& b) {
        return a.x < b.right - shared && b.x < a.right - shared;
    };
    std::vector<Seen> taken;
    for (const Seen& candidate : seen) {
        if (std::none_of(taken.begin(), taken.end(),
                         [&](const Seen& t) { return overlap(t, candidate); })) {
            taken.push_back(candidate);
        }
    }
    // Ink that no glyph taken explains is a glyph not read (smudged, covered, or a face the
    // table lacks): the number is not read.
    for (int column = 0; column < picture.Width(); ++column) {
        const bool explained = std::any_of(taken.begin(), taken.end(), [&](const Seen& t) {
            return column >= t.x - 0.5 && column + 1 <= t.right + 0.5;
        });
        bool ink = false;
        for (int y = 0; y < picture.Height() && !ink; ++y) {
            ink = !ChannelsMatch(picture.Row(y)[column], 0x000000, kEndPanelInk - 1);
        }
        if (!explained && ink) {
            LogInfo("end-of-game panel's number not read by similarity: ink at column ", column,
                    " of its strip is no glyph's");
            return 0;
        }
    }
    std::string text;
    std::sort(taken.begin(), taken.end(), [](const Seen& a, const Seen& b) { return a.x < b.x; });
    for (const Seen& glyph : taken) {
        // Not read unless it is clearly the glyph, and no other character comes near it at
        // its place; a number half read is no number.
        const bool clear = glyph.distance <= glyph.there;
        const bool alone = std::none_of(seen.begin(), seen.end(), [&](const Seen& other) {
            return other.character != glyph.character && overlap(other, glyph) &&
                   other.distance < glyph.distance + kEndPanelMargin;
        });
        if (!clear || !alone) {
            LogInfo("end-of-game panel's number not read by similarity: '", text, "' and then ",
                    clear ? "a glyph another comes near" : "a glyph seen only dimly", " (",
                    FormatFixed(glyph.distance, 1), ")");
            return 0;
        }
        text += glyph.character;
    }
    return ParseNumber(text);
}

void GameScreen::DefaceGame(Bitmap& picture) const {
    // Magenta is far from every colour of the anchor and the bars; a line through a match's
    // middle row and column, as thick as a pixel of the match is drawn, breaks it at every
    // sub-pixel sampling.
    constexpr ColorRef kCrossedOut = MakeColorRef(255, 0, 255);
    constexpr int kMostPlaces = 64;
    const auto cross = [&](Point centre, Size size, double scale) {
        const int thick = static_cast<int>(std::ceil(scale));
        const int halfWidth = static_cast<int>(size.width * scale / 2) + 1;
        const int halfHeight = static_cast<int>(size.height * scale / 2) + 1;
        for (int y = centre.y - halfHeight; y <= centre.y + halfHeight; ++y) {
            for (int x = centre.x - halfWidth; x <= centre.x + halfWidth; ++x) {
                const bool onLine = (x >= centre.x && x < centre.x + thick) ||
                                    (y >= centre.y && y < centre.y + thick);
                if (onLine && x >= 0 && y >= 0 && x < picture.Width() && y < picture.Height()) {
                    picture.SetPixel(x, y, kCrossedOut);
                }
            }
        }
    };
    const std::pair<const Bitmap*, int> references[] = {
        {&anchor_, kAnchorTolerance}, {&bar_, kBarTolerance}, {&wideBar_, kBarTolerance}};
    for (const auto& [reference, tolerance] : references) {
        Point at;
        for (int i = 0; i < kMostPlaces && FindTemplate(picture, *reference, at, tolerance); ++i) {
            cross(at, reference->GetSize(), 1.0);
        }
    }
    for (int i = 0; i < kMostPlaces; ++i) {
        const auto match = scaledAnchor_.Find(picture, kAnchorTolerance);
        if (!match) {
            break;
        }
        cross(match->centre, anchor_.GetSize(), match->scale);
    }
}

bool GameScreen::ZoomHasKeys() const {
    return input_.InputGiven() && windows_.ForegroundWindow() == window;
}

// Control+0 sets the browser's zoom back to 100 %, at which the game's pixels are the
// references' own on an unscaled desktop; Control+minus steps it one level down.
void GameScreen::SendZoomKeys(ZoomKeys keys) {
    if (keys == ZoomKeys::None) {
        return;
    }
    const Key key = keys == ZoomKeys::Reset ? Key::Digit0 : Key::Minus;
    input_.KeyEvent(Key::Control, Press::Down);
    input_.KeyEvent(key, Press::Down);
    input_.KeyEvent(key, Press::Up);
    input_.KeyEvent(Key::Control, Press::Up);
}

void GameScreen::FeedZoom(const ZoomLook& look) {
    const ZoomPhase before = zoom_.Phase();
    const ZoomKeys keys = zoom_.Look(look);
    const std::vector<ZoomStep>& steps = zoom_.Steps();
    if (keys == ZoomKeys::Reset &&
        (before == ZoomPhase::Idle || before == ZoomPhase::WaitingForKeys)) {
        LogInfo("zoom started in window ", window, ": the game is drawn at ", look.scalePercent,
                " %");
    } else if (keys == ZoomKeys::Reset && before == ZoomPhase::Settling && steps.size() == 1) {
        LogInfo("zoom of window ", window,
                " started again: its last key changed nothing (it may have gone to another "
                "window)");
    }
    if (zoomStepsLogged_ > steps.size()) {
        zoomStepsLogged_ = 0;
    }
    // Each step once it is done, with what it drew.
    for (; zoomStepsLogged_ < steps.size(); ++zoomStepsLogged_) {
        const ZoomStep& step = steps[zoomStepsLogged_];
        const bool last = zoomStepsLogged_ + 1 == steps.size();
        if (last && zoom_.Phase() == ZoomPhase::Settling) {
            break;
        }
        LogInfo("zoom step ", zoomStepsLogged_ + 1, " in window ", window, ": ",
                ToString(step.keys), ", then the game is drawn ",
                step.scalePercent == 100 ? std::string("1:1")
                : step.scalePercent == 0 ? std::string("at no scale the program knows")
                                         : "at about " + std::to_string(step.scalePercent) + " %",
                step.changed ? "" : " (the page did not change)");
    }
    if (before != ZoomPhase::Idle && zoom_.Phase() == ZoomPhase::Idle && look.fullSize) {
        if (zoom_.DeviceScale() > 100) {
            LogInfo("zoom of window ", window, " set to ", zoom_.ZoomSet(), " % for a scale of ",
                    zoom_.DeviceScale(), " %");
        } else {
            LogInfo("zoom of window ", window, " set to 100 %");
        }
    }
    if (before != ZoomPhase::GaveUp && zoom_.Phase() == ZoomPhase::GaveUp) {
        LogWarning("no zoom of window ", window, " draws the game 1:1 (", ToString(zoom_.Failure()),
                   "); at 100 % it is drawn at ", zoom_.DeviceScale(), " %",
                   keys == ZoomKeys::Reset ? "; the page is set back to 100 % (Control+0)"
                                           : "; the page is at 100 %");
    }
    if (zoom_.Phase() == ZoomPhase::Idle || zoom_.Phase() == ZoomPhase::GaveUp) {
        everyScaleAnchor_.reset();
    }
    zoomBusy_ = zoom_.Busy();
    if (keys != ZoomKeys::None) {
        SendZoomKeys(keys);
        // A zoom that starts answers the window's own chord too.
        chordPending = false;
    }
}

bool GameScreen::LookWhileZooming() {
    const CornerRect whole{0, 0, currentRect.Width(), currentRect.Height()};
    ReadWindow();
    screen_.matchTolerance = kAnchorTolerance;
    Point at;
    if (FindTemplateInRegion(screen_, anchor_, at, whole)) {
        return Found(at);
    }
    ZoomLook look{clock_.TickMs(), false, 0, GameAreaDigest(), ZoomHasKeys()};
    // The scale is measured only where the zoom decides by it: once the page has settled.
    if (zoom_.Phase() != ZoomPhase::Settling || zoom_.SettlesWith(look.timeMs, look.digest)) {
        const bool thorough = zoom_.Phase() == ZoomPhase::Settling;
        // A page zoomed out draws everything nearer the top-left corner of its window, about
        // which the zoom turns: the game is looked for there first, a fraction of the window.
        std::optional<ScaledMatch> match;
        if (scaledAt_) {
            const int reach = static_cast<int>(anchor_.Width() * scaledBy_) + 24;
            match = MeasureScale({0, 0, std::min(whole.x1, scaledAt_->x + reach),
                                  std::min(whole.y1, scaledAt_->y + reach)},
                                 thorough);
        }
        if (!match) {
            match = MeasureScale(whole, thorough);
        }
        look.scalePercent = match ? match->scalePercent : 0;
    } else {
        look.scalePercent = drawScale != 100 ? drawScale : 0;
    }
    FeedZoom(look);
    return Fail("its window shows it drawn at another scale while the zoom is set");
}

std::optional<ScaledMatch> GameScreen::MeasureScale(const CornerRect& region, bool thorough) {
    Bitmap scratch;
    const Bitmap& picture = RegionOf(screen_, region, scratch);
    auto match = scaledAnchor_.Find(picture, kAnchorTolerance);
    if (!match && thorough) {
        if (!everyScaleAnchor_) {
            everyScaleAnchor_ = std::make_unique<ScaledTemplate>(anchor_, EveryPageScale());
        }
        match = everyScaleAnchor_->Find(picture, kAnchorTolerance);
    }
    if (!match) {
        return std::nullopt;
    }
    // The zoom's looks measure the scale closely; the rotation's cheap scales are common ones
    // already, which the match's own sampling names well enough.
    const ScaleRange range = thorough ? MeasuredScales(picture, anchor_, *match, kAnchorTolerance)
                                      : ScaleRange{match->scale * 0.92, match->scale * 1.08};
    match->scalePercent = NamedScale(range, windows_.DesktopScalePercent());
    match->scale = range.Middle();
    match->centre.x += region.x0;
    match->centre.y += region.y0;
    scaledAt_ = match->centre;
    scaledBy_ = match->scale;
    if (match->scalePercent != drawScale) {
        LogInfo("game drawn at ", match->scalePercent, " % in window ", window);
        drawScale = match->scalePercent;
    }
    return match;
}

std::uint64_t GameScreen::GameAreaDigest() const {
    const Bitmap& picture = screen_.windowSnapshot;
    const Point origin = screen_.snapshotOrigin;
    // Windows in front of the game's (the program's own among them) change what the screen
    // shows there without the page changing.
    std::vector<CornerRect> inFront;
    for (const WindowHandle other : windows_.TopLevelWindows()) {
        if (other == window) {
            break;
        }
        const auto rect = windows_.OuterRect(other);
        if (rect && windows_.IsVisible(other) && !windows_.IsMinimised(other)) {
            inFront.push_back({rect->left - currentRect.left - origin.x,
                               rect->top - currentRect.top - origin.y,
                               rect->right - currentRect.left - origin.x,
                               rect->bottom - currentRect.top - origin.y});
        }
    }
    if (!scaledAt_) {
        return PixelDigest(picture, {0, 0, picture.Width(), picture.Height()}, inFront);
    }
    const Point at{scaledAt_->x - origin.x, scaledAt_->y - origin.y};
    const auto scaled = [&](int offset) { return static_cast<int>(offset * scaledBy_); };
    return PixelDigest(picture,
                       {at.x + scaled(kGameArea.x0), at.y + scaled(kGameArea.y0),
                        at.x + scaled(kGameArea.x1), at.y + scaled(kGameArea.y1)},
                       inFront);
}

std::optional<ScaledMatch> GameScreen::NoticeScale(const CornerRect& region) {
    const auto match = MeasureScale(region, false);
    Observer().ScaleMeasured(searchPhase, match);
    if (!match) {
        // A whole rotation through the window without it: the game is not drawn there now.
        if (++scaleMisses_ >= kTrackingPhase - 1) {
            drawScale = 100;
            scaledAt_.reset();
        }
        return std::nullopt;
    }
    scaleMisses_ = 0;
    // The rotation read only part of the window: the zoom watches the whole of it.
    ReadWindow();
    FeedZoom({clock_.TickMs(), false, match->scalePercent, GameAreaDigest(), ZoomHasKeys()});
    return match;
}

WindowHandle GameScreen::FindChildWindowByText(WindowHandle parent,
                                               const std::vector<std::string>& include,
                                               const std::vector<std::string>& exclude,
                                               CaseSensitivity sensitivity) const {
    const auto has = [&](const std::string& text, const std::string& fragment) {
        return sensitivity == CaseSensitivity::Sensitive ? Contains(text, fragment)
                                                         : ContainsIgnoringCase(text, fragment);
    };
    for (const WindowHandle child : windows_.Descendants(parent)) {
        const std::string text = Truncated(windows_.Title(child), kChildTextChars);
        if (text.empty()) {
            continue;
        }
        const bool all = std::all_of(include.begin(), include.end(),
                                     [&](const std::string& f) { return has(text, f); });
        const bool none = std::none_of(exclude.begin(), exclude.end(),
                                       [&](const std::string& f) { return has(text, f); });
        if (all && none) {
            return child;
        }
    }
    return kNoWindow;
}

WindowHandle GameScreen::TopLevelAncestor(WindowHandle candidate) const {
    if (candidate == kNoWindow) {
        return kNoWindow;
    }
    WindowHandle current = candidate;
    for (int depth = 0; depth < 64; ++depth) {
        const WindowHandle parent = windows_.Parent(current);
        if (parent == kNoWindow || parent == windows_.DesktopWindow()) {
            break;
        }
        current = parent;
    }
    return current;
}

Point GameScreen::WindowPointToScreen(WindowHandle candidate, int x, int y) const {
    const auto rect = windows_.OuterRect(candidate);
    const Point corner = rect ? Point{rect->left, rect->top} : Point{0, 0};
    return {corner.x + x, corner.y + y};
}

} // namespace tabrovo
