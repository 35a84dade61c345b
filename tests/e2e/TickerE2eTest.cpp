// The news line end to end: downloaded over HTTPS from a local server with a certificate
// made for the test, parsed, and shown in its window over the main window's placeholder.

#include "E2eSupport.h"
#include "ui/StatusBarTicker.h"

#include <QApplication>
#include <QWidget>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace tabrovo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder served over HTTPS by a certificate for 127.0.0.1.
class HttpsServer {
public:
    // The folder is keyed by process id, so test runs in separate processes do not share files;
    // "site" becomes the served root and "tickertext" the path Publish writes under.
    HttpsServer() {
        folder_ = fs::temp_directory_path() / ("tabrovo-https-" + std::to_string(getpid()));
        fs::create_directories(folder_ / "site" / "tickertext");
        certificate = (folder_ / "certificate.pem").string();
        const std::string key = (folder_ / "key.pem").string();
        ready_ = RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                             key, "-out", certificate, "-days", "2", "-subj", "/CN=127.0.0.1",
                             "-addext", "subjectAltName=IP:127.0.0.1"},
                            {}) == 0;
        if (ready_) {
            process_ = std::make_unique<ChildProcess>(
                std::vector<std::string>{ProjectRoot() + "/tests/support/https-serve.py",
                                         (folder_ / "site").string(), certificate, key});
            // The server's first output line must read "serving on " followed by its address;
            // anything else leaves ready_ false and url_ empty, and every test asserts Ready()
            // first.
            const std::string line = process_->FirstLine();
            const std::string prefix = "serving on ";
            ready_ = line.rfind(prefix, 0) == 0;
            url_ = ready_ ? line.substr(prefix.size()) : "";
        }
    }
    ~HttpsServer() {
        // The server process is released before its folder is removed, so the folder is not
        // deleted while the server still serves from it.
        process_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    bool Ready() const { return ready_; }
    // Publishes the ticker file and answers its address.
    std::string Publish(const std::string& content) {
        // Binary mode writes the bytes as given, NULs included. Every call overwrites the same
        // file, so an address returned earlier serves whatever was published last.
        std::ofstream(folder_ / "site" / "tickertext" / "ticker.txt", std::ios::binary) << content;
        return url_ + "tickertext/ticker.txt";
    }

    std::string certificate;

private:
    fs::path folder_;
    bool ready_ = false;
    std::string url_;
    std::unique_ptr<ChildProcess> process_;
};

// Formats in local time as month/day/year hour:minute, 16 characters, well inside the 32-byte
// buffer.
std::string Date(std::time_t at) {
    char text[32];
    std::tm local{};
    localtime_r(&at, &local);
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M", &local);
    return text;
}

// A record due from yesterday to tomorrow.
std::string Record(const std::string& tag, const std::string& text, int duration = 3600) {
    // Five lines per record: start, end, duration in seconds, tag, text. Day-wide margins keep the
    // record due whatever the time zone or run time.
    const std::time_t now = std::time(nullptr);
    return Date(now - 86400) + "\n" + Date(now + 86400) + "\n" + std::to_string(duration) + "\n" +
           tag + "\n" + text + "\n";
}

// Tags are matched exactly, as the test for nothing due shows: "all" and "ALL " are not shown.
const std::vector<std::string> kTags = {"ALL", "KESSALY", "CARD", "LUMORA"};

class TickerE2eTest : public ::testing::Test {
protected:
    TickerE2eTest() {
        // The placeholder sits near the bottom right: x 227-85=142, y 328-18=310, size 83 by 14,
        // so its right edge is at 225 and its bottom at 324.
        window_.resize(227, 328);
        placeholder_ = new QWidget(&window_);
        // The name carries the same 1061 that Run passes to Setup; with this child deleted, Setup
        // reports a wrong resource ID.
        placeholder_->setObjectName("control1061");
        placeholder_->setGeometry(227 - 85, 328 - 18, 83, 14);
        placeholder_->hide();
        window_.show();
    }
    // Starts the ticker on the address and waits until its worker ends, then lets the window
    // thread take what it handed over.
    void Run(StatusBarTicker& ticker, const std::string& address, bool trust = true,
             std::size_t maxBytes = 1 << 20) {
        ticker.Setup(&window_, 1061, address, kTags, Qt::white, Qt::red);
        DownloadLimits limits;
        limits.maxBytes = maxBytes;
        // With no certificate file the self-signed server is not trusted, which is how the
        // untrusted case fails its download.
        limits.certificateFile = trust ? server_.certificate : "";
        ticker.SetLimits(limits);
        ticker.StartWorker();
        // Polls every 20 ms for up to 30 s; processEvents then delivers what the worker posted to
        // the window thread.
        ASSERT_TRUE(WaitFor([&] { return ticker.WorkerDone(); }, 30s, 20ms));
        QApplication::processEvents();
    }

    HttpsServer server_;
    QWidget window_;
    QWidget* placeholder_ = nullptr;
};

