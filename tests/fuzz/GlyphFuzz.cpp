// The number reader on arbitrary two-colour strips, as the game's digits would be read.

#include "FuzzInput.h"
#include "image/ScreenState.h"
#include "textrecog/GlyphTable.h"
#include "textrecog/TextRecog.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tabrovo;
    fuzz::FuzzInput input(data, size);
    const int width = input.Range(1, 160);
    const int height = input.Range(1, 32);
    const int tolerance = input.Byte() % 80;
    const int step = input.Range(0, 8) - 2;
    const auto trim = input.Byte() & 1 ? TextRecog::Trim::On : TextRecog::Trim::Off;
    const std::int32_t set = input.Byte() & 1 ? kTokenGlyphSet : input.Range(0, 3000);

    // Ink where a bit is set, background elsewhere; each fourth byte's bits give a grey.
    ScreenState screen;
    screen.windowSnapshot = Bitmap(width, height, 0x000000);
    std::uint8_t bits = 0;
    for (int i = 0; i < width * height; ++i) {
        if (i % 8 == 0) {
            bits = input.Byte();
        }
        const bool ink = (bits >> (i % 8)) & 1;
        screen.windowSnapshot.SetPixel(i % width, i / width, ink ? 0xFFFFFF : 0x000000);
    }
    TextRecog reader(screen);
    reader.SetSource(1, set);
    const std::string text =
        reader.ReadText({0, 0, width - 1, height - 1}, 0xFFFFFF, 0x000000, tolerance, step, trim);
    for (const char c : text) {
        if (c == '\0') {
            std::abort();
        }
    }
    reader.RecogniseGlyph(screen.windowSnapshot, 0xFFFFFF, 0x000000, tolerance);
    ParseNumber(text);
    FindGlyphStart(screen.windowSnapshot, input.Range(0, 200) - 20, 0xFFFFFF);
    FindGlyphEnd(screen.windowSnapshot, input.Range(0, 200) - 20, 0xFFFFFF);
    RunDescription(screen.windowSnapshot, 0x000000);
    return 0;
}
