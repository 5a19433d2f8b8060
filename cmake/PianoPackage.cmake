# The Debian package: `cpack -G DEB` (or `cmake --build DIR --target package`) packs what
# `cmake --install` installs under /usr, and dpkg-shlibdeps reads the programs' libraries for its
# dependencies, so they match the libraries the build linked.
set(CPACK_PACKAGE_NAME pianogame)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "piano-learning game: falling notes, two keyboards, scores and drums")
set(CPACK_PACKAGE_CONTACT "pianogame developers" CACHE STRING "The maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PIANO_WEB_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's long description, under the summary line, in lines of Debian's width.
set(CPACK_PACKAGE_DESCRIPTION "Happy Piano: pick a song and play its notes on the keys as they fall
towards them, play freely on two 85-key keyboards, read numbered-notation
scores above a keyboard, or play a drum kit. Mouse, touch screen, computer
keyboard and MIDI keyboards all play. With scoreserver, which serves the score
library's site to phones and other computers.")
include(CPack)
