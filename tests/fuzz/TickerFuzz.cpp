// The news file parser, the composition and the marquee on arbitrary bytes.

#include "FuzzInput.h"
#include "ticker/TickerText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tabrovo;
    fuzz::FuzzInput input(data, size);
    const int counter = input.Range(0, 4000) - 100;
    const std::size_t fitting = input.Byte();
    const std::string text = input.Rest();
    std::vector<TickerItem> items;
    ParseTickerFile(text, items);
    std::string line;
    const std::vector<std::string> tags = {"ALL", "KESSALY", "CARD", "LUMORA"};
    for (const std::time_t now :
         {std::time_t{0}, std::time_t{1577836800}, std::time_t{4102444800}}) {
        line.clear();
        ComposeText(items, counter, tags, now, line);
    }
    std::size_t scroll = 0;
    for (int frame = 0; frame < 4; ++frame) {
        const std::string shown = ScrollText(line, fitting, scroll);
        if (line.size() > fitting && scroll > line.size()) {
            std::abort();
        }
        if (!line.empty() && shown.empty()) {
            std::abort();
        }
    }
    return 0;
}
