#pragma once

#include "ticker/Download.h"
#include "ticker/TickerText.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QTimer;

namespace tabrovo {

// The news line's window: a coloured strip over a place in the main window, repainted every
// 150 ms (a line too long for it scrolls by one character each time) and recomposed every
// second; it goes away when nothing is left to show.
class TickerWindow final : public QWidget {
public:
    TickerWindow(std::vector<TickerItem> items, std::vector<std::string> tags, QColor text,
                 QColor background, QWidget* parent);

    // The line as composed last, and the text the last paint drew.
    const std::string& Line() const { return line_; }
    const QString& Drawn() const { return drawn_; }
    int Counter() const { return counter_; }
    // One second: the line anew from the items due now; the window goes when it is empty.
    void Recompose();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string Compose() const;

    std::vector<TickerItem> items_;
    std::vector<std::string> tags_;
    QColor text_;
    std::string line_;
    QString drawn_;
    int counter_ = 0;
    std::size_t scroll_ = 0;
    QTimer* repaint_ = nullptr;
    QTimer* recompose_ = nullptr;
};

// The news line: downloaded once at start-up on a worker thread, parsed there, and handed to
// a TickerWindow on the user-interface thread. Failures end the feature quietly and leave
// one of six texts as the last error.
class StatusBarTicker {
public:
    StatusBarTicker();
    // Cancels a download under way and waits for the worker, which then ends at once.
    ~StatusBarTicker();
    StatusBarTicker(const StatusBarTicker&) = delete;
    StatusBarTicker& operator=(const StatusBarTicker&) = delete;

    void Setup(QWidget* parent, int placeholderId, std::string address,
               std::vector<std::string> tags, QColor text, QColor background);
    // Download limits, and certificates to trust besides the system's.
    void SetLimits(const DownloadLimits& limits) { limits_ = limits; }
    void StartWorker();
    // Asks a download under way to stop (the worker then ends at once).
    void Cancel() { cancel_ = true; }

    std::string LastError() const;
    // Whether the worker has ended (it does once the items are handed over, or on failure).
    bool WorkerDone() const { return done_.load(); }
    bool WorkerStarted() const { return worker_.joinable(); }
    // The ticker window while it exists (user-interface thread only).
    TickerWindow* Window() const { return window_.data(); }

private:
    void Worker();
    void SetError(std::string text);
    // On the user-interface thread: the window over the placeholder.
    void Show(std::vector<TickerItem> items);

    QPointer<QWidget> parent_;
    int placeholderId_ = 0;
    std::string address_;
    std::vector<std::string> tags_;
    QColor text_;
    QColor background_;
    DownloadLimits limits_;

    mutable std::mutex errorMutex_;
    std::string lastError_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::thread worker_;
    QPointer<TickerWindow> window_;
    // Calls posted by the worker run in this object's name; it goes after the worker.
    QObject relay_;
};

} // namespace tabrovo
