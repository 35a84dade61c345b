#pragma once

#include "platform/BitmapResources.h"
#include "reader/TableReading.h"
#include "screen/CExtBitmap.h"

#include <map>

namespace tabrovo {

class GameScreen;

// Reads Kessaly's game area, as captured, into a TableReading: which of the game's screens it
// shows, and on the table every hand, button, the chip and the offers. It reads what the
// picture shows and nothing else: what the program then does with it (which screen it answers,
// what it counts and advises) is not its business.
class KessalyReader {
public:
    // The game area captured: this many pixels from its corner (see Board's image space).
    static constexpr int kCaptureWidth = 510;
    static constexpr int kCaptureHeight = 380;

    explicit KessalyReader(const BitmapResources& resources);

    // Reads `picture`. The end-of-game panel lies outside the captured area: `screen` looks
    // for it in the game's window. With `noted`, the reading keeps its notes.
    TableReading Read(const CExtBitmap& picture, GameScreen& screen, bool noted) const;

private:
    class Pass;

    std::map<int, CExtBitmap> references_;
};

} // namespace tabrovo
