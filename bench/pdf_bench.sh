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
exec "$(dirname "$0")/printer_app_bench.sh" --script pdf_bench.py "$@"
