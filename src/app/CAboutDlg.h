#pragma once

#include "app/SupportLinks.h"
#include "platform/BitmapResources.h"

#include <QDialog>
#include <QUrl>

namespace tabrovo {

// "About Tabrovo": the version, the maker's rights and notices, and two links — the maker's
// contact page and web site — that show a hand cursor and open with a click.
class CAboutDlg final : public QDialog {
    Q_OBJECT

public:
    // `desktop` names the desktop the program works on and how (for a report of a problem).
    CAboutDlg(const BitmapResources& resources, UrlOpener open, const QString& desktop = {},
              QWidget* parent = nullptr);
};

// A link drawn as centred blue text; a press with the primary button opens its address.
class LinkArea final : public QWidget {
    Q_OBJECT

public:
    LinkArea(QString text, QUrl address, UrlOpener open, QWidget* parent);
    const QString& Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString text_;
    QUrl address_;
    UrlOpener open_;
};

} // namespace tabrovo
