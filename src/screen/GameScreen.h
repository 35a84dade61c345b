#pragma once

#include "image/Bitmap.h"
#include "image/Geometry.h"
#include "image/Resample.h"
#include "image/ResampledReference.h"
#include "image/ScaledSearch.h"
#include "image/ScreenState.h"
#include "platform/BitmapResources.h"
#include "platform/Clock.h"
#include "platform/InputSystem.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowSystem.h"
#include "screen/LocateFindings.h"
#include "screen/LocateObserver.h"
#include "screen/Mouse.h"
#include "screen/ZoomAdvice.h"
#include "textrecog/TextRecog.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tabrovo {

enum class CaseSensitivity { Insensitive, Sensitive };
enum class PanelClick { No, Yes };

class LocateRecorder;

// Finds the browser window that shows the game and the game inside it, by the anchor
// artwork on the game's rail (or, at the end of a game, the bar of the site's end-of-game
// panel), and keeps track of it from reading to reading.
class GameScreen {
    // Declared first: the glyph reader below keeps a reference to it.
    ScreenState screen_;

public:
    // Resource ids of the anchor artwork and of the end-of-game panel's two bars.
    static constexpr int kAnchorId = 155;
    static constexpr int kBarId = 153;
    static constexpr int kWideBarId = 154;

    GameScreen(WindowSystem& windows, ScreenCapture& capture, InputSystem& input, Clock& clock,
               Mouse& mouse, const BitmapResources& resources);
    ~GameScreen();

    bool FindGameWindow();
    bool Locate();
    Point GetOrigin() const { return {originX, originY}; }
    // 'X' when the end-of-game panel is showing (clicked on its button when asked), else '.'.
    char FindEndPanel(PanelClick click);
    int ReadEndPanelTokens();
    int CollectCandidateWindows(std::vector<WindowHandle>& out) const;
    WindowHandle FindChildWindowByText(WindowHandle parent, const std::vector<std::string>& include,
                                       const std::vector<std::string>& exclude,
                                       CaseSensitivity sensitivity) const;
    WindowHandle TopLevelAncestor(WindowHandle window) const;
    Point WindowPointToScreen(WindowHandle window, int x, int y) const;

    const ScreenState& Screen() const { return screen_; }
    ScreenState& Screen() { return screen_; }

    // The current game window candidate.
    WindowHandle window = kNoWindow;
    TextRecog recogniser;
    std::int32_t originX = 0;
    std::int32_t originY = 0;

    // What the search remembers between readings.
    WindowHandle cachedGameWindow = kNoWindow;
    Point foundPoint{0, 0};
    bool found = false;
    int searchPhase = 0;
    WindowHandle lastWindow = kNoWindow;
    bool chordPending = false;
    std::uint64_t windowChangeTime = 0;
    Rect previousRect;
    Rect currentRect;

    // The search rectangle of a phase for a window of the given size.
    CornerRect SearchRect(int phase, int width, int height) const;

    // Scales a scaled desktop draws pages at, at which the game is looked for when it is
    // not found 1:1: a few cheap ones while nothing else happens.
    static constexpr int kDetectedScales[] = {125, 150, 175, 200, 250, 300};
    // The scale the game was last seen drawn at, in percent; 100 while it is read 1:1 or
    // not seen at all.
    int drawScale = 100;
    // The browser's zoom, found by looking (any thread may read its state between readings).
    const ZoomLoop& Zoom() const { return zoom_; }
    // Whether the zoom wants the next look soon: the page is being drawn anew after its keys.
    // Any thread.
    bool ZoomBusy() const { return zoomBusy_; }
    // Whether the game is drawn at a scale that the browser's zoom does not undo.
    bool ScaleUncancellable() const { return zoom_.Phase() == ZoomPhase::GaveUp; }
    // Whether the zoom's keys would reach the game's window now.
    bool ZoomHasKeys() const;
    // The scale and the zoom, as the words about them need it.
    ZoomSituation ZoomState() const;
    // Crosses out, in a picture of the game that the program shows on the screen (the findings
    // window), every place where its search would find the game, 1:1 or at a scale it looks
    // for: on Wayland the whole screen is searched, the program's own windows among it.
    void DefaceGame(Bitmap& picture) const;
    // Where the game was last seen drawn at another scale (its anchor's centre, in window
    // coordinates); nothing while it is read 1:1 or not seen.
    std::optional<Point> ScaledAt() const { return scaledAt_; }
    // Where the game lies while the desktop resamples it (no zoom draws it 1:1, so it is read
    // by similarity): the captured area's pixels (its corner at 0, 0, as a 1:1 reading takes
    // them) placed onto the window's; nothing while it is read 1:1 or not seen.
    std::optional<Placement> Resampled() const { return resampled_; }
    // How far the anchor lay from its drawing where the resampled game was last found (0 to
    // 255, as the similarity measures).
    double ResampledDistance() const { return resampledDistance_; }
    // How the desktop resamples it, as measured on the anchor: the model its readings draw
    // the references with.
    ResampleFilter ResampledModel() const { return resampledModel_; }

