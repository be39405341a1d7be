#!/usr/bin/env bash
# Builds the Debian package of the driver set for the real fixed roots
# (/opt/vantrel, ...): a build without tests in BUILD_DIR (default
# build/package, made anew) with Debian's hardened build flags and stripped
# programs, then CPack. Prints the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/package}
case $dir in /*) ;; *) dir=$PWD/$dir ;; esac
scripts/deps.sh --tests
rm -rf "$dir"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
CFLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS) -s" \
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DLABEL_BUILD_TESTS=OFF >&2
cmake --build "$dir" -j "$(nproc)" >&2
(cd "$dir" && cpack -G DEB >&2)
ls "$dir"/package/labeldrivers_*.deb
