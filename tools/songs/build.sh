#!/usr/bin/env bash
# Builds the score compiler and compiles every song source under assets-src/songs into the
# package: assets/gangxml/*.xml and the five list files assets/*.txt.
# Usage: tools/songs/build.sh [--check]   (--check: only report whether assets/ is up to date)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${SCOREC_BUILD_DIR:-$root/build/songs}"
mode=--library
if [ "${1:-}" = --check ]; then mode=--check; fi

# The compiler needs only the text helpers, the note vocabulary, the score and list parsers, the
# log and the engine's file replacement; compiling those directly keeps the song library buildable
# while other parts of the tree are half-finished, and needs no SDL. (The CMake target `scorec` is
# the same program.)
sources=(
  tools/scorec/scorec_main.cpp tools/scorec/song_compiler.cpp
  game/app/text_helpers.cpp game/app/notes.cpp
  game/challenge/score_parser.cpp game/challenge/song_list.cpp
  engine/core/log.cpp engine/services/files.cpp
)
mkdir -p "$out"
cd "$root"
scorec="$out/scorec"
needs_build=0
[ -x "$scorec" ] || needs_build=1
for s in "${sources[@]}" tools/scorec/song_compiler.h game/app/*.h game/challenge/score_parser.h \
         game/challenge/song_list.h engine/core/log.h engine/services/files.h; do
  [ "$s" -nt "$scorec" ] && needs_build=1
done
if [ "$needs_build" = 1 ]; then
  "${CXX:-g++}" -std=c++20 -O2 -Wall -Wextra -I"$root" -o "$scorec.tmp" "${sources[@]}" -pthread
  mv "$scorec.tmp" "$scorec"
fi

# Relative paths, so that every message names the source as it stands in the repository.
exec "$scorec" "$mode" assets-src/songs assets
