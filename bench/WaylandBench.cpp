#include "ProgramBitmaps.h"
#include "board/KessalyBoard.h"
#include "platform/ReadOnlyInput.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"
#include "platform/wayland/ScreenWindows.h"
#include "platform/wayland/StreamCapture.h"

#include <array>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace tabrovo::bench {
namespace {

// Frames as a Wayland source holds them: a new one arrives by taking the place of the newest,
// whose buffer is not copied.
class ArrivingFrames final : public FrameSource {
public:
    // A 1280 x 800 screen, blue first with a padded stride, showing `page` at (100, 80).
    explicit ArrivingFrames(const Bitmap& page) {
        for (auto& buffer : buffers_) {
            buffer.assign(static_cast<std::size_t>(kStride) * kHeight, 0x30);
            for (int y = 0; y < page.Height(); ++y) {
                for (int x = 0; x < page.Width(); ++x) {
                    const ColorRef colour = page.GetPixel(x, y);
                    std::uint8_t* p =
                        &buffer[static_cast<std::size_t>((y + 80) * kStride + (x + 100) * 4)];
                    p[0] = static_cast<std::uint8_t>(colour >> 16);
                    p[1] = static_cast<std::uint8_t>(colour >> 8);
                    p[2] = static_cast<std::uint8_t>(colour);
                    p[3] = 0xFF;
                }
            }
        }
    }
    void Arrive() { ++count_; }
    bool ReadNewest(const std::function<void(const FrameView&)>& read) override {
        read(FrameView{buffers_[count_ % 2].data(), kWidth, kHeight, kStride, PixelOrder::BGRx,
                       false});
        return true;
    }
    Point Origin() const override { return {0, 0}; }
    std::uint64_t FrameCount() const override { return count_; }

private:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 800;
    static constexpr int kStride = kWidth * 4 + 64;
    std::array<std::vector<std::uint8_t>, 2> buffers_;
    std::uint64_t count_ = 1;
};

// From a new frame of the screen to the finished reading of the table in it, on a Wayland
// desktop: the game found again where it was, its region taken from the frame, both hands,
// the buttons, the chip, the count and the advice.
void BM_FrameToReading(benchmark::State& state) {
    const auto page =
        LoadPngFile(std::string(TABROVO_FIXTURE_DIR) + "/practice-table/hands-mixed.png");
    if (!page) {
        state.SkipWithError("no fixture");
        return;
    }
    ArrivingFrames frames(*page);
    ScreenWindows windows(frames);
    StreamCapture capture(frames);
    ReadOnlyInput input(
        [&frames] {
            return frames.FrameSize().value_or(Size{0, 0});
        },
        "the benchmark reads only");
    FakeDesktop clock;
    const EmbeddedBitmapResources resources(ProgramBitmaps());
    CKessalyBoard board(BoardPlatform{windows, capture, input, clock, resources});
    if (!board.RunCycle(ReadFirst::Yes, PerformMoves::No) ||
        board.ShownTable().player.GetCount() != 5) {
        state.SkipWithError("the table was not read");
        return;
    }
    for (auto _ : state) {
        frames.Arrive();
        benchmark::DoNotOptimize(board.RunCycle(ReadFirst::Yes, PerformMoves::No));
    }
    if (board.ShownTable().player.GetCount() != 5 || board.ShownTable().dealer.GetCount() != 5) {
        state.SkipWithError("the table read differently");
    }
}
BENCHMARK(BM_FrameToReading)->Name("BM_Wayland/frame_to_reading")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tabrovo::bench
