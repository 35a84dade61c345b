#pragma once

#include "board/Board.h"
#include "board/Findings.h"

namespace tabrovo {

// One reading of the game for a user who asks what the program sees, made by the board's own
// cycle with findings recorded: the window is searched part by part, as the program's readings
// do from one tick to the next, until the game is found or every part has been searched once.
// Nothing is pressed: the board's moves stay off. Findings recording is left on.
Findings DiagnoseOnce(Board& board);

} // namespace tabrovo
