#include "board/Diagnosis.h"

namespace tabrovo {
namespace {

// The rotation's parts: four quarters and two middle strips.
constexpr int kRotationParts = 6;

} // namespace

Findings DiagnoseOnce(Board& board) {
    board.SetFindingsRecording(FindingsRecording::On);
    for (int part = 0; part < kRotationParts; ++part) {
        board.RunCycle(ReadFirst::Yes, PerformMoves::No);
        const auto findings = board.LastFindings();
        // Once found, the reading is whole; with no window to search, more parts find nothing.
        if (!findings || findings->locate.found || findings->locate.window.handle == kNoWindow) {
            break;
        }
    }
    return board.LastFindings().value_or(Findings{});
}

} // namespace tabrovo
