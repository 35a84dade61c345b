/*
 * Exercises three Qt widgets against pictures from the program's embedded bitmap resources: a
 * button that draws one picture per state, a dialog that paints a skin with two status panels, and
 * a tray icon with its menu. Most checks grab the widget and compare one of its pixels with the
 * same pixel, or a shifted one, of the source picture.
 */
#include "ProgramBitmaps.h"
#include "platform/png/EmbeddedBitmapResources.h"
#include "ui/CBitmapBtn.h"
#include "ui/CSkinDialog.h"
#include "ui/CSystemTray.h"
#include "ui/Menus.h"
#include "ui/ResourceImages.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

// Each test gets its own resource store, built from ProgramBitmaps.
class UiTest : public ::testing::Test {
protected:
    // The pixel a picture resource has at (x, y).
    QRgb PicturePixel(int id, int x, int y) const {
        return ToQImage(*resources_.LoadBitmap(id)).pixel(x, y);
    }
    EmbeddedBitmapResources resources_{ProgramBitmaps()};
};

// LoadBitmaps takes the normal, hover, pressed and disabled pictures in that order, as the checks
// below pair them. Sampling one point in both the button and the picture shows which picture is
// painted.
TEST_F(UiTest, BitmapButtonShowsTheLookOfItsState) {
    QWidget parent;
    CBitmapBtn button(resources_, &parent);
    button.resize(96, 28);
    button.LoadBitmaps(56, 54, 55, 57);
    const auto shown = [&] { return button.grab().toImage().pixel(48, 5); };
    EXPECT_EQ(button.CurrentLook(), CBitmapBtn::Look::Normal);
    EXPECT_EQ(shown(), PicturePixel(56, 48, 5));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.Hover());
    EXPECT_EQ(shown(), PicturePixel(54, 48, 5));

    // Pressed wins over hover while the pointer is still inside.
    button.setDown(true);
    EXPECT_EQ(button.CurrentLook(), CBitmapBtn::Look::Pressed);
    EXPECT_EQ(shown(), PicturePixel(55, 48, 5));
    button.setDown(false);

    // The pointer leaves before the button is disabled, so the disabled look is checked without
    // hover.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    button.setEnabled(false);
    EXPECT_EQ(button.CurrentLook(), CBitmapBtn::Look::Disabled);
    EXPECT_EQ(shown(), PicturePixel(57, 48, 5));

    // New pictures forget the hover.
    QApplication::sendEvent(&button, &enter);
    // Reloading pictures clears hover even though the pointer has entered.
    button.LoadBitmaps(70, 71, 72, 73);
    EXPECT_FALSE(button.Hover());
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

// The dialog has two panels, so SetPanelText returns false for any other index, including -1. The
// yellow count below samples panel 0, whose text was set with true.
TEST_F(UiTest, SkinDialogPaintsItsSkinAndPanelTexts) {
    CSkinDialog dialog(577, resources_);
    dialog.resize(227, 328);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.PanelRect(0), QRect(QPoint(9, 308), QPoint(166, 325)));
    EXPECT_EQ(dialog.PanelRect(1), QRect(QPoint(158, 308), QPoint(226, 325)));
    EXPECT_TRUE(dialog.SetPanelText(0, "Game Not Found", true));
    EXPECT_TRUE(dialog.SetPanelText(1, "00:01:02", false));
    EXPECT_FALSE(dialog.SetPanelText(2, "x", true));
    EXPECT_FALSE(dialog.SetPanelText(-1, "x", true));
    EXPECT_EQ(dialog.PanelText(0), "Game Not Found");

    const QImage skin = ToQImage(*resources_.LoadBitmap(577));
    QImage shown = dialog.grab().toImage();
    EXPECT_EQ(shown.pixel(200, 120), skin.pixel(200, 120));
    // Some of the status text is drawn in its yellow.
    int yellow = 0;
    for (int y = 308; y < 326; ++y) {
        for (int x = 9; x < 150; ++x) {
            yellow += shown.pixel(x, y) == qRgb(216, 226, 0) ? 1 : 0;
        }
    }
    EXPECT_GT(yellow, 10);

    // Collapsed, the window shows the skin's lower part.
    dialog.expanded = 0;
    // With expanded 0 and an offset of 234, the window shows the skin shifted up by 234, and the
    // panels stay 20 pixels above its bottom edge.
    dialog.collapseOffset = 234;
    dialog.resize(227, 328 - 234);
    QApplication::processEvents();
    shown = dialog.grab().toImage();
    EXPECT_EQ(shown.pixel(200, 60), skin.pixel(200, 60 + 234));
    EXPECT_EQ(dialog.PanelRect(0).top(), 94 - 20);

    // Taller than the skin (the window of a dense screen), the status strip stays at the
    // bottom around the panels, and the skin's background fills the band above it.
    dialog.expanded = 1;
    // At 396 pixels, the skin's status strip is drawn at the window's bottom, and the gap above it
    // repeats the skin row just above the strip.
    dialog.resize(227, 396);
    QApplication::processEvents();
    shown = dialog.grab().toImage();
    EXPECT_EQ(shown.pixel(200, 120), skin.pixel(200, 120));
    for (int row = 0; row < CSkinDialog::kStatusStripHeight; ++row) {
        for (const int x : {1, 100, 225}) { // clear of the panel texts
            EXPECT_EQ(shown.pixel(x, 396 - CSkinDialog::kStatusStripHeight + row),
                      skin.pixel(x, 328 - CSkinDialog::kStatusStripHeight + row))
                << x << ", strip row " << row;
        }
    }
    for (const int y : {330, 350, 370}) {
        EXPECT_EQ(shown.pixel(100, y), skin.pixel(100, 328 - CSkinDialog::kStatusStripHeight - 1));
    }
    EXPECT_EQ(dialog.PanelRect(0).top(), 396 - 20);

    EXPECT_EQ(dialog.Button(CSkinDialog::kStart)->objectName(), "button1004");
    EXPECT_EQ(dialog.Button(CSkinDialog::kCollapse)->objectName(), "button1013");
}

