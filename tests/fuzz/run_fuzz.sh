#!/usr/bin/env bash
# Builds the score fuzz target with clang's libFuzzer and sanitizers, then runs it for a bounded
# time on a copy of the committed seed corpus. Usage: run_fuzz.sh CLANGXX SOURCE_DIR WORK_DIR SECONDS
set -euo pipefail
clangxx="$1" src="$2" work="$3" seconds="$4"
mkdir -p "$work"
"$clangxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" -o "$work/score_fuzz" \
  "$src/tests/fuzz/score_fuzz.cpp" \
  "$src/game/app/text_helpers.cpp" "$src/game/app/notes.cpp" \
  "$src/game/challenge/score_parser.cpp" "$src/game/challenge/song_list.cpp" \
  "$src/engine/services/log.cpp"
# New inputs go to a scratch corpus; the committed seeds are only read.
rm -rf "$work/corpus" && mkdir -p "$work/corpus"
cd "$work"
exec ./score_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -print_final_stats=1 corpus "$src/tests/fuzz/corpus"
