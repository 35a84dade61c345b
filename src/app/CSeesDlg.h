#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace tabrovo {

// A picture drawn enlarged, pixel for pixel, and only where it is seen: a screen at 3200 %
// would be gigabytes as one enlarged picture.
class ZoomedPicture final : public QWidget {
    Q_OBJECT

public:
    explicit ZoomedPicture(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture, int zoomPercent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    int zoom_ = 100;
};

// "What Tabrovo sees": the picture the program searched, drawn over with what it found, and
// its findings in words, shown again at every look while the window is open. The picture can
// be enlarged until single pixels show as squares, since a card read wrongly is often a
// matter of a few pixels.
class CSeesDlg final : public QDialog {
    Q_OBJECT

public:
    explicit CSeesDlg(QWidget* parent = nullptr);

    // The newest look: the annotated picture and the findings.
    void ShowLook(const QImage& picture, const QString& findings);
    // Zoom in percent, from the smallest to the largest step: 25 to 3200.
    int Zoom() const { return zoom_; }
    void SetZoom(int percent);
    void ZoomIn();
    void ZoomOut();
    QString Findings() const;
    // The size the picture is drawn at now.
    QSize ShownSize() const;

    // "Save report...": the caller writes the report and says where.
    std::function<void()> onSaveReport;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void ShowPicture();

    QImage picture_;
    int zoom_ = 100;
    QScrollArea* scroll_ = nullptr;
    ZoomedPicture* image_ = nullptr;
    QLabel* zoomText_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
};

} // namespace tabrovo