TEST_F(UiTest, TrayIconStates) {
    // The function passed in says whether a notification area exists; Create fails without one,
    // and ShowIcon does nothing before Create.
    CSystemTray tray([] { return true; });
    tray.ShowIcon();
    EXPECT_FALSE(tray.Enabled()) << "nothing before Create";
    ASSERT_TRUE(tray.Create("Tabrovo", ResourceIcon(resources_, 128), 129));
    EXPECT_TRUE(tray.Enabled());
    EXPECT_FALSE(tray.Hidden());
    EXPECT_TRUE(tray.IconVisible());

    tray.HideIcon();
    tray.HideIcon();
    EXPECT_TRUE(tray.Hidden());
    EXPECT_FALSE(tray.IconVisible());
    tray.ShowIcon();
    EXPECT_FALSE(tray.Hidden());
    EXPECT_TRUE(tray.IconVisible());

    // After RemoveIcon the tray is disabled, and ShowIcon no longer brings the icon back.
    tray.RemoveIcon();
    EXPECT_FALSE(tray.Enabled());
    EXPECT_FALSE(tray.IconVisible());
    tray.ShowIcon();
    EXPECT_FALSE(tray.IconVisible()) << "removed for good";

    // A desktop without a notification area: no icon, and nothing later does anything.
    CSystemTray absent([] { return false; });
    EXPECT_FALSE(absent.Create("Tabrovo", ResourceIcon(resources_, 128), 129));
    absent.ShowIcon();
    EXPECT_FALSE(absent.Enabled());
    EXPECT_FALSE(absent.IconVisible());
}

TEST_F(UiTest, TrayNotificationsShowTheMenuOrSendTheDefaultCommand) {
    CSystemTray tray([] { return true; });
    ASSERT_TRUE(tray.Create("Tabrovo", ResourceIcon(resources_, 128), 129));
    EXPECT_TRUE(tray.SetDefaultMenuItem(CommandId::kRestore, false));
    std::vector<int> commands;
    int broughtToFront = 0;
    tray.onCommand = [&](int command) { commands.push_back(command); };
    tray.onBringToFront = [&] { ++broughtToFront; };

    // A notification with any id other than 129, the one given to Create, returns 0 and shows no
    // menu and sends no command.
    EXPECT_EQ(tray.OnTrayNotification(130, TrayMouse::RightButtonUp), 0);
    EXPECT_EQ(tray.OnTrayNotification(130, TrayMouse::LeftDoubleClick), 0);
    EXPECT_EQ(tray.Menu(), nullptr);
    EXPECT_TRUE(commands.empty());

    EXPECT_EQ(tray.OnTrayNotification(129, TrayMouse::RightButtonUp), 1);
    QMenu* menu = tray.Menu();
    ASSERT_NE(menu, nullptr);
    std::vector<QString> texts;
    for (const QAction* action : menu->actions()) {
        texts.push_back(action->isSeparator() ? "-" : action->text());
    }
    EXPECT_EQ(texts, (std::vector<QString>{"&Restore", "-", "&Options...", "-", "&Exit"}));
    ASSERT_NE(menu->defaultAction(), nullptr);
    EXPECT_EQ(menu->defaultAction()->text(), "&Restore");
    menu->actions().back()->trigger();
    EXPECT_EQ(commands, std::vector<int>{CommandId::kExit});
    menu->close();

    // A double click brings the window to the front and sends the default command. Any other mouse
    // message returns 1 but sends nothing.
    EXPECT_EQ(tray.OnTrayNotification(129, TrayMouse::LeftDoubleClick), 1);
    EXPECT_EQ(broughtToFront, 1);
    EXPECT_EQ(commands.back(), CommandId::kRestore);
    EXPECT_EQ(tray.OnTrayNotification(129, TrayMouse::Other), 1);
    EXPECT_EQ(commands.size(), 2u);

    // The default entry by position: the third entry (after a separator) is Options.
    EXPECT_TRUE(tray.SetDefaultMenuItem(2, true));
    tray.OnTrayNotification(129, TrayMouse::LeftDoubleClick);
    EXPECT_EQ(commands.back(), CommandId::kProgramOptions);
}

} // namespace
} // namespace tabrovo
