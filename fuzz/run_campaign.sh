#!/usr/bin/env bash
# The long fuzzing campaign: every harness at once, each a single niced
# process, leaks detected. Corpora grow under
# BUILD_DIR/fuzz/campaign/<harness>/corpus and survive between runs; an input
# that crashes, leaks or is slow is kept in .../artifacts/.
#   fuzz/run_campaign.sh BUILD_DIR [--until COUNT] [SECONDS] [HARNESS...]
#   fuzz/run_campaign.sh BUILD_DIR --report   (execution counts so far)
# The aim is at least 10 million executions per harness without a finding.
# With --until a harness stops once all its runs together have executed COUNT
# inputs (or the time is up), so the slower harnesses get the processor
# time the faster ones no longer need.
#
# Slow inputs: libFuzzer's time limit is wall-clock, and a niced process on a
# busy machine can wait longer than a second for the processor. So the
# fuzzer runs with a 10 s limit and reports every input slower than 1 s
# (-report_slow_units); each such input, and any timeout, is timed again
# alone at normal priority and counts as a finding only when it is still
# slower than one second. Inputs that were only delayed go to .../delayed/
# and the harness goes on fuzzing.
set -uo pipefail
build=${1:?usage: run_campaign.sh BUILD_DIR [--until COUNT] [SECONDS|--report] [HARNESS...]}
shift
here=$(cd "$(dirname "$0")" && pwd)
base="$build/fuzz/campaign"

# Inputs a harness has executed in all its runs so far.
executed() {
  local total=0 log n
  for log in "$1"/log.*; do
    [ -f "$log" ] || continue
    # The final stats of a finished run, or the last progress line.
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    [ -n "$n" ] || n=$(grep -ao '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
    total=$((total + ${n:-0}))
  done
  echo "$total"
}

report() {
  printf '%-16s %14s  %s\n' harness executions finding
  for d in "$base"/*/; do
    [ -d "$d" ] || continue
    h=$(basename "$d")
    total=$(executed "$d")
    finding=$(ls "$d/artifacts" 2>/dev/null | head -n 3 | tr '\n' ' ')
    printf '%-16s %14d  %s\n' "$h" "$total" "${finding:-none}"
  done
}

# Milliseconds one input takes alone, at normal priority, as the fuzzer
# measures it (the unit only, not the start of the process); a large number
# when it crashes or hangs.
time_alone() {
  local bin=$1 input=$2 out
  if ! out=$(timeout 60 "$bin" -runs=1 "$input" 2>&1); then
    echo 999999
    return
  fi
  echo "$out" | sed -n 's/^Executed .* in \([0-9]*\) ms$/\1/p' | tail -n 1 | grep . || echo 999999
}

# Fuzzes one harness until the time is up or a real finding stops it.
campaign_one() {
  local h=$1 seconds=$2 d="$base/$1" bin="$build/fuzz/fuzz_$1"
  local deadline=$(( $(date +%s) + seconds ))
  mkdir -p "$d/corpus" "$d/artifacts" "$d/delayed"
  cp -n "$here/corpus/$h"/* "$d/corpus/" 2>/dev/null || true
  while :; do
    local left=$(( deadline - $(date +%s) ))
    [ "$left" -gt 0 ] || return 0
    local runs=-1
    if [ "$until" -gt 0 ]; then
      runs=$(( until - $(executed "$d") ))
      [ "$runs" -gt 0 ] || return 0
    fi
    local log="$d/log.$(date +%Y%m%dT%H%M%S)"
    nice -n 19 "$bin" -max_total_time="$left" -runs="$runs" -timeout=10 -report_slow_units=1 -rss_limit_mb=2048 \
      -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$d/artifacts/" "$d/corpus" >"$log" 2>&1
    local status=$?
    local real=0
    for f in "$d"/artifacts/slow-unit-* "$d"/artifacts/timeout-*; do
      [ -f "$f" ] || continue
      ms=$(time_alone "$bin" "$f")
      if [ "$ms" -gt 1000 ]; then
        echo "$h: $(basename "$f") takes ${ms} ms alone" >>"$d/findings.txt"
        real=1
      else
        mv "$f" "$d/delayed/"
      fi
    done
    [ "$real" = 0 ] || return 1
    [ "$status" = 0 ] && return 0
    # Anything else but a delayed input (crash, leak, memory) stops here.
    ls "$d"/artifacts/crash-* "$d"/artifacts/leak-* "$d"/artifacts/oom-* >/dev/null 2>&1 && return 1
    grep -q "ERROR: libFuzzer: timeout" "$log" || return 1
  done
}

if [ "${1:-}" = "--report" ]; then
  report
  exit 0
fi
until=0
if [ "${1:-}" = "--until" ]; then
  until=${2:?--until needs a count}
  shift 2
fi
seconds=${1:-3600}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || read -r -a harnesses <"$build/fuzz/harnesses.txt"

pids=()
for h in "${harnesses[@]}"; do
  campaign_one "$h" "$seconds" &
  pids+=($!)
  echo "started $h (pid $!), logs in $base/$h"
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
report
exit $status
