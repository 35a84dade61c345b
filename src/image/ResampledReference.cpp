#include "image/ResampledReference.h"

#include "image/PixelMatch.h"

#include <algorithm>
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
            if (own) {
                own_.push_back({x, y, reference.Row(y)[x]});
            }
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
    if (2 * drawing.compared.size() < own_.size()) {
        return SampledDistance(picture, x, y);
    }
    if (left < 0 || top < 0 || left + drawing.size.width > picture.Width() ||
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

std::optional<double> ResampledReference::SampledDistance(const Bitmap& picture, double x,
                                                          double y) const {
    if (own_.empty()) {
        return std::nullopt;
    }
    double sum = 0;
    for (const OwnPixel& pixel : own_) {
        // The pixel's centre in the picture, in the coordinates of the picture's pixel centres.
        const double px = x + (pixel.x + 0.5) * scale_ - 0.5;
        const double py = y + (pixel.y + 0.5) * scale_ - 0.5;
        const int left = static_cast<int>(std::floor(px));
        const int top = static_cast<int>(std::floor(py));
        if (left < 0 || top < 0 || left + 1 >= picture.Width() || top + 1 >= picture.Height()) {
            return std::nullopt;
        }
        const double fx = px - left;
        const double fy = py - top;
        const std::uint32_t corners[] = {picture.Row(top)[left], picture.Row(top)[left + 1],
                                         picture.Row(top + 1)[left],
                                         picture.Row(top + 1)[left + 1]};
        const double weights[] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        for (int shift = 0; shift < 24; shift += 8) {
            double value = 0;
            for (int k = 0; k < 4; ++k) {
                value += weights[k] * static_cast<double>((corners[k] >> shift) & 0xFF);
            }
            const double difference = value - static_cast<double>((pixel.colour >> shift) & 0xFF);
            sum += difference * difference;
        }
    }
    return std::sqrt(sum / (3.0 * static_cast<double>(own_.size())));
}

double ResampledReference::SelfDistance() const {
    {
        const std::lock_guard guard(mutex_);
        if (selfDistance_) {
            return *selfDistance_;
        }
    }
    double largest = 0;
    if (!reference_.IsEmpty()) {
        // Drawn with a margin of its own edges around it, so that every phase lies inside.
        constexpr int kMargin = 4;
        const Size size{static_cast<int>(std::ceil(reference_.Width() * scale_)) + 2 * kMargin,
                        static_cast<int>(std::ceil(reference_.Height() * scale_)) + 2 * kMargin};
        for (const ResampleFilter filter :
             {ResampleFilter::Bilinear, ResampleFilter::Bicubic, ResampleFilter::Lanczos3}) {
            for (int phaseY = 0; phaseY < kPhases; phaseY += 2) {
                for (int phaseX = 0; phaseX < kPhases; phaseX += 2) {
                    const double left = kMargin + static_cast<double>(phaseX) / kPhases;
                    const double top = kMargin + static_cast<double>(phaseY) / kPhases;
                    const Bitmap drawn = Resample(reference_, {scale_, left, top}, size, filter);
                    largest = std::max(largest, Distance(drawn, left, top).value_or(0.0));
                }
            }
        }
    }
    const std::lock_guard guard(mutex_);
    selfDistance_ = largest;
    return largest;
}

} // namespace tabrovo
