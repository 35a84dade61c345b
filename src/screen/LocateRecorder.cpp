#include "screen/LocateRecorder.h"

#include "base/Log.h"
#include "image/Regions.h"
#include "screen/Capture.h"
#include "screen/GameScreen.h"

namespace tabrovo {

LocateRecorder::LocateRecorder(LocateFindings& findings, const GameScreen& screen,
                               const WindowSystem& windows, ScreenCapture& capture)
    : findings_(findings), screen_(screen), windows_(windows), capture_(capture) {}

void LocateRecorder::LookStarted() {
    screen_.NoteCandidates(findings_);
    findings_.window = {};
    findings_.covering.clear();
    findings_.anchorTolerance = GameScreen::AnchorTolerance();
    findings_.anchorSize = screen_.AnchorBitmap().GetSize();
    findings_.snapshot = Bitmap{};
    windowRect_ = {};
    pictureRead_ = false;
    wholePicture_ = false;
}

void LocateRecorder::WindowChosen(WindowHandle window, const Rect& rect, WindowChange change) {
    windowRect_ = rect;
    findings_.window = {window, windows_.ClassName(window), windows_.Title(window), rect};
    findings_.covering.clear();
    for (const WindowHandle other : windows_.TopLevelWindows()) {
        if (other == window) {
            break;
        }
        const auto otherRect = windows_.OuterRect(other);
        if (!windows_.IsVisible(other) || windows_.IsMinimised(other) || !otherRect ||
            otherRect->right <= rect.left || otherRect->left >= rect.right ||
            otherRect->bottom <= rect.top || otherRect->top >= rect.bottom) {
            continue;
        }
        findings_.covering.push_back(
            {other, windows_.ClassName(other), windows_.Title(other), *otherRect});
    }
    findings_.browser = windows_.Browser(window);
    // The searches tell where the game was looked for in this window only.
    if (change == WindowChange::New) {
        findings_.searches.clear();
    }
}

void LocateRecorder::PictureRead(const ScreenState& picture) {
    pictureRead_ = true;
    const Point at = picture.snapshotOrigin;
    const int width = windowRect_.Width();
    const int height = windowRect_.Height();
    // A look that reads the whole window (the zoom's, and the one before the window's own
    // Control+0) already holds the picture the findings show: no need to read it again.
    if (at == Point{0, 0} && picture.windowSnapshot.Width() >= width &&
        picture.windowSnapshot.Height() >= height) {
        // The window itself, without the edge the searches read one pixel beyond it.
        findings_.snapshot = CropBitmap(picture.windowSnapshot, {0, 0, width - 1, height - 1});
        findings_.snapshotOrigin = at;
        wholePicture_ = !findings_.snapshot.IsEmpty();
    }
}

void LocateRecorder::RegionSearched(int phase, const CornerRect& region, RegionResult result,
                                    Point at, const ScreenState& picture) {
    findings_.lastPhase = phase;
    RegionSearch& search = findings_.searches[phase];
    search = RegionSearch{};
    search.region = region;
    switch (result) {
    case RegionResult::Anchor:
    case RegionResult::Bar: {
        search.found = at;
        search.foundByBar = result == RegionResult::Bar;
        // The search that found it stays; the misses before it no longer tell anything.
        const RegionSearch kept = search;
        findings_.searches.clear();
        findings_.searches[phase] = kept;
        break;
    }
    case RegionResult::UnverifiedBar:
        break;
    case RegionResult::Nothing: {
        // How close the anchor came, measured on the pixels the search read for the region.
        Bitmap scratch;
        search.nearMatch =
            ClosestTemplateMatch(RegionOf(picture, region, scratch), screen_.AnchorBitmap(),
                                 GameScreen::AnchorTolerance());
        if (search.nearMatch) {
            search.nearMatch->centre.x += region.x0;
            search.nearMatch->centre.y += region.y0;
        }
        break;
    }
    }
}

void LocateRecorder::ScaleMeasured(int phase, const std::optional<ScaledMatch>& match) {
    findings_.searches[phase].scaled = match;
}

void LocateRecorder::Found(Point origin) {
    findings_.found = true;
    findings_.origin = origin;
    findings_.failure.clear();
    NoteScaleState();
    TakeWindowPicture();
}

void LocateRecorder::Lost(std::string_view reason) {
    findings_.found = false;
    findings_.failure = reason;
    NoteScaleState();
    TakeWindowPicture();
}

void LocateRecorder::NoteScaleState() {
    findings_.zoom = screen_.ZoomState();
    findings_.zoomSteps = screen_.Zoom().Steps();
    findings_.zoomSet = screen_.Zoom().ZoomSet();
    findings_.zoomPending = screen_.chordPending && findings_.zoom.canPress;
}

void LocateRecorder::TakeWindowPicture() {
    if (!pictureRead_ || wholePicture_) {
        return;
    }
    // The search read only the parts it needed; the user is shown the whole window, read here
    // once the search has decided, so that it changes nothing the search saw.
    findings_.snapshot = GrabScreenArea(capture_, {windowRect_.left, windowRect_.top,
                                                   windowRect_.right - 1, windowRect_.bottom - 1});
    findings_.snapshotOrigin = {0, 0};
    wholePicture_ = !findings_.snapshot.IsEmpty();
    if (!wholePicture_) {
        LogWarning("findings: no picture of window ", findings_.window.handle, " at (",
                   windowRect_.left, ", ", windowRect_.top, ") size ", windowRect_.Width(), " x ",
                   windowRect_.Height(), ": the screen could not be read there");
    }
}

} // namespace tabrovo
