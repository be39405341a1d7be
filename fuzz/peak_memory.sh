#!/usr/bin/env bash
# Peak resident memory of labelfilter (not a test: it prints figures). A
# 1000 mm label (128 x 7086 lines, trimming and uncollated copies on), then
# jobs of 1, 100 and 10 000 pages: the peak must not grow with the number of
# pages. Uses the build's private root (configure with LABEL_ROOT_PREFIX).
#   fuzz/peak_memory.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: peak_memory.sh BUILD_DIR}
filter="$build/filter/labelfilter"
root=$(sed -n 's/^LABEL_ROOT_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[ -n "$root" ] || { echo "the build has no private root (LABEL_ROOT_PREFIX)" >&2; exit 1; }
mkdir -p "$root/var/tmp" "$root/tmp"
work=$(mktemp -d "${TMPDIR:-/tmp}/peakmem.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Pages of width x height pixels: a diagonal stripe on white.
pages() {
  python3 - "$@" <<'PY'
import sys
w, h, n = (int(a) for a in sys.argv[1:4])
out = sys.stdout.buffer
row_white = b"\xff" * (3 * w)
for p in range(n):
    out.write(b"P6\n%d %d\n255\n" % (w, h))
    for y in range(h):
        x = (y + p) % w
        out.write(row_white[: 3 * x] + b"\0\0\0" + row_white[3 * x + 3 :])
PY
}

run() {  # name rc-settings width height pages
  local name=$1 settings=$2 w=$3 h=$4 n=$5
  printf '[lw]\nHalftone=Binary\nMedia=tzS24mm\n%b' "$settings" >"$work/rc"
  printf 'tzS24mm:\t%d\t%d\n' "$w" "$h" >"$work/pi"
  pages "$w" "$h" "$n" | TMPDIR="$work" /usr/bin/time -f "%M" -o "$work/kb" \
    "$filter" -P lw -pi "$work/pi" -rc "$work/rc" -out /dev/null 2>/dev/null
  printf '%-44s peak %7d KiB\n' "$name" "$(cat "$work/kb")"
}

run "1000 mm label, trimming, 3 uncollated copies" 'TrimTape=ON\nCopies=3\nCollate=OFF\n' 128 7086 1
run "1 page of 128 x 300" '' 128 300 1
run "100 pages of 128 x 300" '' 128 300 100
run "10000 pages of 128 x 300" '' 128 300 10000
