#!/usr/bin/env bash
# Builds the score compiler and compiles every song source under assets-src/songs into the
# package: assets/gangxml/*.xml and the five list files assets/*.txt.
# Usage: tools/songs/build.sh [--check]   (--check: only report whether assets/ is up to date)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
# The compiler is the CMake target `scorec`, built in the same folder (and configuration) as the
# game of ./play.sh unless SCOREC_BUILD_DIR names another.
out="${SCOREC_BUILD_DIR:-$root/build/release}"
mode=--library
if [ "${1:-}" = --check ]; then mode=--check; fi

cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release -DPIANO_TESTS=OFF -DPIANO_BENCH=OFF >/dev/null
cmake --build "$out" --target scorec -j"${PIANO_JOBS:-$(nproc)}" >/dev/null

# Relative paths, so that every message names the source as it stands in the repository.
cd "$root"
exec "$out/tools/scorec/scorec" "$mode" assets-src/songs assets
