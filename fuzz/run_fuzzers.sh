#!/usr/bin/env bash
# Replays every seed corpus through its harness, then fuzzes each harness
# briefly from a scratch copy of its corpus (the committed seeds stay as they
# are). Used by scripts/test.sh on the clang build.
#   fuzz/run_fuzzers.sh BUILD_DIR [SECONDS_PER_HARNESS]
# Exits non-zero at the first crash, leak, sanitizer report or slow input;
# the input that caused it is kept and its path printed.
set -euo pipefail
build=${1:?usage: run_fuzzers.sh BUILD_DIR [SECONDS]}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
list="$build/fuzz/harnesses.txt"
[ -f "$list" ] || { echo "no harness list in $build (configure with -DLABEL_FUZZ=ON)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/labelfuzz-quick.XXXXXX")
keep=0
trap '[ "$keep" = 1 ] || rm -rf "$work"' EXIT

for h in $(cat "$list"); do
  bin="$build/fuzz/fuzz_$h"
  seeds="$here/corpus/$h"
  mkdir -p "$work/$h/corpus" "$work/$h/artifacts"
  # Replay: every seed once, no mutation.
  if ! "$bin" -runs=0 -timeout=10 -close_fd_mask=2 "$seeds" >"$work/$h/replay.log" 2>&1; then
    keep=1
    echo "FAIL: $h: a seed input fails; log: $work/$h/replay.log" >&2
    tail -n 30 "$work/$h/replay.log" >&2
    exit 1
  fi
  cp "$seeds"/* "$work/$h/corpus/"
  # A generous time limit here: the machine running the tests may be busy.
  # The long campaign (run_campaign.sh) holds inputs to one second.
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=2 \
       -print_final_stats=1 -artifact_prefix="$work/$h/artifacts/" "$work/$h/corpus" \
       >"$work/$h/fuzz.log" 2>&1; then
    keep=1
    echo "FAIL: $h: fuzzing found a problem; log: $work/$h/fuzz.log, input in $work/$h/artifacts/" >&2
    tail -n 40 "$work/$h/fuzz.log" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$h/fuzz.log" | tail -n 1)
  echo "fuzz $h: seeds replayed, ${runs:-?} inputs in ${seconds}s, no finding"
done
