#include "image/ResampledReference.h"

#include "image/PixelMatch.h"

#include <cmath>

namespace tabrovo {
namespace {

constexpr int kPhases = 8;
// Around the reference's weights: nothing, as far as any filter reaches.
constexpr int kPadding = 3;
// A drawn pixel is compared only when it is made of the reference's own pixels alone (to the
// weights' rounding): one that mixes in what lies around the reference depends on the
// surroundings, which the reference does not know.
constexpr std::uint32_t kWholly = 250;

// A position in the picture as a whole pixel and the phase, in eighths, of what lies there.
std::pair<int, int> WholeAndPhase(double at) {
    const double floor = std::floor(at);
    int whole = static_cast<int>(floor);
    int phase = static_cast<int>(std::lround((at - floor) * kPhases));
    if (phase == kPhases) {
        ++whole;
        phase = 0;
    }
    return {whole, phase};
}

} // namespace

ResampledReference::ResampledReference(const Bitmap& reference, std::optional<ColorRef> mask,
                                       double scale, ResampleFilter model)
    : reference_(reference), scale_(scale), model_(model) {
    if (reference_.IsEmpty() || !(scale > 0)) {
        reference_ = Bitmap();
        return;
    }
    // How much of each pixel is the reference's: all of its own pixels, none of the mask's or
    // of what lies beyond its edges.
    weight_ = Bitmap(reference.Width() + 2 * kPadding, reference.Height() + 2 * kPadding);
    const std::optional<std::uint32_t> masked =
        mask ? std::optional(Bitmap::FromColorRef(*mask)) : std::nullopt;
    for (int y = 0; y < reference.Height(); ++y) {
        for (int x = 0; x < reference.Width(); ++x) {
            const bool own = !masked || ((reference.Row(y)[x] ^ *masked) & 0x00FFFFFFu) != 0;
            weight_.Row(y + kPadding)[x + kPadding] = own ? 0x00FFFFFFu : 0;
        }
    }
}

Size ResampledReference::DrawnSize() const {
    return {static_cast<int>(std::ceil(reference_.Width() * scale_)),
            static_cast<int>(std::ceil(reference_.Height() * scale_))};
}

const ResampledReference::Drawing& ResampledReference::DrawingAt(int phaseX, int phaseY) const {
    const std::lock_guard guard(mutex_);
    std::unique_ptr<Drawing>& drawing = drawings_[{phaseX, phaseY}];
    if (drawing) {
        return *drawing;
    }
    drawing = std::make_unique<Drawing>();
    const double left = static_cast<double>(phaseX) / kPhases;
    const double top = static_cast<double>(phaseY) / kPhases;
    drawing->size = {static_cast<int>(std::ceil(reference_.Width() * scale_ + left)),
                     static_cast<int>(std::ceil(reference_.Height() * scale_ + top))};
    const Bitmap colours = Resample(reference_, {scale_, left, top}, drawing->size, model_);
    // The weights with a filter that never overshoots, whatever the model: a share is a share.
    const Bitmap weights =
        Resample(weight_, {scale_, left - kPadding * scale_, top - kPadding * scale_},
                 drawing->size, ResampleFilter::Bilinear);
    for (int y = 0; y < drawing->size.height; ++y) {
        for (int x = 0; x < drawing->size.width; ++x) {
            if ((weights.Row(y)[x] & 0xFF) >= kWholly) {
                drawing->compared.push_back({static_cast<std::int16_t>(x),
                                             static_cast<std::int16_t>(y), colours.Row(y)[x]});
            }
        }
    }
    return *drawing;
}

std::optional<double> ResampledReference::Distance(const Bitmap& picture, double x, double y,
                                                   double limit) const {
    if (reference_.IsEmpty()) {
        return std::nullopt;
    }
    const auto [left, phaseX] = WholeAndPhase(x);
    const auto [top, phaseY] = WholeAndPhase(y);
    const Drawing& drawing = DrawingAt(phaseX, phaseY);
    if (drawing.compared.empty() || left < 0 || top < 0 ||
        left + drawing.size.width > picture.Width() ||
        top + drawing.size.height > picture.Height()) {
        return std::nullopt;
    }
    const double count = 3.0 * static_cast<double>(drawing.compared.size());
    // The sum of squares beyond which the distance passes the limit.
    const double stop = std::isinf(limit) ? limit : limit * limit * count;
    double sum = 0;
    for (const Drawing::Pixel& pixel : drawing.compared) {
        sum += SquaredDistance(picture.Row(top + pixel.y)[left + pixel.x], pixel.colour);
        if (sum > stop) {
            return std::sqrt(sum / count);
        }
    }
    return std::sqrt(sum / count);
}

} // namespace tabrovo
