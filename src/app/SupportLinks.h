#pragma once

#include "base/WindowHandle.h"

#include <QUrl>
#include <functional>
#include <string>

namespace tabrovo {

// Opens an address in the user's web browser; false when it could not.
using UrlOpener = std::function<bool(const QUrl&)>;

// The desktop's own opener (the default web browser).
UrlOpener DesktopUrlOpener();

// The maker's pages and the program's version, as the help and about pages show them.
namespace Maker {
inline constexpr const char* kSite = "https://www.tabrovo.example";
inline constexpr const char* kSiteName = "www.tabrovo.example";
inline constexpr const char* kSupportMail = "support@tabrovo.example";
inline constexpr const char* kVersion = "2.3";
} // namespace Maker

// Opens a web address from outside the program (a room of the settings file). Only http and
// https addresses are opened: anything else could start a program or open a local file.
bool OpenAddress(const std::string& address, const UrlOpener& open);

// The Help and Options menus' links to the maker: its forum, the help page shipped with the
// program, the feature request form and a bug report prefilled with what the program knows.
class SupportLinks {
public:
    explicit SupportLinks(UrlOpener open) : open_(std::move(open)) {}

    void Forum() const;
    void HelpFile() const;
    void RequestAFeature() const;
    // `tag` says where the report came from; `gameWindow` is the game window, if any.
    void BugReport(const std::string& tag, WindowHandle gameWindow) const;

    // The shipped help page: beside the program, or in its installed data folder.
    static std::string HelpPagePath();

private:
    UrlOpener open_;
};

} // namespace tabrovo
