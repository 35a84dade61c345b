#pragma once

#include "image/Resample.h"
#include "image/ResampledReference.h"
#include "platform/BitmapResources.h"
#include "reader/TableReading.h"
#include "screen/CExtBitmap.h"

#include <map>
#include <memory>
#include <mutex>

namespace tabrovo {

class GameScreen;

// Reads Kessaly's game area, as captured, into a TableReading: which of the game's screens it
// shows, and on the table every hand, button, the chip and the offers. It reads what the
// picture shows and nothing else: what the program then does with it (which screen it answers,
// what it counts and advises) is not its business.
class KessalyReader {
public:
    // The game area captured: this many pixels from its corner (see Board's image space).
    static constexpr int kCaptureWidth = 510;
    static constexpr int kCaptureHeight = 380;

    explicit KessalyReader(const BitmapResources& resources);

    // Reads `picture`. The end-of-game panel lies outside the captured area: `screen` looks
    // for it in the game's window. With `noted`, the reading keeps its notes.
    TableReading Read(const CExtBitmap& picture, GameScreen& screen, bool noted) const;

    // Reads `picture`, in which the desktop drew the game area resampled: `placement` takes
    // the area's pixels (as Read takes them, its corner at 0, 0) onto the picture's. Each place
    // is read by its distance from the reference drawn the same way, and a reference counts as
    // there when it lies well within the distance that parts it from its nearest alternative
    // (another rank, another digit, the felt), as absent when well beyond; between the two
    // the reading is not certain. `model` is how the desktop resamples (GameScreen measures
    // it). The end panel lies outside the area: `screen`, where given, looks for it.
    TableReading ReadResampled(const Bitmap& picture, const Placement& placement,
                               ResampleFilter model, GameScreen* screen, bool noted) const;
    // The smallest scale read by similarity: a game drawn smaller is never read for sure.
    static constexpr double kSmallestScale = 1.0;

    // The distance that parts a reference from its nearest alternative at its place, 0 to
    // 255 (as ResampledReference measures); 0 for an unknown one.
    double Separation(int id) const;

private:
    class Pass;
    // The references drawn at one scale, with one model of the desktop's resampling.
    struct ResampledSet {
        double scale = 0;
        ResampleFilter model = ResampleFilter::Bilinear;
        std::map<int, std::unique_ptr<ResampledReference>> references;
        // Where the model steps from pixel to pixel, the same references as a page shows them
        // that draws itself at a fractional ratio: its images step (no smoothing), but its
        // filled shapes, and the text made of them, are anti-aliased at their edges. A
        // reference counts as there in either look.
        std::map<int, std::unique_ptr<ResampledReference>> filled;
    };
    // Shared with the passes that read with it, so that a pass at another scale meanwhile
    // does not pull it from under them.
    std::shared_ptr<const ResampledSet> ResampledAt(double scale, ResampleFilter model) const;

    std::map<int, CExtBitmap> references_;
    std::map<int, double> separation_;
    // Made when a scale is first read and kept while it lasts: the desktop's scale changes
    // seldom.
    mutable std::mutex resampledMutex_;
    mutable std::shared_ptr<const ResampledSet> resampled_;
};

} // namespace tabrovo
