#include "ProgramBitmaps.h"
#include "app/BoardView.h"
#include "app/WindowSizing.h"
#include "board/KessalyBoard.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

TEST(BoardViewWidgetTest, ShowsTheBoardsPaintInOnePiece) {
    FakeDesktop desktop;
    const EmbeddedBitmapResources resources(ProgramBitmaps());
    CKessalyBoard board(BoardPlatform{desktop, desktop, desktop, desktop, resources});
    BoardView view(board, nullptr);
    view.resize(227, 230);
    const QImage shown = view.grab().toImage();
    const auto golden = LoadPngFile(std::string(TABROVO_FIXTURE_DIR) + "/board-view/empty.png");
    ASSERT_TRUE(golden);
    ASSERT_EQ(shown.width(), golden->Width());
    ASSERT_EQ(shown.height(), golden->Height());
    int different = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            different +=
                MakeColorRef(qRed(pixel), qGreen(pixel), qBlue(pixel)) != golden->GetPixel(x, y);
        }
    }
    EXPECT_EQ(different, 0);
}

// A board whose statistics the test changes as a game's end would.
class CountedBoard final : public CKessalyBoard {
public:
    using Board::gamesCounted;
    using Board::lock;
    using CKessalyBoard::CKessalyBoard;
};

// A still board costs no paint of the window at each look; a change paints it once.
TEST(BoardViewWidgetTest, PaintsTheWindowOnlyWhenTheBoardsPictureChanged) {
    FakeDesktop desktop;
    const EmbeddedBitmapResources resources(ProgramBitmaps());
    CountedBoard board(BoardPlatform{desktop, desktop, desktop, desktop, resources});
    BoardView view(board, nullptr);
    view.resize(227, 230);
    view.show();
    view.Refresh();
    QApplication::processEvents();
    const int shown = view.Paints();
    ASSERT_GE(shown, 1) << "the view was never painted";

    for (int look = 0; look < 5; ++look) {
        view.Refresh();
        QApplication::processEvents();
    }
    EXPECT_EQ(view.Paints(), shown) << "a still board painted the window again";

    {
        const std::lock_guard guard(board.lock);
        board.gamesCounted = 3;
    }
    view.Refresh();
    QApplication::processEvents();
    EXPECT_EQ(view.Paints(), shown + 1) << "a change to the board was not painted";
    view.Refresh();
    QApplication::processEvents();
    EXPECT_EQ(view.Paints(), shown + 1);
}

TEST(BoardViewWidgetTest, WindowSizeByScreenDensity) {
    const Size skin{227, 328};
    EXPECT_FALSE(ScaledWindowSize(96, skin));
    EXPECT_FALSE(ScaledWindowSize(72, skin));
    const std::pair<int, Size> cases[] = {
        {120, {233, 387}}, {121, {233, 396}}, {144, {233, 396}}, {145, {233, 455}}};
    for (const auto& [dpi, size] : cases) {
        EXPECT_EQ(ScaledWindowSize(dpi, skin), size) << dpi;
    }
}

} // namespace
} // namespace tabrovo
