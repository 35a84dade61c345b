#include "app/SupportLinks.h"

#include "config/CConfig.h"

#include <QDesktopServices>
#include <QUrlQuery>
#include <filesystem>

namespace tabrovo {

namespace {

QUrl MakerPage(const char* path) {
    return QUrl(QString::fromLatin1(Maker::kSite) + QString::fromLatin1(path));
}

} // namespace

UrlOpener DesktopUrlOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool OpenAddress(const std::string& address, const UrlOpener& open) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) {
        return false;
    }
    return open(url);
}

void SupportLinks::Forum() const {
    open_(MakerPage("/forum/"));
}

void SupportLinks::RequestAFeature() const {
    open_(MakerPage("/request-a-feature.php"));
}

void SupportLinks::BugReport(const std::string& tag, WindowHandle gameWindow) const {
    QUrl url = MakerPage("/bug-report.php");
    QUrlQuery query;
    query.addQueryItem("product", "Tabrovo");
    query.addQueryItem("version", Maker::kVersion);
    query.addQueryItem("from", QString::fromStdString(tag));
    query.addQueryItem("game", gameWindow != kNoWindow ? "found" : "not-found");
    url.setQuery(query);
    open_(url);
}

std::string SupportLinks::HelpPagePath() {
    namespace fs = std::filesystem;
    const fs::path program = GetProgramDirectory();
    for (const fs::path& candidate :
         {program / "help" / "index.html",
          program / ".." / "share" / "tabrovo" / "help" / "index.html"}) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) {
            return fs::weakly_canonical(candidate, error).string();
        }
    }
    return {};
}

void SupportLinks::HelpFile() const {
    const std::string page = HelpPagePath();
    // Without the shipped page, the same help on the maker's site.
    open_(page.empty() ? MakerPage("/help/") : QUrl::fromLocalFile(QString::fromStdString(page)));
}

} // namespace tabrovo
