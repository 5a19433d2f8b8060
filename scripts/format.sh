#!/usr/bin/env bash
# Formats every C++ file of the project with clang-format and the repository's .clang-format.
# Usage: scripts/format.sh          rewrites the files in place
#        scripts/format.sh --check  changes nothing; lists each misformatted line, fails if any
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else  # an unpacked copy without git: every C++ file outside the build trees
  mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print)
fi
[ ${#files[@]} -gt 0 ] || exit 0
if [ "${1:-}" = --check ]; then
  if ! clang-format --dry-run -Werror "${files[@]}"; then
    echo "format check failed: run scripts/format.sh (clang-format -i) and commit the result" >&2
    exit 1
  fi
else
  clang-format -i "${files[@]}"
fi
