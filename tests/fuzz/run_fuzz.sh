#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time on a copy of its committed seed corpus (new inputs go
# to a scratch corpus; the committed seeds are only read).
# Usage: run_fuzz.sh TARGET SEED_DIR WORK_DIR SECONDS MAX_LEN
set -euo pipefail
target="$1" seeds="$2" work="$3" seconds="$4" max_len="$5"
rm -rf "$work" && mkdir -p "$work/corpus"
cd "$work"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
  -print_final_stats=1 corpus "$seeds"
