#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Extra arguments go to the program
# (for example: ./play.sh --headless --fixed-dt 0.0166667 --script s.txt).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh run
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPIANO_TESTS=OFF -DPIANO_BENCH=OFF >/dev/null
cmake --build build/release --target pianogame -j"$(nproc)"
exec build/release/pianogame --assets "$PWD/assets" "$@"
