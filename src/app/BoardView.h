#pragma once

#include "board/Board.h"

#include <QImage>
#include <QWidget>

namespace tabrovo {

// The board's view in the main window: the whole paint goes into one off-screen picture,
// which is then shown in one piece, so the view never flickers. The picture is drawn anew
// at each Refresh, and the window is painted only when it changed: a still table costs no
// paint of the window (nor the desktop's compositing of it) at every look.
class BoardView final : public QWidget {
public:
    BoardView(Board& board, QWidget* parent);

    // Draws the board's picture; the window is painted again only when it differs.
    void Refresh();
    // How many times the window was painted, for the tests of painting on change.
    int Paints() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage Draw() const;

    Board& board_;
    QImage picture_;
    int paints_ = 0;
};

} // namespace tabrovo
