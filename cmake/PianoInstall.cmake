# What `cmake --install` puts under the prefix (GNUInstallDirs): the program and `scoreserver` in
# bin/, the package and the score site in share/pianogame/, the desktop entry with its icons and
# AppStream entry, the man page made from the program's --help by help2man. The programs find their
# data from their own folder, so an installed tree runs wherever it is moved.
include(GNUInstallDirs)

set(PIANO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/pianogame)
file(RELATIVE_PATH piano_data_from_program ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/pianogame)
target_compile_definitions(pianogame PRIVATE PIANO_PACKAGE_FROM_PROGRAM="${piano_data_from_program}/assets")
target_compile_definitions(scoreserver PRIVATE PIANO_SCORES_FROM_PROGRAM="${piano_data_from_program}/scores")

install(TARGETS pianogame scoreserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${PIANO_INSTALL_DATADIR}/assets)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/scores/ DESTINATION ${PIANO_INSTALL_DATADIR}/scores)

# The desktop's menu entry, its icon at the usual sizes of the hicolor theme (made from the game's
# art by tools/pictures/make_pictures.py) and the AppStream entry of software centres, which names
# the screenshots of docs/screens as published under PIANO_WEB_URL.
set(PIANO_APP_ID org.pianogame.PianoGame)
set(PIANO_WEB_URL "https://pianogame.org" CACHE STRING
    "The game's web address: its homepage, with the README's screenshots under screens/")
configure_file(${CMAKE_SOURCE_DIR}/packaging/${PIANO_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${PIANO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${PIANO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${PIANO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The man page (section 6, games) is the program's own --help and --version, so it never drifts
# from them. Without help2man the build says so and installs no man page.
find_program(PIANO_HELP2MAN help2man)
if(PIANO_HELP2MAN)
  # Compressed, as Debian keeps man pages (man reads it so on any system).
  set(man_page ${CMAKE_BINARY_DIR}/pianogame.6.gz)
  add_custom_command(OUTPUT ${man_page}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${PIANO_HELP2MAN} --no-info --section=6 --source=pianogame
            "--name=a piano-learning game: falling notes, two keyboards, scores and drums"
            --output=${CMAKE_BINARY_DIR}/pianogame.6 $<TARGET_FILE:pianogame>
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/pianogame.6
    DEPENDS pianogame
    COMMENT "Making the man page pianogame.6 from --help")
  add_custom_target(pianogame_man ALL DEPENDS ${man_page})
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
  message(STATUS "help2man not found: no man page")
endif()
