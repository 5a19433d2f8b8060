#!/usr/bin/env bash
# Takes the README's screenshots (docs/screens/*.png) with the Release build of the program and
# the perfect-player tool, building them first. Look at the pictures before committing them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"${PIANO_JOBS:-$(nproc)}" --target pianogame perfect_player >/dev/null
/usr/bin/python3 scripts/readme-screenshots.py build/release/pianogame \
    build/release/tools/perfect_player/perfect_player
