// The board's view painted for recorded table states, compared pixel for pixel with
// committed pictures. TABROVO_REBASELINE=1 writes the pictures anew, on purpose.

#include "ProgramBitmaps.h"
#include "board/KessalyBoard.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "platform/png/PngCodec.h"
#include "ui/QtCanvas.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// Width and height of the picture that Paint makes; each painted view and each committed picture
// has this size.
constexpr int kViewWidth = 227;
constexpr int kViewHeight = 230;

// Copies the image one pixel at a time into a Bitmap of the same size, keeping only red, green and
// blue.
Bitmap FromQImage(const QImage& image) {
    Bitmap bitmap(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            bitmap.SetPixel(x, y, MakeColorRef(qRed(pixel), qGreen(pixel), qBlue(pixel)));
        }
    }
    return bitmap;
}

class BoardViewTest : public ::testing::Test {
protected:
    // Paints the board into a fresh image filled with black, so any pixel the board leaves
    // unpainted reads as 0x000000.
    Bitmap Paint() {
        QImage image(kViewWidth, kViewHeight, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            // The canvas lives only inside this block, so its lifetime ends before FromQImage
            // reads the image.
            QtCanvas canvas(image);
            board_.PaintView(canvas);
        }
        return FromQImage(image);
    }
    // Compares with the committed picture, or writes it when asked to.
    void ExpectGolden(const Bitmap& view, const std::string& name) {
        const std::string path = std::string(TABROVO_FIXTURE_DIR) + "/board-view/" + name + ".png";
        // Only the exact value "1" writes the pictures; an unset variable or any other value only
        // compares.
        const char* rebaseline = std::getenv("TABROVO_REBASELINE");
        if (rebaseline != nullptr && std::string(rebaseline) == "1") {
            // After writing, the code goes on to load and compare, so a rebaseline run also checks
            // that the saved PNG reads back equal to the view.
            ASSERT_TRUE(SavePngFile(view, path));
        }
        const auto golden = LoadPngFile(path);
        // A missing or unreadable picture ends the test here, naming the path, before it is
        // dereferenced below.
        ASSERT_TRUE(golden) << path;
        EXPECT_TRUE(*golden == view) << name << " differs from " << path;
    }
    // Builds a CardSet by adding the listed cards in order.
    static CardSet Hand(std::initializer_list<Card> cards) {
        CardSet hand;
        for (const Card& card : cards) {
            hand.Add(card);
        }
        return hand;
    }

    FakeDesktop desktop_;
    EmbeddedBitmapResources resources_{ProgramBitmaps()};
    // The view's state set by hand, as readings would leave it.
    class ViewedBoard final : public CKessalyBoard {
    public:
        using Board::bestScore;
        using Board::gamesCounted;
        using Board::specialPicture;
        using Board::specialShown;
        using Board::tableShown;
        using Board::tokensTotal;
        using CKessalyBoard::CKessalyBoard;
        using CKessalyBoard::count;
        using CKessalyBoard::ShowTable;
        // Copies the current settings and changes only the card-count switch, so every other
        // setting stays as it was.
        void SetCounting(bool counting) {
            PlaySettings settings = Settings();
            settings.strategy.cardCount = counting;
            SetSettings(settings);
        }
    };
    // Members are built in declaration order, so desktop_ and resources_ already exist when board_
    // is given them here.
    ViewedBoard board_{BoardPlatform{desktop_, desktop_, desktop_, desktop_, resources_}};
};

TEST_F(BoardViewTest, TableWithCountChipAndHint) {
    TableReading table;
    table.player = Hand({{2, Suit::kHearts},
                         {3, Suit::kDiamonds},
                         {4, Suit::kSpades},
                         {5, Suit::kClubs},
                         {Rank::kAce, Suit::kHearts}});
    table.dealer = Hand({{Rank::kKing, Suit::kSpades}, {Rank::kFaceDown, Suit::kUnknown}});
    table.buttons.hit = table.buttons.stand = true;
    table.chipLevel = 1;
    Advice advice;
    advice.chosenBetLevel = 2;
    advice.moves = {Move{70, 154, 238, 346}};
    board_.ShowTable(table, advice);
    board_.SetCounting(true);
    // These fields are set directly on the board, without going through a reading.
    board_.count.committedCount = 3;
    board_.SetHintVisible(true);
    board_.gamesCounted = 2;
    board_.tokensTotal = 350;
    board_.bestScore = 300;
    const Bitmap view = Paint();
    // Five cards span 92 to 156: the last one's black edge is column 155.
    EXPECT_EQ(view.GetPixel(92, 100), 0x000000u);
    EXPECT_EQ(view.GetPixel(155, 100), 0x000000u);
    EXPECT_NE(view.GetPixel(156, 100), 0x000000u);
    // The face-down card shows the card back.
    EXPECT_EQ(view.GetPixel(108, 50), 0xA9516Eu);
    ExpectGolden(view, "table");

    // Counting off: no count text; no bet chosen: no chip; auto-play: no markers.
    board_.SetCounting(false);
    // A bet level of -1 stands for no chosen bet, which drops the chip.
    advice.chosenBetLevel = -1;
    // The table is shown again, so the board takes the changed advice.
    board_.ShowTable(table, advice);
    const Bitmap plain = Paint();
    // Guards against the second picture being saved identical to the first.
    EXPECT_FALSE(plain == view);
    ExpectGolden(plain, "table-plain");
}

TEST_F(BoardViewTest, AHandSetAsideLiesBesideTheHandInPlay) {
    TableReading table;
    table.player = Hand({{8, Suit::kSpades}, {3, Suit::kDiamonds}});
    table.aside =
        Hand({{8, Suit::kDiamonds}, {2, Suit::kClubs}, {4, Suit::kHearts}, {5, Suit::kSpades}});
    table.dealer = Hand({{9, Suit::kClubs}, {Rank::kFaceDown, Suit::kUnknown}});
    table.buttons.hit = table.buttons.stand = table.buttons.doubleDown = true;
    // Empty advice: no chosen bet and no moves.
    board_.ShowTable(table, {});
    const Bitmap view = Paint();
    // Four cards 10 columns apart from column 164: the last one's black edge is column 209.
    EXPECT_EQ(view.GetPixel(164, 100), 0x000000u);
    EXPECT_EQ(view.GetPixel(209, 100), 0x000000u);
    EXPECT_NE(view.GetPixel(210, 100), 0x000000u);
    ExpectGolden(view, "table-split");
}

TEST_F(BoardViewTest, SpecialScreenPictureWithItsMarker) {
    board_.specialShown = true;
    // The picture is loaded from resource 5207 through the same resources the board uses.
    board_.specialPicture.LoadFromResource(5207, resources_);
    board_.SetHintVisible(true);
    ExpectGolden(Paint(), "button-picture");
}

TEST_F(BoardViewTest, BeforeAnyReadingOnlyBackgroundAndStatistics) {
    const Bitmap view = Paint();
    // Dereferenced without a check, so resource 577 must be among ProgramBitmaps.
    const Bitmap background = *resources_.LoadBitmap(577);
    // The display area is the skin's own.
    for (int y = 30; y < 170; y += 7) {
        for (int x = 20; x < 200; x += 7) {
            ASSERT_EQ(view.GetPixel(x, y), background.GetPixel(x, y)) << x << "," << y;
        }
    }
    // The committed picture also covers the areas outside the sampled grid.
    ExpectGolden(view, "empty");
}

} // namespace
} // namespace tabrovo
