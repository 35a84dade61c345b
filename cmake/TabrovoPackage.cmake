# The Debian package: `cpack -G DEB` in a build tree makes tabrovo_<version>_<arch>.deb of
# everything the install rules install, below /usr. The libraries it depends on are found
# from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tabrovo)
set(CPACK_PACKAGE_VENDOR "The makers of Tabrovo")
set(CPACK_PACKAGE_CONTACT "Tabrovo support <support@tabrovo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "screen-reading assistant for the Kessaly blackjack game")
# The long description below the summary, as one string: adjacent strings would make a CMake
# list, joined with ";" into the text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tabrovo sits beside the web browser that shows Kessaly, the blackjack game of the
Lumora game site, and reads the table from the screen alone: the cards, the buttons,
the selected chip, the special screens and the score panels. It shows the best play
from basic-strategy tables, optionally adjusted by a Hi-Lo card count, and on request
plays round after round, on X11 and on Wayland desktops (GNOME and KDE through the
desktop portal, sway and other wlroots desktops through their own protocols).")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.tabrovo.example/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binaries load by name at run time, which dpkg-shlibdeps cannot see: Qt's platform
# plugins for the window on X11 and on Wayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland")
# On GNOME and KDE the screen and the pointer come through the desktop portal, its frames
# through PipeWire; each desktop has its own portal backend.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-desktop-portal, pipewire")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-desktop-portal-gnome | xdg-desktop-portal-kde")
include(CPack)