TEST_F(TickerE2eTest, ShowsTheDueItemsOverThePlaceholderAndScrolls) {
    ASSERT_TRUE(server_.Ready());
    StatusBarTicker ticker;
    Run(ticker, server_.Publish(Record("ALL", "First news") + Record("OTHER", "not ours") +
                                Record("KESSALY", "Second news", 1)));
    EXPECT_EQ(ticker.LastError(), "");
    TickerWindow* shown = ticker.Window();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->geometry(), placeholder_->geometry());
    EXPECT_EQ(shown->Line(), "First news ... Second news");

    // The line is longer than the window: each paint moves it on by one character.
    shown->repaint();
    const QString first = shown->Drawn();
    shown->repaint();
    // The second paint draws the same text less its first character.
    EXPECT_EQ(shown->Drawn(), first.mid(1));

    // The one-second item leaves at the second recomposition; the other stays.
    shown->Recompose();
    EXPECT_EQ(shown->Line(), "First news ... Second news");
    // The item with a one-second duration is still shown after the first recomposition and dropped
    // at the second, while the 3600-second one stays.
    shown->Recompose();
    EXPECT_EQ(shown->Line(), "First news");
}

TEST_F(TickerE2eTest, NothingDueMeansNoWindowForLong) {
    ASSERT_TRUE(server_.Ready());
    StatusBarTicker ticker;
    Run(ticker,
        server_.Publish(Record("all", "lower case tag") + Record("ALL ", "trailing blank")));
    ASSERT_NE(ticker.Window(), nullptr);
    EXPECT_FALSE(ticker.Window()->isVisible());
    ticker.Window()->Recompose();
    // Once nothing is due, the window is deleted later; delivering deferred deletes makes Window()
    // return null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ticker.Window(), nullptr);
}

TEST_F(TickerE2eTest, FailuresLeaveTheirTexts) {
    ASSERT_TRUE(server_.Ready());
    const std::string address = server_.Publish(Record("ALL", "news"));
    {
        StatusBarTicker untrusted;
        Run(untrusted, address, false);
        EXPECT_EQ(untrusted.LastError(), "Failed to download ticker file");
        EXPECT_EQ(untrusted.Window(), nullptr);
    }
    {
        StatusBarTicker plain;
        std::string http = address;
        // Replaces the leading "https" (five characters) with "http", keeping the rest of the
        // address.
        http.replace(0, 5, "http");
        Run(plain, http);
        EXPECT_EQ(plain.LastError(), "Failed to download ticker file") << "only HTTPS is fetched";
    }
    {
        StatusBarTicker missing;
        Run(missing, address + ".missing");
        EXPECT_EQ(missing.LastError(), "Failed to download ticker file");
    }
    {
        StatusBarTicker empty;
        Run(empty, server_.Publish("\n\n\n"));
        EXPECT_EQ(empty.LastError(), "Ticker file is empty");
    }
    {
        StatusBarTicker nowhere;
        delete placeholder_;
        Run(nowhere, server_.Publish(Record("ALL", "news")));
        EXPECT_EQ(nowhere.LastError(), "Wrong resource ID or window handle");
        EXPECT_EQ(nowhere.Window(), nullptr);
    }
}

TEST_F(TickerE2eTest, HostileFilesAreRefusedOrReadWithinBounds) {
    ASSERT_TRUE(server_.Ready());
    {
        // 50 MB: refused at the size limit, long before it is all in memory.
        StatusBarTicker large;
        // 50 << 20 is 52,428,800 bytes, fifty times the 1 << 20 default limit Run passes.
        Run(large, server_.Publish(std::string(50 << 20, 'x')));
        EXPECT_EQ(large.LastError(), "Failed to download ticker file");
    }
    {
        // Binary bytes before a NUL: whatever records they make, nothing breaks.
        std::string binary = Record("ALL", "before the NUL");
        // The length argument is needed: "\0" read as a C string is empty and would add nothing.
        binary += std::string("\0", 1);
        for (int i = 0; i < 4096; ++i) {
            // Because the multiplier is odd, every 256 consecutive values of i give all 256 byte
            // values.
            binary += static_cast<char>(i * 7919 % 256);
        }
        StatusBarTicker odd;
        Run(odd, server_.Publish(binary));
        ASSERT_NE(odd.Window(), nullptr);
        EXPECT_EQ(odd.Window()->Line(), "before the NUL");
    }
    {
        std::string many;
        for (int i = 0; i < 10000; ++i) {
            many += Record("LUMORA", "item " + std::to_string(i));
        }
        StatusBarTicker crowded;
        Run(crowded, server_.Publish(many));
        ASSERT_NE(crowded.Window(), nullptr);
        // Ten thousand due items must still come out in file order.
        EXPECT_EQ(crowded.Window()->Line().rfind("item 0 ... item 1 ... ", 0), 0u);
    }
}

TEST_F(TickerE2eTest, EndingTheTickerCancelsADownloadUnderWay) {
    ASSERT_TRUE(server_.Ready());
    const auto started = std::chrono::steady_clock::now();
    {
        StatusBarTicker ticker;
        ticker.Setup(&window_, 1061, "https://10.255.255.1/tickertext/ticker.txt", kTags, Qt::white,
                     Qt::red);
        ticker.StartWorker();
        // The worker is still busy when the ticker leaves scope 200 ms later; the ticker's
        // destruction must end it, so the whole block has to finish within 3 s.
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

} // namespace
} // namespace tabrovo::e2e
