#!/usr/bin/env bash
# Builds a release build of the filter and the benchmarks (build/bench-release,
# with a private root so spool files stay inside it), generates the
# workloads and prints the figures.
#
#   bench/run_benchmarks.sh [--runs N] [--only TEXT] [--no-anchors] [--kernels]
#
# --kernels also runs the kernel micro-benchmarks (Google Benchmark).
# Every other option goes to labelbench.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
scripts/deps.sh --tests

dir=build/bench-release
kernels=0
args=()
for a in "$@"; do
  if [ "$a" = "--kernels" ]; then kernels=1; else args+=("$a"); fi
done

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLABEL_WERROR=ON \
  -DLABEL_ROOT_PREFIX="$top/$dir/root" >/dev/null
targets=(labelfilter labelbench)
[ "$kernels" = 1 ] && targets+=(labelfilter_kernels_bench)
cmake --build "$dir" --target "${targets[@]}"

# The filter's fixed directories under the private root: spool files and
# the debug log.
mkdir -p "$dir/root/var/tmp" "$dir/root/tmp"

"$dir/bench/labelbench" --filter "$top/$dir/filter/labelfilter" --work "$top/$dir/work" \
  --spool "$top/$dir/root/var/tmp" "${args[@]}"
if [ "$kernels" = 1 ]; then
  echo
  "$dir/bench/labelfilter_kernels_bench"
fi
