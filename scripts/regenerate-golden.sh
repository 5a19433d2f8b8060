#!/usr/bin/env bash
# Rewrites the golden files of the end-to-end tests (tests/e2e/golden/) from runs of the current
# code, in the test command's build: every e2e test that keeps golden files copies its run's files
# over them. Run it after changing a screen on purpose, look at the new pictures, and commit them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DPIANO_SANITIZE=ON >/dev/null
cmake --build build/asan -j"$(nproc)"
PIANO_UPDATE_GOLDEN=1 ctest --test-dir build/asan -L e2e --output-on-failure
git status --short tests/e2e/golden
