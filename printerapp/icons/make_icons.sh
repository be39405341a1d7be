#!/bin/sh
# Renders tape_printer.ps as the PNG icons PAPPL shows (48, 128 and 512
# pixels square, transparent around the drawing) next to this script. Run
# again after changing the drawing and commit the PNGs.
set -e
cd "$(dirname "$0")"
for size in 48 128 512; do
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pngalpha -dTextAlphaBits=4 -dGraphicsAlphaBits=4 \
     -g${size}x$size -dFIXEDMEDIA \
     -r$(awk "BEGIN { print $size * 0.72 }") -sOutputFile=icon-$size.png tape_printer.ps
done
