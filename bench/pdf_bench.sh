#!/usr/bin/env bash
# Figures of the PDF paths (Poppler in-process) against their floors and
# peers: CUPS queues (raw, the model's PPD, CUPS's DYMO driver), the printer
# application, the LPRng input filter against its Ghostscript version, and
# the peak memory of the CUPS filter and the app on 1 and on 1000 labels.
#
#   bench/pdf_bench.sh [BUILD_DIR] [--runs N] [--pages N] [--big N]
#
# BUILD_DIR (default build/bench-app) is configured with a private root if
# it is new; only the programs the paths need are built.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
scripts/deps.sh

dir=build/bench-app
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then dir=$1; shift; fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLABEL_WERROR=ON \
    -DLABEL_ROOT_PREFIX="$top/$dir/root" >/dev/null
fi
cmake --build "$dir" --target label-printer-app labelcupsfilter labelfilter labelplace model_data >/dev/null
exec /usr/bin/python3 bench/pdf_bench.py --build "$dir" "$@"