    // While set, each Locate tells the observer what it reads and decides; null stops it. The
    // search reads and decides the same either way. The caller keeps the observer alive while
    // it is attached.
    void SetObserver(LocateObserver* observer);
    // While set, each Locate also writes what it searched and saw into the findings, with a
    // picture of the whole window taken after the search (a recorder attached as the
    // observer); null stops it. The caller keeps the findings alive and reads them between
    // readings.
    void AttachFindings(LocateFindings* findings);
    // Writes the windows the game may be shown in into the findings.
    void NoteCandidates(LocateFindings& findings) const;
    LocateFindings* Findings() const;
    const Bitmap& AnchorBitmap() const { return anchor_; }
    static constexpr int AnchorTolerance() { return 25; }

private:
    // Forgets the game's place, saying why in the log when it had been found.
    bool Fail(std::string_view reason);
    bool FindBar(const CornerRect& region, Point& at);
    // FindEndPanel for a game read by similarity: the bar and its checks at the game's scale.
    char FindEndPanelResampled(PanelClick click);
    // Replaces the snapshot with the part of the window the readings around `at` need.
    void SnapshotAround(Point at);
    // Replaces the snapshot with that part of the window (window coordinates, corners
    // included).
    void ReadArea(const CornerRect& area);
    // Replaces the snapshot with the whole window.
    void ReadWindow();
    // The observer a look reports to: the attached one, or one that ignores everything.
    LocateObserver& Observer() const;
    bool VerifyBar(Point at) const;
    // What the readings of a game found at `at` need, and the word that it was found.
    bool Found(Point at);
    // Sends the zoom's keys to the game's window, with Control held.
    void SendZoomKeys(ZoomKeys keys);
    // After the game was not found 1:1 in the region: whether it shows there at another
    // scale, and what the zoom does about it.
    // The scale measured, if any.
    std::optional<ScaledMatch> NoticeScale(const CornerRect& region);
    // A look at the whole window while the zoom goes on: the game read 1:1, or the scale it
    // is drawn at once the page has settled.
    bool LookWhileZooming();
    // The game's scale in the snapshot's region, measured: the cheap scales first, then (when
    // `thorough`) every scale up to 430 %. Notes the place and the scale seen.
    std::optional<ScaledMatch> MeasureScale(const CornerRect& region, bool thorough);
    // The digest of where the game was last seen drawn (the whole snapshot before that).
    std::uint64_t GameAreaDigest() const;
    // After the zoom gave up: the game's anchor looked for by similarity in the snapshot's
    // region at the common scales near the one measured, and the game found there.
    bool LocateResampled(const CornerRect& region, double measured);
    // Where the anchor measured at `centre` (window coordinates) at about `scale` may lie.
    CornerRect AroundScaledAnchor(Point centre, double scale) const;
    // The game drawn 1:1 turned out resampled (`evidence` says how it showed): the zoom gives
    // up and sets the page back to 100 %, where the game is read by similarity. Fails the look.
    bool ZoomBackForResampling(std::string_view evidence);
    // Takes `at` as the game's origin, saying so in the log when `announce` (with `how` it was
    // found); `tracked`: the 1:1 search follows it from there.
    bool TakeOrigin(Point at, bool announce, std::string_view how, bool tracked);
    // The anchor's top-left pixel in the captured area.
    Point AnchorCornerInArea() const;
    // The game found by similarity, its area placed so onto the window.
    bool FoundResampled(const Placement& placement, ResampleFilter model, double distance);
    // Whether the anchor found 1:1 at `at` shows the blur of a picture resampled on its way
    // to the screen rather than the page's own pixels.
    bool AnchorBlurred(Point at) const;
    // The anchor (or an end-of-game bar) as a desktop at this scale draws it with this model.
    const ResampledReference& ResampledTemplate(int id, int percent, ResampleFilter model);
    // The end-of-game panel's number on a game read by similarity: each glyph of the panel's
    // digits drawn at the game's scale and looked for along the number's strip.
    int ReadEndPanelTokensResampled();
    // The number in the strip (the panel's digits at the game's scale); 0 where not read.
    int ReadGlyphsResampled(const Bitmap& strip) const;
    // Hands a look to the zoom and sends what it answers, logging the steps.
    void FeedZoom(const ZoomLook& look);

    WindowSystem& windows_;
    ScreenCapture& capture_;
    InputSystem& input_;
    Clock& clock_;
    Mouse& mouse_;
    Bitmap anchor_;
    Bitmap bar_;
    Bitmap wideBar_;
    ScaledTemplate scaledAnchor_;
    // Every scale up to 430 %, for the zoom's looks only: made when a zoom starts, dropped
    // when it ends (it holds a few megabytes of samplings).
    std::unique_ptr<ScaledTemplate> everyScaleAnchor_;
    ZoomLoop zoom_;
    std::atomic<bool> zoomBusy_{false};
    std::size_t zoomStepsLogged_ = 0;
    // Where (window coordinates) and at which scale (a factor) the game was last seen drawn
    // other than 1:1.
    std::optional<Point> scaledAt_;
    double scaledBy_ = 1.0;
    // Readings in a row that found the game at no scale.
    int scaleMisses_ = 0;
    std::optional<Placement> resampled_;
    double resampledDistance_ = 0;
    ResampleFilter resampledModel_ = ResampleFilter::Bilinear;
    // By reference id, scale in percent and model, made when first needed.
    std::map<std::tuple<int, int, ResampleFilter>, std::unique_ptr<ResampledReference>>
        resampledTemplates_;
    // The end panel's digit glyphs as drawn at one scale with one model, made when first
    // needed.
    struct ResampledGlyph {
        char character;
        std::unique_ptr<ResampledReference> reference;
    };
    std::vector<ResampledGlyph> resampledGlyphs_;
    std::pair<int, ResampleFilter> glyphsDrawnFor_{0, ResampleFilter::Bilinear};
    // The last strip read (its digest) and the number read from it.
    std::optional<std::pair<std::uint64_t, int>> lastEndPanel_;
    bool started_ = false;
    LocateObserver* observer_ = nullptr;
    // The observer AttachFindings made, while it is the one attached.
    std::unique_ptr<LocateRecorder> recorder_;
    // What the log last said: whether the game was found, and in which window.
    bool located_ = false;
    WindowHandle loggedWindow_ = kNoWindow;
};

} // namespace tabrovo
