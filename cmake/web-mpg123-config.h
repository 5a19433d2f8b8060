/* libmpg123's build configuration for the browser build (wasm32, emscripten's musl): what its
   configure script finds on such a system, written out since the web toolchain cannot run it.
   Float output from the portable C decoder, gapless, the same frame index as Debian's build. */
#define ACCURATE_ROUNDING 1
#define FRAME_INDEX 1
#define INDEX_SIZE 1000
#define GAPLESS 1
#define IEEE_FLOAT 1
#define USE_NEW_HUFFTABLE 1
#define HAVE_ATOLL 1
#define HAVE_DIRENT_H 1
#define HAVE_INTTYPES_H 1
#define HAVE_LIMITS_H 1
#define HAVE_LOCALE_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDIO_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRERROR 1
#define HAVE_STRING_H 1
#define HAVE_STRINGS_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_SYS_TYPES_H 1
#define HAVE_UNISTD_H 1
/* The game reads MP3s from memory: no streams from the network, so no ICY metadata. */
#define NO_ICY 1
#define PACKAGE_NAME "mpg123"
#define PACKAGE_VERSION "1.31.2"
#define SIZEOF_LONG 4
/* off_t is always 64 bits here: one set of names, plus the _64 aliases, as on 64-bit Linux. */
#define SIZEOF_OFF_T 8
#define LFS_ALIAS_BITS 64
#define lfs_alias_t off_t
