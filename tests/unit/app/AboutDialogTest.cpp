#include "ProgramBitmaps.h"
#include "app/CAboutDlg.h"
#include "platform/png/EmbeddedBitmapResources.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace tabrovo {
namespace {

void PressAt(QWidget* widget, QPoint at, Qt::MouseButton button) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

TEST(AboutDialogTest, LinksShowAHandAndOpenTheMakersPages) {
    const EmbeddedBitmapResources resources(ProgramBitmaps());
    std::vector<QUrl> opened;
    CAboutDlg about(resources, [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_EQ(about.windowTitle(), "About Tabrovo");
    auto* site = about.findChild<LinkArea*>("control1062");
    auto* contact = about.findChild<LinkArea*>("control1063");
    ASSERT_NE(site, nullptr);
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(site->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(contact->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(about.cursor().shape(), Qt::PointingHandCursor) << "only over the links";
    EXPECT_FALSE(site->Text().isEmpty());
    EXPECT_TRUE(contact->Text().contains('@'));
    ASSERT_NE(about.findChild<QLabel*>("control1060"), nullptr);
    EXPECT_EQ(about.findChild<QLabel*>("control999")->font().pixelSize(), 11);

    PressAt(site, {5, 5}, Qt::RightButton);
    PressAt(&about, {5, 200}, Qt::LeftButton);
    EXPECT_TRUE(opened.empty());
    PressAt(site, {5, 5}, Qt::LeftButton);
    PressAt(contact, {5, 5}, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].scheme(), "https");
    EXPECT_EQ(opened[0].path(), "/");
    EXPECT_EQ(opened[1].path(), "/contact-support.php");
    EXPECT_EQ(opened[0].host(), opened[1].host());
}

} // namespace
} // namespace tabrovo
