#!/usr/bin/env bash
# Builds the sound-decoder and picture-header fuzz target with clang's libFuzzer and sanitizers,
# then runs it for a bounded time on a copy of the committed seeds.
# Usage: run_media_fuzz.sh CLANGXX SOURCE_DIR WORK_DIR SECONDS
set -euo pipefail
clangxx="$1" src="$2" work="$3" seconds="$4"
mkdir -p "$work"
# shellcheck disable=SC2046  # pkg-config prints several words on purpose
"$clangxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" $(pkg-config --cflags sdl2 SDL2_image libmpg123 vorbisfile) -o "$work/media_fuzz" \
  "$src/tests/fuzz/media_fuzz.cpp" \
  "$src/engine/backend/codec/sound_decoder.cpp" "$src/engine/services/mixer.cpp" \
  "$src/engine/backend/sdl/sdl_image_decoder.cpp" "$src/engine/services/log.cpp" \
  $(pkg-config --libs sdl2 SDL2_image libmpg123 vorbisfile)
rm -rf "$work/corpus" && mkdir -p "$work/corpus"
cd "$work"
exec ./media_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 corpus "$src/tests/fuzz/media_corpus"
