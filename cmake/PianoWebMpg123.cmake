# libmpg123 for the browser build, compiled from Debian's source of the release the desktop links
# (fetched by scripts/web-sources.sh into PIANO_WEB_SOURCES/mpg123) with the portable C decoder and
# float output: PkgConfig::MPG123, the name the layer table uses for it.
set(mpg123_source ${PIANO_WEB_SOURCES}/mpg123/src)
set(mpg123_generated ${CMAKE_BINARY_DIR}/mpg123-include)
configure_file(${CMAKE_CURRENT_LIST_DIR}/web-mpg123-config.h ${mpg123_generated}/config.h COPYONLY)
# The public header, filled in as its configure script does for a system with a 64-bit off_t.
set(PACKAGE_VERSION 1.31.2)
set(API_VERSION 47)
set(INCLUDE_STDLIB_H "#include <stdlib.h>")
set(INCLUDE_SYS_TYPE_H "#include <sys/types.h>")
set(BUILD_NO_LARGENAME 0)
configure_file(${mpg123_source}/libmpg123/mpg123.h.in ${mpg123_generated}/mpg123.h @ONLY)
configure_file(${mpg123_source}/libmpg123/fmt123.h ${mpg123_generated}/fmt123.h COPYONLY)

set(mpg123_files
  compat/compat.c compat/compat_str.c
  libmpg123/parse.c libmpg123/frame.c libmpg123/format.c libmpg123/dct64.c libmpg123/equalizer.c
  libmpg123/id3.c libmpg123/optimize.c libmpg123/readers.c libmpg123/tabinit.c libmpg123/libmpg123.c
  libmpg123/index.c libmpg123/layer1.c libmpg123/layer2.c libmpg123/layer3.c libmpg123/lfs_alias.c
  libmpg123/ntom.c libmpg123/synth_8bit.c libmpg123/synth.c libmpg123/synth_s32.c
  libmpg123/synth_real.c libmpg123/stringbuf.c libmpg123/feature.c)
list(TRANSFORM mpg123_files PREPEND ${mpg123_source}/)
add_library(mpg123_web STATIC ${mpg123_files})
target_include_directories(mpg123_web PRIVATE ${mpg123_generated} ${mpg123_source} ${mpg123_source}/compat
                                              ${mpg123_source}/libmpg123)
target_include_directories(mpg123_web SYSTEM INTERFACE ${mpg123_generated})
target_compile_definitions(mpg123_web PRIVATE OPT_GENERIC REAL_IS_FLOAT)
target_compile_options(mpg123_web PRIVATE -w)
add_library(PkgConfig::MPG123 ALIAS mpg123_web)
