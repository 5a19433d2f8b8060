# The browser build: the engine's core, services and widgets, the game, the web backend and the web
# host, compiled by emscripten into one folder of static files, BUILD/site: index.html, pianogame.js
# with its .wasm and worker .js, and the package as preloaded data (pianogame.data).
# scripts/build-web.sh configures it with emcmake, after fetching jsoncpp, mpg123 and SQLite, which the
# web toolchain does not carry, into BUILD/sources (PIANO_WEB_SOURCES).
#
# The engine's loaders run on threads (texture loading, the sample preload, HTTP) and the audio
# worklet reads the mixer thread's output from shared memory, so the page is built with wasm
# threads: it needs a server that sends the cross-origin isolation headers (scripts/serve-web.py does).

set(PIANO_WEB_SOURCES "${CMAKE_BINARY_DIR}/sources" CACHE PATH "jsoncpp, mpg123 and SQLite sources")
if(NOT EXISTS "${PIANO_WEB_SOURCES}/sqlite3/sqlite3.c" OR
   NOT EXISTS "${PIANO_WEB_SOURCES}/jsoncpp/src/lib_json/json_value.cpp" OR
   NOT EXISTS "${PIANO_WEB_SOURCES}/mpg123/src/libmpg123/layer3.c")
  message(FATAL_ERROR "no web sources in ${PIANO_WEB_SOURCES}: run scripts/web-sources.sh ${PIANO_WEB_SOURCES}")
endif()

set(web_threads -pthread)
add_compile_options(${web_threads})
add_link_options(${web_threads})

# The outside libraries the layer table names, as the browser build has them.
add_library(Threads::Threads INTERFACE IMPORTED)
add_library(sqlite3_web STATIC ${PIANO_WEB_SOURCES}/sqlite3/sqlite3.c)
target_include_directories(sqlite3_web SYSTEM PUBLIC ${PIANO_WEB_SOURCES}/sqlite3)
# No shared-memory journal and no extensions to load: one page, one connection, an in-memory file system.
target_compile_definitions(sqlite3_web PRIVATE SQLITE_OMIT_LOAD_EXTENSION SQLITE_THREADSAFE=1 SQLITE_OMIT_WAL)
target_compile_options(sqlite3_web PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS sqlite3_web)
file(GLOB jsoncpp_sources ${PIANO_WEB_SOURCES}/jsoncpp/src/lib_json/*.cpp)
add_library(jsoncpp_web STATIC ${jsoncpp_sources})
# The game includes <jsoncpp/json/...>, as Debian installs the headers.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/jsoncpp-include)
file(CREATE_LINK ${PIANO_WEB_SOURCES}/jsoncpp/include ${CMAKE_BINARY_DIR}/jsoncpp-include/jsoncpp SYMBOLIC)
target_include_directories(jsoncpp_web SYSTEM PUBLIC ${PIANO_WEB_SOURCES}/jsoncpp/include
                                                     ${CMAKE_BINARY_DIR}/jsoncpp-include)
target_compile_options(jsoncpp_web PRIVATE -w)
add_library(JsonCpp::JsonCpp ALIAS jsoncpp_web)
include(cmake/PianoWebMpg123.cmake)
# Ogg Vorbis is read with Debian's stb_vorbis, compiled as the C it is.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/stb_vorbis.c CONTENT "#include <stb_vorbis.h>\n")
add_library(stb_vorbis_web STATIC ${CMAKE_BINARY_DIR}/stb_vorbis.c)
target_include_directories(stb_vorbis_web SYSTEM PUBLIC /usr/include/stb)
target_compile_definitions(stb_vorbis_web PUBLIC STB_VORBIS_NO_STDIO INTERFACE PIANO_STB_VORBIS)
target_compile_options(stb_vorbis_web PRIVATE -w)
add_library(PkgConfig::VORBISFILE ALIAS stb_vorbis_web)
# Debian's header-only stb (pictures and TrueType fonts).
add_library(Stb::Stb INTERFACE IMPORTED)
target_include_directories(Stb::Stb SYSTEM INTERFACE /usr/include/stb)

include(cmake/PianoLayers.cmake)
piano_layers(${CMAKE_SOURCE_DIR}/layers.txt
             LEAVE_OUT "^(backend_sdl|backend_curl|backend_rtmidi|score_server|host_desktop)$")

set(site ${CMAKE_BINARY_DIR}/site)
add_executable(pianogame host/web/main.cpp)
target_link_libraries(pianogame PRIVATE host_web)
set_target_properties(pianogame PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${site})
# The page is ours, copied as it is (Debian's emscripten cannot run the minifier its own page
# generation calls): index.html loads pianogame.js.
configure_file(${CMAKE_SOURCE_DIR}/host/web/index.html ${site}/index.html COPYONLY)
# The audio worklet's script is a file of the site: a worklet loads its code from an address.
configure_file(${CMAKE_SOURCE_DIR}/engine/backend/web/web_audio_worklet.js ${site}/pianogame-audio-worklet.js
               COPYONLY)
# The game's own icon for the browser's tab and a phone's home screen.
set(icons ${CMAKE_SOURCE_DIR}/packaging/icons/hicolor)
configure_file(${icons}/scalable/apps/org.pianogame.PianoGame.svg ${site}/icon.svg COPYONLY)
configure_file(${icons}/256x256/apps/org.pianogame.PianoGame.png ${site}/icon.png COPYONLY)
target_link_options(pianogame PRIVATE
  -sPTHREAD_POOL_SIZE=8 -sINITIAL_MEMORY=128MB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=1
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString -lidbfs.js
  --preload-file ${CMAKE_SOURCE_DIR}/assets@/assets)

# The score library's site beside the page (site/scores/), as the site tool wrote it into scores/
# (the package test checks that it is what the score sources make): its index names the pages
# relative to itself, so the site works under whatever address the page is served from. Copied
# afresh whenever a file of it changes, so no page the sources dropped stays behind.
file(GLOB_RECURSE score_site_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scores/*)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/score-site.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${site}/scores
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/scores ${site}/scores
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/score-site.stamp
  DEPENDS ${score_site_files}
  COMMENT "Copying the score site beside the page")
add_custom_target(score_site ALL DEPENDS ${CMAKE_BINARY_DIR}/score-site.stamp)

# The browser test's probe of the HTTP transport (tests/e2e/test_web_fetch.py): a page of its own in
# BUILD/probe, beside the site and never part of it.
if(PIANO_TESTS)
  set(probe ${CMAKE_BINARY_DIR}/probe)
  add_executable(web_fetch_probe tests/web/web_fetch_probe.cpp)
  target_link_libraries(web_fetch_probe PRIVATE engine_backend_web)
  set_target_properties(web_fetch_probe PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${probe})
  configure_file(${CMAKE_SOURCE_DIR}/tests/web/web_fetch_probe.html ${probe}/index.html COPYONLY)
  target_link_options(web_fetch_probe PRIVATE -sPTHREAD_POOL_SIZE=2 -sALLOW_MEMORY_GROWTH=1
    -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString)
endif()
