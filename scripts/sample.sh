#!/usr/bin/env bash
# Builds the programs (release build, default roots, no tests) and prints the
# bundled sample label, a cable label for 12 mm tape, through labelfilter with
# the default model's generated files (lw4100dx). Leaves the printer job in
# out/sample.job and, when labelpreview is built, its picture in
# out/sample.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLABEL_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

# Where the build put the programs (written by the models folder's CMake).
program() { sed -n "s/^$1=//p" "$build/models/programs.env"; }
labelfilter=$(program labelfilter)
labelpreview=$(program labelpreview)
if [ -z "$labelfilter" ] || [ ! -x "$labelfilter" ]; then
  echo "labelfilter was not built." >&2
  exit 1
fi

model=lw4100dx
inf=$build/models/data/$model/inf
rc=$inf/tz${model}rc
paperinf=$inf/paperinf$model

# The page is the size the paper information file gives the rc file's media.
media=$(sed -n 's/^Media=//p' "$rc")
read -r width height < <(awk -F '\t' -v key="$media:" 'index($0, key) == 1 { print $2, $3; exit }' "$paperinf")
if [ -z "${width:-}" ] || [ -z "${height:-}" ]; then
  echo "No line for media $media in $paperinf." >&2
  exit 1
fi

mkdir -p out
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r180 -g"${width}x${height}" -dFIXEDMEDIA \
   -sOutputFile=out/sample.ppm models/sample_label.ps
"$labelfilter" -P sample -pi "$paperinf" -rc "$rc" -out cat < out/sample.ppm > out/sample.job

picture=
if [ -n "$labelpreview" ] && [ -x "$labelpreview" ]; then
  rm -f out/sample-*.png
  "$labelpreview" -o out/sample out/sample.job
  mv out/sample-1.png out/sample.png
  picture=$PWD/out/sample.png
fi

echo
echo "Sample label ($media, ${width} x ${height} dots) printed with the $model files:"
echo "  printer job: $PWD/out/sample.job ($(wc -c < out/sample.job) bytes)"
echo "  page image:  $PWD/out/sample.ppm"
if [ -n "$picture" ]; then
  echo "  picture:     $picture"
else
  echo "  (no picture: labelpreview is not built)"
fi
