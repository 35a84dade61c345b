#include "BenchPictures.h"
#include "GlyphPainter.h"
#include "image/Regions.h"
#include "textrecog/TextRecog.h"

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
