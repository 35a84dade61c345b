// The table reading on arbitrary captures: recorded practice-table captures with patches
// painted over them, or pictures made of the input alone.

#include "FuzzInput.h"
#include "ProgramBitmaps.h"
#include "board/KessalyBoard.h"
#include "image/Regions.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using namespace tabrovo;

constexpr int kWidth = 510;
constexpr int kHeight = 380;

struct World {
    FakeDesktop desktop;
    EmbeddedBitmapResources resources{ProgramBitmaps()};
    std::unique_ptr<CKessalyBoard> board;
    std::vector<Bitmap> captures;
};

World& TheWorld() {
    static World* world = [] {
        auto* w = new World;
        w->board = std::make_unique<CKessalyBoard>(
            BoardPlatform{w->desktop, w->desktop, w->desktop, w->desktop, w->resources});
        const std::filesystem::path folder =
            std::filesystem::path(TABROVO_FIXTURE_DIR) / "practice-table";
        std::vector<std::filesystem::path> scenes;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".json") {
                scenes.push_back(entry.path());
            }
        }
        std::sort(scenes.begin(), scenes.end());
        for (const auto& json : scenes) {
            std::ifstream in(json);
            const auto truth = nlohmann::json::parse(in, nullptr, false);
            auto page = LoadPngFile(std::filesystem::path(json).replace_extension(".png").string());
            if (!page || truth.is_discarded()) {
                continue;
            }
            const int x = truth["origin"][0].get<int>() - 22;
            const int y = truth["origin"][1].get<int>() - 66;
            w->captures.push_back(CropBitmap(*page, {x, y, x + kWidth - 1, y + kHeight - 1}));
        }
        return w;
    }();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& world = TheWorld();
    fuzz::FuzzInput input(data, size);
    const std::size_t choice = input.Byte() % (world.captures.size() + 1);
    const std::uint8_t flags = input.Byte();
    Bitmap capture;
    if (choice < world.captures.size()) {
        capture = world.captures[choice];
        // Patches of 4 x 4 pixels anywhere.
        while (input.Left() >= 7) {
            const int x = input.Word() % kWidth;
            const int y = input.Word() % kHeight;
            const ColorRef colour = input.Colour();
            for (int dy = 0; dy < 4 && y + dy < kHeight; ++dy) {
                for (int dx = 0; dx < 4 && x + dx < kWidth; ++dx) {
                    capture.SetPixel(x + dx, y + dy, colour);
                }
            }
        }
    } else {
        // The input's bytes, three to a pixel, over and over.
        capture = Bitmap(kWidth, kHeight);
        const std::string bytes = input.Rest();
        for (int i = 0; !bytes.empty() && i < kWidth * kHeight; ++i) {
            const std::size_t at = (static_cast<std::size_t>(i) * 3) % bytes.size();
            const auto byte = [&](std::size_t k) {
                return static_cast<ColorRef>(
                    static_cast<std::uint8_t>(bytes[(at + k) % bytes.size()]));
            };
            capture.SetPixel(i % kWidth, i / kWidth, byte(0) | (byte(1) << 8) | (byte(2) << 16));
        }
    }

    CKessalyBoard& board = *world.board;
    board.Reset();
    board.ResetCounters();
    PlaySettings settings;
    settings.strategy = {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
    settings.alwaysPlayAgain = (flags & 16) != 0;
    settings.sideBetChoice = (flags >> 5) % 5;
    board.SetSettings(settings);
    if ((flags & 8) != 0) {
        board.BeginAutoPlay();
    } else {
        board.EndAutoPlay();
    }
    board.RecognisePicture(capture);
    return 0;
}
