#pragma once

#include "board/Board.h"

#include <QWidget>

namespace tabrovo {

// The board's view in the main window: the whole paint goes into one off-screen picture,
// which is then shown in one piece, so the view never flickers.
class BoardView final : public QWidget {
public:
    BoardView(Board& board, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Board& board_;
};

// The main window's size on a screen of more than 96 dots per inch: the skin's width times
// 1.03 and its height times 1.18 (up to 120 dpi), 1.21 (up to 144) or 1.39, truncated.
// Nothing at 96 dpi or less, where the window keeps its own size.
std::optional<Size> ScaledWindowSize(int dpi, Size skin);

} // namespace tabrovo
