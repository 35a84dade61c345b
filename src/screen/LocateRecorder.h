#pragma once

#include "image/Geometry.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowSystem.h"
#include "screen/LocateFindings.h"
#include "screen/LocateObserver.h"

namespace tabrovo {

class GameScreen;

// Writes what a game screen's looks saw into findings, for the user asking why the game is not
// found and for reports. It asks the desktop about the windows itself, and takes its own
// picture of the whole window once a look has ended, so that the search reads and decides
// exactly what it does without it. Lives on the reading thread; the caller keeps the findings
// alive while it is attached and reads them between readings.
class LocateRecorder final : public LocateObserver {
public:
    LocateRecorder(LocateFindings& findings, const GameScreen& screen, const WindowSystem& windows,
                   ScreenCapture& capture);

    LocateFindings& Target() const { return findings_; }

    void LookStarted() override;
    void WindowChosen(WindowHandle window, const Rect& rect, WindowChange change) override;
    void PictureRead(const ScreenState& picture) override;
    void RegionSearched(int phase, const CornerRect& region, RegionResult result, Point at,
                        const ScreenState& picture) override;
    void ScaleMeasured(int phase, const std::optional<ScaledMatch>& match) override;
    void Found(Point origin) override;
    void Lost(std::string_view reason) override;

private:
    // Writes the scale and the zoom as they are once the look has ended.
    void NoteScaleState();
    // The picture of the whole window for the findings, when the look read any of it: the
    // search's own when it read all of the window, else one taken now, after the search.
    void TakeWindowPicture();

    LocateFindings& findings_;
    const GameScreen& screen_;
    const WindowSystem& windows_;
    ScreenCapture& capture_;
    // This look's window (outer rectangle, screen coordinates), whether the search read any of
    // it, and whether the findings hold a picture of all of it already.
    Rect windowRect_;
    bool pictureRead_ = false;
    bool wholePicture_ = false;
};

} // namespace tabrovo
