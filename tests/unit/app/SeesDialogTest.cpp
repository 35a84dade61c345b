#include "app/CSeesDlg.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// Three pixels by two, each its own colour.
QImage SmallPicture() {
    QImage picture(3, 2, QImage::Format_RGB32);
    const QRgb colours[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                                {qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            picture.setPixel(x, y, colours[y][x]);
        }
    }
    return picture;
}

TEST(SeesDialogTest, ZoomShowsEveryPixelAsASharpSquareWithinItsSteps) {
    CSeesDlg dialog;
    const QImage picture = SmallPicture();
    dialog.ShowLook(picture, QStringLiteral("game: found at 10,20"));
    EXPECT_EQ(dialog.Findings(), "game: found at 10,20");
    EXPECT_EQ(dialog.ShownSize(), QSize(3, 2));

    // Up the steps to the largest, where a pixel is a 32-pixel square, and no further.
    for (const int expected : {200, 400, 800, 1600, 3200, 3200}) {
        dialog.ZoomIn();
        EXPECT_EQ(dialog.Zoom(), expected);
    }
    EXPECT_EQ(dialog.ShownSize(), QSize(96, 64));
    const QImage shown = dialog.findChild<QWidget*>("picture")->grab().toImage();
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Each square's corners and middle are its pixel's colour: no smoothing.
            for (const auto& [dx, dy] : {std::pair{0, 0}, {31, 31}, {16, 16}}) {
                EXPECT_EQ(shown.pixel(x * 32 + dx, y * 32 + dy), picture.pixel(x, y))
                    << x << "," << y << " +" << dx << "," << dy;
            }
        }
    }

    // Down to the smallest and no further; Ctrl and the wheel zoom too, the wheel alone not.
    for (int i = 0; i < 10; ++i) {
        dialog.ZoomOut();
    }
    EXPECT_EQ(dialog.Zoom(), 25);
    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&dialog, &event);
    };
    wheel(Qt::ControlModifier);
    EXPECT_EQ(dialog.Zoom(), 50);
    wheel(Qt::NoModifier);
    EXPECT_EQ(dialog.Zoom(), 50);
}

TEST(SeesDialogTest, ANewLookReplacesPictureAndFindingsAndSaveAsksTheCaller) {
    CSeesDlg dialog;
    int saved = 0;
    dialog.onSaveReport = [&] { ++saved; };
    dialog.ShowLook(SmallPicture(), QStringLiteral("game: found at 1,2"));
    dialog.ShowLook(QImage(40, 30, QImage::Format_RGB32), QStringLiteral("game: not found"));
    EXPECT_EQ(dialog.ShownSize(), QSize(40, 30));
    EXPECT_EQ(dialog.findChild<QPlainTextEdit*>("findings")->toPlainText(), "game: not found");
    dialog.findChild<QPushButton*>("saveReport")->click();
    EXPECT_EQ(saved, 1);
}

} // namespace
} // namespace tabrovo
