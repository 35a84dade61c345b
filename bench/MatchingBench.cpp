#include "BenchPictures.h"
#include "GlyphPainter.h"
#include "image/Regions.h"
#include "image/Resample.h"
#include "image/ResampledReference.h"
#include "textrecog/TextRecog.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

namespace tabrovo::bench {
namespace {

constexpr int kTolerance = 25;

// The quarter of a 1920 x 1080 browser window that holds the game canvas, with the anchor
// artwork near its end; searching it is what the game finder does most.
struct QuarterSearch {
    Bitmap region;
    Bitmap anchor = AnchorPatch();
    Point expected{940 + 6, 520 + 6};

    QuarterSearch() {
        const Bitmap page = BrowserPage(1920, 1080);
        region = CropBitmap(page, {960, 540, 1919, 1079});
        for (int y = 0; y < anchor.Height(); ++y) {
            for (int x = 0; x < anchor.Width(); ++x) {
                region.SetPixel(940 + x, 520 + y, anchor.GetPixel(x, y));
            }
        }
    }
};

const QuarterSearch& Quarter() {
    static const QuarterSearch search;
    return search;
}

void BM_FindTemplate_Quarter(benchmark::State& state) {
    const QuarterSearch& search = Quarter();
    for (auto _ : state) {
        Point found;
        const bool ok = FindTemplate(search.region, search.anchor, found, kTolerance);
        if (!ok || found != search.expected) {
            state.SkipWithError("anchor not found where it was put");
            break;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindTemplate_Quarter)->Name("BM_FindTemplate/quarter")->Unit(benchmark::kMicrosecond);

// The worst case of a naive scan: a flat region that matches the template everywhere but
// in its last pixel, so every position would compare all but one pixel.
void BM_FindTemplate_Flat(benchmark::State& state) {
    const ColorRef felt = MakeColorRef(20, 110, 50);
    const Bitmap region(960, 540, felt);
    Bitmap nearlyFlat(13, 13, felt);
    nearlyFlat.SetPixel(12, 12, MakeColorRef(255, 150, 0));
    for (auto _ : state) {
        Point found;
        if (FindTemplate(region, nearlyFlat, found, kTolerance)) {
            state.SkipWithError("found a template that is not there");
            break;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindTemplate_Flat)->Name("BM_FindTemplate/flat")->Unit(benchmark::kMicrosecond);

cv::Mat ToMat(const Bitmap& bitmap) {
    cv::Mat mat(bitmap.Height(), bitmap.Width(), CV_8UC3);
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* row = mat.ptr<cv::Vec3b>(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const ColorRef colour = bitmap.GetPixel(x, y);
            row[x] =
                cv::Vec3b(static_cast<uchar>(BlueOf(colour)), static_cast<uchar>(GreenOf(colour)),
                          static_cast<uchar>(RedOf(colour)));
        }
    }
    return mat;
}

// The peer a user would otherwise pick: squared differences over the colour image, then the
// best position. The images are handed over in OpenCV's own format, outside the timing.
void BM_OpenCvMatchTemplate_Quarter(benchmark::State& state) {
    cv::setNumThreads(1);
    const QuarterSearch& search = Quarter();
    const cv::Mat region = ToMat(search.region);
    const cv::Mat anchor = ToMat(search.anchor);
    cv::Mat scores;
    for (auto _ : state) {
        cv::matchTemplate(region, anchor, scores, cv::TM_SQDIFF);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(scores, &best, nullptr, &at, nullptr);
        if (at.x + 6 != search.expected.x || at.y + 6 != search.expected.y) {
            state.SkipWithError("OpenCV found another place");
            break;
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_OpenCvMatchTemplate_Quarter)
    ->Name("BM_OpenCvMatchTemplate/quarter")
    ->Unit(benchmark::kMicrosecond);

// The browser window of the quarter search as a compositor draws it at 150 % through a
// bilinear filter: the anchor nowhere the same pixels as its artwork. The resampled search
// against OpenCV's normalised correlation with the anchor drawn at the same scale, each on the
// whole 1440 x 810 picture of the quarter.
struct ResampledSearch {
    Placement placement{1.5, 0.375, 0.625};
    Bitmap picture;
    Bitmap anchorDrawn;
    double expectedX;
    double expectedY;

    ResampledSearch() {
        const QuarterSearch& quarter = Quarter();
        picture = Resample(quarter.region, placement,
                           {static_cast<int>(quarter.region.Width() * 1.5),
                            static_cast<int>(quarter.region.Height() * 1.5)},
                           ResampleFilter::Bilinear);
        anchorDrawn = Resample(quarter.anchor, {1.5, 0, 0}, {20, 20}, ResampleFilter::Bilinear);
        expectedX = placement.TargetX(940);
        expectedY = placement.TargetY(520);
    }
};

const ResampledSearch& Resampled() {
    static const ResampledSearch search;
    return search;
}

void BM_FindResampled(benchmark::State& state) {
    const ResampledSearch& search = Resampled();
    const ResampledReference anchor(AnchorPatch(), std::nullopt, 1.5);
    const Rect everywhere{0, 0, search.picture.Width(), search.picture.Height()};
    for (auto _ : state) {
        const auto found = anchor.Find(search.picture, everywhere, 25);
        if (!found || std::abs(found->x - search.expectedX) > 0.2 ||
            std::abs(found->y - search.expectedY) > 0.2) {
            state.SkipWithError("the resampled anchor was not found where it was put");
            break;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindResampled)->Unit(benchmark::kMicrosecond);

void BM_OpenCvMatchTemplateResampled(benchmark::State& state) {
    cv::setNumThreads(1);
    const ResampledSearch& search = Resampled();
    const cv::Mat picture = ToMat(search.picture);
    const cv::Mat anchor = ToMat(search.anchorDrawn);
    cv::Mat scores;
    for (auto _ : state) {
        cv::matchTemplate(picture, anchor, scores, cv::TM_CCOEFF_NORMED);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
        if (std::abs(at.x - search.expectedX) > 1 || std::abs(at.y - search.expectedY) > 1) {
            state.SkipWithError("OpenCV found another place");
            break;
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_OpenCvMatchTemplateResampled)->Unit(benchmark::kMicrosecond);

// The token count of the end-of-game panel: a 70 x 21 strip holding a four-digit number.
void BM_ReadText(benchmark::State& state) {
    ScreenState screen;
    screen.windowSnapshot = BrowserPage(800, 600);
    const CornerRect strip{300, 400, 369, 420};
    for (int y = strip.y0; y <= strip.y1; ++y) {
        for (int x = strip.x0; x <= strip.x1; ++x) {
            screen.windowSnapshot.SetPixel(x, y, 0x000000);
        }
    }
    int x = strip.x0 + 8;
    for (const int record : {8, 1, 4, 3}) { // 2, 7, 5, 0
        const Bitmap glyph = test::DrawGlyph(test::RecordRows(record));
        test::PasteInk(screen.windowSnapshot, glyph, x, strip.y0 + 4);
        x += glyph.Width() + 1;
    }
    TextRecog recog(screen);
    recog.SetSource(1, 2001);
    for (auto _ : state) {
        const std::string text =
            recog.ReadText(strip, 0xFFFFFF, 0x000000, 25, 1, TextRecog::Trim::On);
        if (ParseNumber(text) != 2750) {
            state.SkipWithError(("read " + text + " instead of 2750").c_str());
            break;
        }
    }
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tabrovo::bench
