#include "image/ResampledReference.h"

#include "image/PixelMatch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace tabrovo {
namespace {

constexpr int kPhases = 8;
static_assert(kPhases == 8, "the drawings' slots hold eighths");
// The squared distance of one pixel (three channels) beyond which it is another thing's.
constexpr int kPixelBeyond = 3 * 150 * 150;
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
    int phase = static_cast<int>((at - floor) * kPhases + 0.5);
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
    // A plain value and a flag rather than the optional itself: GCC's -O1 flow analysis (the
    // thread-sanitizer build) cannot see that the optional is engaged where it is read.
    const bool isMasked = mask.has_value();
    const std::uint32_t masked = isMasked ? Bitmap::FromColorRef(*mask) : 0u;
    for (int y = 0; y < reference.Height(); ++y) {
        for (int x = 0; x < reference.Width(); ++x) {
            const bool own = !isMasked || ((reference.Row(y)[x] ^ masked) & 0x00FFFFFFu) != 0;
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
    const auto slot = static_cast<std::size_t>(phaseY * kPhaseCount + phaseX);
    if (const Drawing* ready = ready_[slot].load(std::memory_order_acquire)) {
        return *ready;
    }
    const std::lock_guard guard(mutex_);
    std::unique_ptr<Drawing>& drawing = drawings_[slot];
    if (drawing) {
        return *drawing;
    }
    drawing = std::make_unique<Drawing>();
    const double left = static_cast<double>(phaseX) / kPhases;
    const double top = static_cast<double>(phaseY) / kPhases;
    drawing->size = {static_cast<int>(std::ceil(reference_.Width() * scale_ + left)),
                     static_cast<int>(std::ceil(reference_.Height() * scale_ + top))};
    // Nearest sampling at the common scales steps from one source pixel to the next exactly at
    // eighths of a pixel, where compositors differ in which side they take: drawn half an eighth
    // on, each drawing is one of them, and the phase beside it is the other's.
    const double nudge = model_ == ResampleFilter::Nearest ? 0.5 / kPhases : 0.0;
    const Bitmap colours =
        Resample(reference_, {scale_, left + nudge, top + nudge}, drawing->size, model_);
    // The weights with a filter that never overshoots, whatever the model: a share is a share.
    const Bitmap weights =
        Resample(weight_, {scale_, left - kPadding * scale_, top - kPadding * scale_},
                 drawing->size, ResampleFilter::Bilinear);
    std::array<std::int64_t, 3> total{};
    for (int y = 0; y < drawing->size.height; ++y) {
        for (int x = 0; x < drawing->size.width; ++x) {
            if ((weights.Row(y)[x] & 0xFF) >= kWholly) {
                const std::uint32_t colour = colours.Row(y)[x];
                drawing->compared.push_back(
                    {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), colour});
                for (int c = 0; c < 3; ++c) {
                    total[static_cast<std::size_t>(c)] += (colour >> (8 * c)) & 0xFF;
                }
            }
        }
    }
    // The pixels farthest from the drawing's mean colour first: where something else lies,
    // they tell it soonest, and the comparison stops early.
    if (!drawing->compared.empty()) {
        std::uint32_t mean = 0;
        const auto count = static_cast<std::int64_t>(drawing->compared.size());
        for (int c = 0; c < 3; ++c) {
            mean |= static_cast<std::uint32_t>(total[static_cast<std::size_t>(c)] / count)
                    << (8 * c);
        }
        std::stable_sort(drawing->compared.begin(), drawing->compared.end(),
                         [mean](const Drawing::Pixel& a, const Drawing::Pixel& b) {
                             return SquaredDistance(a.colour, mean) >
                                    SquaredDistance(b.colour, mean);
                         });
    }
    ready_[slot].store(drawing.get(), std::memory_order_release);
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
    // The sum of squares beyond which the distance passes the limit (no sum reaches the
    // largest integer: a few thousand pixels of 3 x 255 squared at the most).
    const double stopAt = limit * limit * count;
    const std::int64_t stop = stopAt < 9e18 ? static_cast<std::int64_t>(stopAt)
                                            : std::numeric_limits<std::int64_t>::max();
    const std::uint32_t* origin = picture.Row(top) + left;
    const std::size_t stride = static_cast<std::size_t>(picture.Width());
    // With a limit, one pixel this far off ends the comparison too: the filters move a pixel
    // of the reference by some 40 % of its contrast at the most, never this far.
    const int pixelStop = std::isinf(limit) ? std::numeric_limits<int>::max() : kPixelBeyond;
    std::int64_t sum = 0;
    for (const Drawing::Pixel& pixel : drawing.compared) {
        const int squared = SquaredDistance(
            origin[static_cast<std::size_t>(pixel.y) * stride + pixel.x], pixel.colour);
        sum += squared;
        if (sum > stop || squared > pixelStop) {
            // Past the limit, whatever the rest would add.
            return std::max(std::sqrt(static_cast<double>(sum) / count), limit + 1);
        }
    }
    return std::sqrt(static_cast<double>(sum) / count);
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

double ResampledReference::ThereWithin() const {
    constexpr double kThereWithin = 24.0;
    constexpr double kSelfMargin = 8.0;
    return std::max(kThereWithin, SelfDistance() + kSelfMargin);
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
        // A smooth model stands for any smooth filter; a stepping one only for itself, drawn
        // half an eighth of a pixel off, as the search's phases may miss it (for nearest, that
        // is how its drawings are made, and it comes out the same).
        const bool smooth = IsSmoothFilter(model_);
        const std::vector<ResampleFilter> filters =
            smooth ? std::vector{ResampleFilter::Bilinear, ResampleFilter::Bicubic,
                                 ResampleFilter::Lanczos3}
                   : std::vector{model_};
        const double missed = smooth ? 0.0 : 0.5 / kPhases;
        for (const ResampleFilter filter : filters) {
            for (int phaseY = 0; phaseY < kPhases; phaseY += 2) {
                for (int phaseX = 0; phaseX < kPhases; phaseX += 2) {
                    const double left = kMargin + static_cast<double>(phaseX) / kPhases;
                    const double top = kMargin + static_cast<double>(phaseY) / kPhases;
                    const Bitmap drawn =
                        Resample(reference_, {scale_, left + missed, top + missed}, size, filter);
                    largest = std::max(largest, Distance(drawn, left, top).value_or(0.0));
                }
            }
        }
    }
    const std::lock_guard guard(mutex_);
    selfDistance_ = largest;
    return largest;
}

std::optional<ResampledReference::Found> ResampledReference::Find(const Bitmap& picture,
                                                                  const Rect& area, double limit,
                                                                  int tolerance) const {
    if (reference_.IsEmpty()) {
        return std::nullopt;
    }
    // Whole-pixel places where a drawing's most telling pixel finds its colour. The most
    // telling pixel is the one a phase changes most, so four drawings half a pixel apart are
    // looked for, each by its own. A stepping model changes whole pixels from one eighth to
    // the next, so that a drawing half a pixel off tells nothing: every phase is looked for.
    std::vector<std::pair<int, int>> phases;
    const int step = IsSmoothFilter(model_) ? kPhases / 2 : 1;
    for (int phaseY = 0; phaseY < kPhases; phaseY += step) {
        for (int phaseX = 0; phaseX < kPhases; phaseX += step) {
            phases.emplace_back(phaseX, phaseY);
        }
    }
    std::vector<std::pair<double, Point>> coarse;
    for (const std::pair<int, int>& phase : phases) {
        const int phaseX = phase.first;
        const int phaseY = phase.second;
        const Drawing& drawing = DrawingAt(phaseX, phaseY);
        if (drawing.compared.empty()) {
            continue;
        }
        const Drawing::Pixel key = drawing.compared.front();
        const int left = std::max(area.left, 0) + key.x;
        const int top = std::max(area.top, 0) + key.y;
        const int right = std::min(area.right + key.x, picture.Width());
        const int bottom = std::min(area.bottom + key.y, picture.Height());
        const auto consider = [&](int x, int y) {
            const Point corner{x - key.x, y - key.y};
            const std::optional<double> distance =
                Distance(picture, corner.x + static_cast<double>(phaseX) / kPhases,
                         corner.y + static_cast<double>(phaseY) / kPhases, 2 * limit);
            if (distance && *distance <= 2 * limit) {
                coarse.push_back({*distance, corner});
            }
        };
        for (int y = top; y < bottom; ++y) {
            const std::uint32_t* row = picture.Row(y);
            int x = left;
#if defined(__SSE2__)
            const SixteenPixelMatch sixteen(key.colour, tolerance);
            for (; x + 16 <= right; x += 16) {
                int hits = _mm_movemask_epi8(sixteen(row + x));
                while (hits != 0) {
                    consider(x + std::countr_zero(static_cast<unsigned>(hits)), y);
                    hits &= hits - 1;
                }
            }
#endif
            for (; x < right; ++x) {
                if (ChannelsMatch(row[x], key.colour, tolerance)) {
                    consider(x, y);
                }
            }
        }
    }
    if (coarse.empty()) {
        return std::nullopt;
    }
    std::sort(coarse.begin(), coarse.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Then to eighths of a pixel around the nearest few, inside the area.
    std::optional<Found> best;
    constexpr std::size_t kRefined = 4;
    for (std::size_t i = 0; i < coarse.size() && i < kRefined; ++i) {
        const Point at = coarse[i].second;
        for (int dy = -kPhases; dy <= kPhases; ++dy) {
            for (int dx = -kPhases; dx <= kPhases; ++dx) {
                const double x = at.x + static_cast<double>(dx) / kPhases;
                const double y = at.y + static_cast<double>(dy) / kPhases;
                if (x < area.left || y < area.top || x >= area.right || y >= area.bottom) {
                    continue;
                }
                const double bound = best ? std::min(best->distance, limit) : limit;
                const std::optional<double> distance = Distance(picture, x, y, bound);
                if (distance && *distance <= bound && (!best || *distance < best->distance)) {
                    best = Found{x, y, *distance};
                }
            }
        }
    }
    return best;
}

} // namespace tabrovo
