#!/usr/bin/env bash
# Figures of label-printer-app against the CUPS paths: a PDF of 100 labels
# from submission to the first and the last byte on the device, through the
# app, through a private CUPS scheduler's queue with the model's PPD and
# labelcupsfilter, and through CUPS's own DYMO label driver.
#
#   bench/printer_app_bench.sh [BUILD_DIR] [--pages N] [--runs N]
#
# BUILD_DIR (default build/bench-app) is configured with a private root if
# it is new; only the programs the paths need are built.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
scripts/deps.sh --tests

# bench/pdf_bench.sh runs its own figures' script on the same build.
script=printer_app_bench.py
if [ $# -gt 1 ] && [ "$1" = --script ]; then script=$2; shift 2; fi
dir=build/bench-app
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then dir=$1; shift; fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLABEL_WERROR=ON \
    -DLABEL_ROOT_PREFIX="$top/$dir/root" >/dev/null
fi
cmake --build "$dir" --parallel 2 --target label-printer-app labelcupsfilter labelfilter labelplace labelprint model_data >/dev/null
exec /usr/bin/python3 "bench/$script" --build "$dir" "$@"
