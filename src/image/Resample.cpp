/*
 * Draws a bitmap into a target of a given size under a Placement, one direction at a time.
 * TapsAlong builds, once for all columns and once for all rows, the list of source indices and
 * weights that make each target index. Resample then filters every source row across into a float
 * buffer, and makes each target row by weighting rows of that buffer. Channels stay floats until
 * the end, where each is rounded and clamped to 0..255.
 */
#include "image/Resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tabrovo {
namespace {

// Reach of the kernel in source pixels at scale 1; TapsAlong multiplies it by 1/scale when
// shrinking.
double Radius(ResampleFilter filter) {
    switch (filter) {
    case ResampleFilter::Bilinear:
    case ResampleFilter::SharpBilinear:
    case ResampleFilter::Nearest:
        return 1.0;
    case ResampleFilter::Bicubic:
        return 2.0;
    case ResampleFilter::Lanczos3:
        return 3.0;
    }
    return 1.0;
}

double Sinc(double x) {
    // Near zero sin(px)/px would divide by almost nothing; its limit there is 1.
    if (std::abs(x) < 1e-9) {
        return 1.0;
    }
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// Weight of a source pixel at distance t, in source pixels, from the sampled coordinate. For
// bicubic, a = 0 gives 1 and a = 1 gives 0 in the second branch, so a sample on a pixel centre
// keeps that pixel's value.
double Kernel(ResampleFilter filter, double t) {
    const double a = std::abs(t);
    switch (filter) {
    case ResampleFilter::Bilinear:
    case ResampleFilter::SharpBilinear:
    case ResampleFilter::Nearest:
        return a < 1.0 ? 1.0 - a : 0.0;
    case ResampleFilter::Bicubic:
        // Catmull-Rom: the cubic through the neighbours that keeps a pixel's own value.
        if (a < 1.0) {
            return (1.5 * a - 2.5) * a * a + 1.0;
        }
        if (a < 2.0) {
            return ((-0.5 * a + 2.5) * a - 4.0) * a + 2.0;
        }
        return 0.0;
    case ResampleFilter::Lanczos3:
        return a < 3.0 ? Sinc(a) * Sinc(a / 3.0) : 0.0;
    }
    return 0.0;
}

// The source pixels one target pixel is made of, along one direction (beyond the source's
// edges, its edge pixels), and their weights.
struct Taps {
    // Source indices, already clamped to the source, with `weights` parallel to them.
    std::vector<int> at;
    std::vector<float> weights;
};

// For every target index along one direction: source index i has its centre at i + 0.5, and
// target index t looks at the source coordinate under its own centre.
// Sharp bilinear: the source repeated to the whole scale at or above `scale` (the client's
// buffer), and that sampled linearly under each target pixel's centre, without widening when it
// shrinks (a GPU's sampler).
std::vector<Taps> SharpTapsAlong(int targetCount, int sourceCount, double scale, double phase) {
    std::vector<Taps> all(static_cast<std::size_t>(targetCount));
    // The next whole scale, at least 1; the 1e-9 keeps a scale of exactly 2.0 from rounding up to
    // 3. At scale 1.5, whole is 2 and toBuffer is 4/3.
    const int whole = std::max(1, static_cast<int>(std::ceil(scale - 1e-9)));
    const double toBuffer = whole / scale;
    for (int t = 0; t < targetCount; ++t) {
        // Position in the whole-scale buffer, with buffer pixel centres at .5. At scale 1.5, phase
        // 0 and t = 0: 0.5 * 4/3 - 0.5 = 0.167, so buffer pixels 0 and 1 are sampled.
        const double centre = (t + 0.5 - phase) * toBuffer - 0.5;
        const int first = static_cast<int>(std::floor(centre));
        const double second = centre - first;
        Taps& taps = all[static_cast<std::size_t>(t)];
        const auto add = [&](int bufferIndex, double weight) {
            // Buffer index divided by the whole scale gives the source pixel it repeats. Clamping
            // continues the edge pixels.
            const int at =
                std::clamp(static_cast<int>(std::floor(static_cast<double>(bufferIndex) / whole)),
                           0, sourceCount - 1);
            // Both buffer pixels can repeat one source pixel, as 0 and 1 do at whole 2. They then
            // form one tap, whose weight sums to 1.
            if (!taps.at.empty() && taps.at.back() == at) {
                taps.weights.back() += static_cast<float>(weight);
                return;
            }
            taps.at.push_back(at);
            taps.weights.push_back(static_cast<float>(weight));
        };
        add(first, 1.0 - second);
        add(first + 1, second);
    }
    return all;
}

std::vector<Taps> TapsAlong(int targetCount, int sourceCount, double scale, double phase,
                            ResampleFilter filter) {
    if (filter == ResampleFilter::SharpBilinear) {
        return SharpTapsAlong(targetCount, sourceCount, scale, phase);
    }
    std::vector<Taps> all(static_cast<std::size_t>(targetCount));
    if (filter == ResampleFilter::Nearest) {
        for (int t = 0; t < targetCount; ++t) {
            // The source pixel under the target centre. At scale 1.5, t = 1 lands exactly on 1.0,
            // and floor takes source pixel 1.
            const int at = static_cast<int>(std::floor((t + 0.5 - phase) / scale));
            all[static_cast<std::size_t>(t)] = {{std::clamp(at, 0, sourceCount - 1)}, {1.0F}};
        }
        return all;
    }
    // Shrinking widens the kernel by 1/scale. At scale 0.5 bilinear reaches two source pixels each
    // way, so every source pixel counts.
    const double stretch = std::max(1.0, 1.0 / scale);
    const double support = Radius(filter) * stretch;
    for (int t = 0; t < targetCount; ++t) {
        const double centre = (t + 0.5 - phase) / scale - 0.5;
        // floor + 1 and ceil - 1 keep indices strictly inside the support. Those exactly on its
        // edge would weigh zero.
        const int first = static_cast<int>(std::floor(centre - support)) + 1;
        const int last = static_cast<int>(std::ceil(centre + support)) - 1;
        Taps& taps = all[static_cast<std::size_t>(t)];
        double sum = 0;
        for (int i = first; i <= last; ++i) {
            const double weight = Kernel(filter, (i - centre) / stretch);
            if (weight == 0) {
                continue;
            }
            // Near the edges, clamped indices repeat, so an edge pixel gets the weight of all
            // positions beyond it.
            taps.at.push_back(std::clamp(i, 0, sourceCount - 1));
            taps.weights.push_back(static_cast<float>(weight));
            sum += weight;
        }
        // Dividing by the sum keeps a flat colour flat. Lanczos and stretched kernels do not sum
        // to 1 on their own.
        if (sum != 0) {
            for (float& weight : taps.weights) {
                weight = static_cast<float>(weight / sum);
            }
        }
    }
    return all;
}

std::uint32_t Clamped(float value) {
    // Rounded half up; a filter's overshoot is cut at the ends of the range.
    return static_cast<std::uint32_t>(std::clamp(value + 0.5F, 0.0F, 255.0F));
}

} // namespace

std::string_view FilterName(ResampleFilter filter) {
    switch (filter) {
    case ResampleFilter::Bilinear:
        return "bilinear";
    case ResampleFilter::Bicubic:
        return "bicubic";
    case ResampleFilter::Lanczos3:
        return "Lanczos";
    case ResampleFilter::SharpBilinear:
        return "sharp bilinear";
    case ResampleFilter::Nearest:
        return "nearest";
    }
    return "?";
}

bool IsSmoothFilter(ResampleFilter filter) {
    return filter == ResampleFilter::Bilinear || filter == ResampleFilter::Bicubic ||
           filter == ResampleFilter::Lanczos3;
}

Bitmap Resample(const Bitmap& source, const Placement& placement, Size size,
                ResampleFilter filter) {
    // !(scale > 0) also rejects NaN.
    if (source.IsEmpty() || size.width <= 0 || size.height <= 0 || !(placement.scale > 0)) {
        return {};
    }
    const int sourceWidth = source.Width();
    const int sourceHeight = source.Height();
    // Taps are built once for each target column and row and reused by every row and column.
    const std::vector<Taps> columns =
        TapsAlong(size.width, sourceWidth, placement.scale, placement.phaseX, filter);
    const std::vector<Taps> rows =
        TapsAlong(size.height, sourceHeight, placement.scale, placement.phaseY, filter);

    // Across first: every source row, resampled to the target's width, three floats a pixel.
    std::vector<float> across(static_cast<std::size_t>(sourceHeight) * size.width * 3);
    // The buffer holds every source row at the target's width, before any row is dropped.
    for (int y = 0; y < sourceHeight; ++y) {
        const std::uint32_t* row = source.Row(y);
        float* out = &across[static_cast<std::size_t>(y) * size.width * 3];
        for (int x = 0; x < size.width; ++x) {
            const Taps& taps = columns[static_cast<std::size_t>(x)];
            float red = 0;
            float green = 0;
            float blue = 0;
            for (std::size_t k = 0; k < taps.weights.size(); ++k) {
                // Only the low three bytes are read, and the packed output leaves the top byte
                // zero.
                const std::uint32_t pixel = row[taps.at[k]];
                const float weight = taps.weights[k];
                red += weight * static_cast<float>((pixel >> 16) & 0xFF);
                green += weight * static_cast<float>((pixel >> 8) & 0xFF);
                blue += weight * static_cast<float>(pixel & 0xFF);
            }
            out[3 * x] = red;
            out[3 * x + 1] = green;
            out[3 * x + 2] = blue;
        }
    }
    // Then down, a whole row at a time.
    Bitmap target(size.width, size.height);
    std::vector<float> sum(static_cast<std::size_t>(size.width) * 3);
    for (int y = 0; y < size.height; ++y) {
        const Taps& taps = rows[static_cast<std::size_t>(y)];
        // Each target row starts from zero and adds its row taps' buffer rows, all three channels
        // at once.
        std::fill(sum.begin(), sum.end(), 0.0F);
        for (std::size_t k = 0; k < taps.weights.size(); ++k) {
            const float* in = &across[static_cast<std::size_t>(taps.at[k]) * size.width * 3];
            const float weight = taps.weights[k];
            for (std::size_t i = 0; i < sum.size(); ++i) {
                sum[i] += weight * in[i];
            }
        }
        std::uint32_t* out = target.Row(y);
        for (int x = 0; x < size.width; ++x) {
            out[x] = (Clamped(sum[3 * x]) << 16) | (Clamped(sum[3 * x + 1]) << 8) |
                     Clamped(sum[3 * x + 2]);
        }
    }
    return target;
}

} // namespace tabrovo
