#!/usr/bin/env bash
# Builds the browser version with Debian's emscripten into BUILD_DIR (default build/web): installs
# what the build lacks (scripts/install-deps.sh web), fetches the sources of jsoncpp, mpg123 and
# SQLite when BUILD_DIR/sources lacks them (scripts/web-sources.sh), then builds. The page and its
# files end up in BUILD_DIR/site; scripts/serve-web.py BUILD_DIR/site serves them.
# PIANO_JOBS sets the parallel jobs (default: every core). Usage: scripts/build-web.sh [BUILD_DIR]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$source_dir/build/web}")
"$source_dir/scripts/install-deps.sh" web
"$source_dir/scripts/web-sources.sh" "$build/sources"
# Debian's emscripten runs its JavaScript tools on the machine's node, which does not look in
# Debian's node modules by itself: without this the link fails in acorn-optimizer.js.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIANO_WEB_SOURCES="$build/sources" >/dev/null
cmake --build "$build" -j"${PIANO_JOBS:-$(nproc)}"
