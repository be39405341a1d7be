#!/usr/bin/env bash
# Builds the project against a private root and runs every test twice:
# in a normal build and in one with AddressSanitizer and
# UndefinedBehaviorSanitizer; a third, clang build replays the fuzz corpora
# and fuzzes each harness briefly. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
scripts/deps.sh --tests

jobs=$(nproc)
run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLABEL_WERROR=ON \
    -DLABEL_ROOT_PREFIX="$top/$dir/root" "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_build build/test
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1 run_build build/asan -DLABEL_SANITIZE=ON
# Third build, clang: the fuzz harnesses replay their seed corpora and fuzz
# briefly (fuzz/run_campaign.sh runs the long campaign).
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLABEL_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DLABEL_SANITIZE=ON -DLABEL_FUZZ=ON \
  -DLABEL_ROOT_PREFIX="$top/build/fuzz/root"
cmake --build build/fuzz -j "$jobs" --target fuzzers
fuzz/run_fuzzers.sh build/fuzz 10
echo "All tests passed in the normal and the sanitizer builds; the fuzz harnesses found nothing."
