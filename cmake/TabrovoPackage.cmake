# The Debian package: `cpack -G DEB` in a build tree makes tabrovo_<version>_<arch>.deb of
# everything the install rules install, below /usr. The libraries it depends on are found
# from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tabrovo)
set(CPACK_PACKAGE_VENDOR "The makers of Tabrovo")
set(CPACK_PACKAGE_CONTACT "Tabrovo support <support@tabrovo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "screen-reading assistant for the Kessaly blackjack game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "screen-reading assistant for the Kessaly blackjack game\n"
    "Tabrovo sits beside the web browser that shows Kessaly, the blackjack game of the\n"
    "Lumora game site, and reads the table from the screen alone: the cards, the buttons,\n"
    "the selected chip, the special screens and the score panels. It shows the best play\n"
    "from basic-strategy tables, optionally adjusted by a Hi-Lo card count, and on request\n"
    "plays round after round. On X11 it reads, advises and plays; on Wayland it reads and\n"
    "advises.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.tabrovo.example/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binaries load by name at run time, which dpkg-shlibdeps cannot see: Qt's platform
# plugins for the window on X11 and on Wayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland")
include(CPack)
