#include "app/NewsLine.h"

#include "config/CConfig.h"
#include "ui/StatusBarTicker.h"

namespace tabrovo {

namespace {

// Where the news line comes from; a setting, so that it can be pointed elsewhere.
constexpr const char* kTickerSection = "TICKER";
constexpr const char* kTickerAddressKey = "Address";
constexpr const char* kTickerCertificatesKey = "CertificateFile";
constexpr const char* kTickerAddress = "https://www.tabrovo.example/tickertext/ticker.txt";

} // namespace

void StartNewsLine(StatusBarTicker& ticker, QWidget& client, int placeholder,
                   const std::string& iniPath) {
    const CConfig config(iniPath);
    ticker.Setup(&client, placeholder,
                 config.GetString(kTickerSection, kTickerAddressKey, kTickerAddress),
                 {"ALL", "KESSALY", "CARD", "LUMORA"}, QColor(255, 255, 255), QColor(255, 0, 0));
    DownloadLimits limits;
    limits.certificateFile = config.GetString(kTickerSection, kTickerCertificatesKey, "");
    ticker.SetLimits(limits);
    ticker.StartWorker();
}

} // namespace tabrovo
