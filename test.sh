#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test (unit, scenes, package, fuzz, end-to-end). Fails on any sanitizer report, and
# first on any C++ file that clang-format would change (scripts/format.sh fixes them). PIANO_JOBS sets
# the build's parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
scripts/format.sh --check
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DPIANO_SANITIZE=ON >/dev/null
cmake --build build/asan -j"${PIANO_JOBS:-$(nproc)}"
ctest --test-dir build/asan --output-on-failure -j2 "$@"
