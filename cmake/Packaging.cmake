# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `scripts/package.sh` builds the release preset and runs
# cpack, which writes build/package/lumenfold_<version>_<arch>.deb.
#
# Installed: lumenfold, lumenfold-pack, lumenfold-frames, lumenfold-maker
# (its rule in maker/CMakeLists.txt) and lumenfold-xscreensaver-add in bin, a
# gzipped man page for each, the album maker's menu entry, icon and AppStream
# metainfo, and the README and copyright file in share/doc/lumenfold.
# The screen saver for the daemons: libexec/xscreensaver/lumenfold (its rule
# in player/CMakeLists.txt), the demo album it plays until the user chooses
# one (share/lumenfold), its theme entry for mate-screensaver and
# xfce4-screensaver (share/applications/screensavers) and its settings page
# for xscreensaver-settings (share/xscreensaver/config).
include(GNUInstallDirs)

# Man pages, gzipped as Debian wants them (-n: no name or time stamp inside,
# so that the same page always gives the same bytes).
set(LUMENFOLD_MAN_PAGES lumenfold lumenfold-pack lumenfold-frames lumenfold-xscreensaver-add lumenfold-maker)
set(_man_gz)
foreach(page ${LUMENFOLD_MAN_PAGES})
  set(_src ${PROJECT_SOURCE_DIR}/docs/man/${page}.1)
  set(_gz ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${_src} ${_gz}
    DEPENDS ${_src}
    COMMENT "Compressing the ${page}(1) man page" VERBATIM)
  list(APPEND _man_gz ${_gz})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_man_gz})
install(FILES ${_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/xscreensaver-add.sh
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME lumenfold-xscreensaver-add)
# The album maker in the desktop's menu: its entry, icon and software-centre
# description, under the one id io.github.lumenfold.Maker.
install(FILES ${PROJECT_SOURCE_DIR}/data/lumenfold-maker.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/hicolor/scalable/apps/lumenfold-maker.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/data/io.github.lumenfold.Maker.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
# The album type the maker opens (shared-mime-info's trigger takes it in).
install(FILES ${PROJECT_SOURCE_DIR}/data/lumenfold-album.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)
# The demo album is data here: the saver plays it with --album, by the
# installed player, so it needs no execute bit.
install(FILES ${CMAKE_BINARY_DIR}/demo/Lumenfold-Demo.scr DESTINATION ${CMAKE_INSTALL_DATADIR}/lumenfold)
# mate-screensaver runs a theme's program only from its own hack folders,
# and by the absolute path its Exec names (a bare name would find the
# player in bin first on its PATH). The path is the one of this install
# (the package's /usr, or cmake --install's prefix), so the entry is
# written as it is installed.
install(CODE "
  set(LUMENFOLD_HACK \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver/lumenfold\")
  configure_file(${PROJECT_SOURCE_DIR}/data/screensavers/lumenfold.desktop.in
                 ${CMAKE_BINARY_DIR}/data/screensavers/lumenfold.desktop @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/data/screensavers/lumenfold.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
install(FILES ${PROJECT_SOURCE_DIR}/data/screensavers/lumenfold.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/lumenfold)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumenfold)
set(CPACK_PACKAGE_VENDOR "Lumenfold developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo-slideshow screen saver for X11")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumenfold shows an album of photos full-screen, one after another, each\n\
change animated by one of 35 transitions through black, with the album's\n\
music in a loop. One program file is both the player and its album:\n\
lumenfold-pack appends the photos, music and the show's orders to a copy\n\
of the installed player. An album runs under xscreensaver (--root), under\n\
idle lockers such as xss-lock and xautolock (/s), or on its own. The\n\
package's screen saver for xscreensaver and mate-screensaver plays the\n\
album the user chose (the demo album until then).")
set(CPACK_PACKAGE_CONTACT "Lumenfold developers")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Lumenfold developers")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the shared libraries the binaries link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The music finds a General MIDI soundfont at run time; without one MIDI
# music is left out, so it is recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | mate-screensaver | xss-lock | xautolock")
# Albums carry a copy of the player, so it ships without debug information.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
