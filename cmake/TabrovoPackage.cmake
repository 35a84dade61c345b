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
# list, joined with ";" into the text. Its lines stay within 72 characters, so that with the
# field's leading space they fit an 80-column terminal (Debian policy 3.4.1).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tabrovo sits beside the web browser that shows Kessaly, the blackjack
game of the Lumora game site, and reads the table from the screen alone:
the cards, the buttons, the selected chip, the special screens and the
score panels. It shows the best play from basic-strategy tables,
optionally adjusted by a Hi-Lo card count, and on request plays round
after round, on X11 and on Wayland desktops (GNOME and KDE through the
desktop portal, sway and other wlroots desktops through their own
protocols).")
# An assistant beside a game is not itself a game: Debian's "games" section is for programs
# installed in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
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

# What Debian wants in every package's documentation folder: the copyright in the
# machine-readable format and the changelog, compressed without a name or time stamp so the
# package comes out the same from the same sources. The version is native (no Debian
# revision), so the changelog is changelog.gz; its newest entry names the package's version.
include(GNUInstallDirs)
set(TABROVO_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/tabrovo")
set(tabrovo_changelog "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT "${tabrovo_changelog}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/packaging"
    COMMAND ${GZIP} -9 -n -c "${PROJECT_SOURCE_DIR}/packaging/changelog" > "${tabrovo_changelog}"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog")
add_custom_target(tabrovo_changelog ALL DEPENDS "${tabrovo_changelog}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${tabrovo_changelog}"
        DESTINATION "${TABROVO_DOC_DIR}")
include(CPack)
