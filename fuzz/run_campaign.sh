#!/usr/bin/env bash
# The long fuzzing campaign: every harness at once, each a single niced
# process, inputs held to one second, leaks detected. Corpora grow under
# BUILD_DIR/fuzz/campaign/<harness>/corpus and survive between runs; an input
# that crashes, leaks or is slow is kept in .../artifacts/.
#   fuzz/run_campaign.sh BUILD_DIR [SECONDS] [HARNESS...]
#   fuzz/run_campaign.sh BUILD_DIR --report   (execution counts so far)
# The aim is at least 10 million executions per harness without a finding.
set -uo pipefail
build=${1:?usage: run_campaign.sh BUILD_DIR [SECONDS|--report] [HARNESS...]}
shift
here=$(cd "$(dirname "$0")" && pwd)
base="$build/fuzz/campaign"

report() {
  printf '%-16s %14s  %s\n' harness executions finding
  for d in "$base"/*/; do
    [ -d "$d" ] || continue
    h=$(basename "$d")
    total=0
    for log in "$d"/log.*; do
      [ -f "$log" ] || continue
      # The final stats of a finished run, or the last progress line.
      n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
      [ -n "$n" ] || n=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
      total=$((total + ${n:-0}))
    done
    finding=$(ls "$d/artifacts" 2>/dev/null | head -n 3 | tr '\n' ' ')
    printf '%-16s %14d  %s\n' "$h" "$total" "${finding:-none}"
  done
}

if [ "${1:-}" = "--report" ]; then
  report
  exit 0
fi
seconds=${1:-3600}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || read -r -a harnesses <"$build/fuzz/harnesses.txt"

pids=()
for h in "${harnesses[@]}"; do
  d="$base/$h"
  mkdir -p "$d/corpus" "$d/artifacts"
  cp -n "$here/corpus/$h"/* "$d/corpus/" 2>/dev/null || true
  log="$d/log.$(date +%Y%m%dT%H%M%S)"
  nice -n 19 "$build/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
    -close_fd_mask=2 -print_final_stats=1 -reload=0 -artifact_prefix="$d/artifacts/" "$d/corpus" \
    >"$log" 2>&1 &
  pids+=($!)
  echo "started $h (pid $!), log $log"
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
report
exit $status
