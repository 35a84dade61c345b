#pragma once

#include "platform/BitmapResources.h"
#include "ui/CBitmapBtn.h"

#include <QDialog>
#include <QFont>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <array>
#include <string>

namespace tabrovo {

// The main window's base: painted from one picture (the skin), with four picture buttons
// and two short texts along its bottom edge. Collapsed, it shows the skin's lower part.
//
// The skin lives in a client widget below the menu bar (when there is one), so that every
// place given for the skin, its buttons and its panels is a client coordinate.
class CSkinDialog : public QDialog {
    Q_OBJECT

public:
    // The buttons, bound in this order to the main window's controls 1004, 1012, 1011, 1013.
    enum ButtonIndex { kStart = 0, kPlayHint = 1, kShowHint = 2, kCollapse = 3 };
    // The status strip at the bottom of the skin, where the two panels are.
    static constexpr int kStatusStripHeight = 21;

    CSkinDialog(int skinId, const BitmapResources& resources, QWidget* parent = nullptr);

    // Sets text 0 or 1 (repainting its strip when asked); false for any other index.
    bool SetPanelText(int index, const QString& text, bool redraw);
    void SetPanelFont(const std::string& face, int points, bool bold, bool italic);
    QString PanelText(int index) const { return panelTexts_.at(static_cast<std::size_t>(index)); }
    QRect PanelRect(int index) const { return panelRects_.at(static_cast<std::size_t>(index)); }
    CBitmapBtn* Button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

    // The skinned area, parent of the buttons and every other control of the window.
    QWidget* Client() const { return client_; }
    // Puts a menu bar above the client; the window grows by its height.
    void SetMenuBar(QMenuBar* menuBar);
    QMenuBar* MenuBar() const { return menuBar_; }
    // Resizes the window so that the client gets this size.
    void ResizeClient(int width, int height);
    // Gives the window (menu bar and client) this size; the user cannot change it.
    void ResizeWindow(int width, int height);
    int MenuBarHeight() const;

    // 1 while the whole skin shows; written by the main window.
    int expanded = 1;
    // How far the skin moves up while collapsed.
    int collapseOffset = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;

    const BitmapResources& resources_;

private:
    class SkinClient;
    friend class SkinClient;
    void PaintClient(QPainter& painter);
    void PlacePanels(int width, int height);
    void PlaceChildren(int width, int height);

    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    std::array<CBitmapBtn*, 4> buttons_{};
    std::array<QString, 2> panelTexts_;
    std::array<QRect, 2> panelRects_;
    QPixmap skin_;
    QFont panelFont_;
    bool panelFontSet_ = false;
};

} // namespace tabrovo
