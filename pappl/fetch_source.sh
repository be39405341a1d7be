#!/bin/sh
# Fetches PAPPL's source from Debian's own source package (apt-get source),
# checks it, unpacks it into DIR/source and applies the project's patches in
# the order of the series file. Run by CMake at configure time; does nothing
# when DIR/source already holds this source with these patches.
#
# Usage: fetch_source.sh BUILD_DIR PAPPL_FOLDER [SERIES]
# SERIES defaults to PAPPL_FOLDER/series.
#
# apt checks every file it downloads against the signed Sources index. When
# the mirror serves the .dsc and the upstream tarball but not Debian's
# packaging tarball, the upstream tarball is unpacked alone, once more
# checked against the SHA-256 the .dsc gives for it, and the build says so:
# patches Debian's packaging would add are then missing.
set -eu
build=${1:?usage: fetch_source.sh BUILD_DIR PAPPL_FOLDER}
folder=${2:?usage: fetch_source.sh BUILD_DIR PAPPL_FOLDER [SERIES]}
series=${3:-$folder/series}
version=$(sed -n 's/^version[[:space:]]*//p' "$series")
[ -n "$version" ] || { echo "$series names no version" >&2; exit 1; }
patches=$(grep -v '^[[:space:]]*\(#\|$\|version\)' "$series" || true)

stamp=$(cd "$folder" && cat "$series" fetch_source.sh $(for p in $patches; do echo "patches/$p"; done) | sha256sum | cut -c1-64)
if [ -f "$build/source/.stamp" ] && [ "$(cat "$build/source/.stamp")" = "$stamp" ]; then
  exit 0
fi

fail() {
  cat >&2 <<MSG
Cannot fetch PAPPL's source package (pappl $version): $1
label-printer-app is built with the PAPPL of Debian's source package and the
patches in pappl/patches. As root, scripts/deps.sh adds the deb-src entry of
this machine's suite and installs dpkg-dev; then run the build again.
(Or configure with -DLABEL_BUILD_PRINTER_APP=OFF to build without the printer
application.)
MSG
  exit 1
}

command -v apt-get >/dev/null 2>&1 || fail "apt-get is not installed"
command -v dpkg-source >/dev/null 2>&1 || fail "dpkg-source (dpkg-dev) is not installed"
mkdir -p "$build/download"
cd "$build/download"
dsc=pappl_$version.dsc
if [ ! -f "$dsc" ]; then
  # A partial download (no packaging tarball) still leaves what apt checked.
  apt-get source --download-only "pappl=$version" > apt-source.log 2>&1 || true
fi
[ -f "$dsc" ] || fail "$(tail -n 3 apt-source.log 2>/dev/null | tr '\n' ' ')"

upstream=$(sed -n 's/^ \([0-9a-f]\{64\}\) [0-9]* \(pappl_[^ ]*\.orig\.tar\.[a-z0-9]*\)$/\1 \2/p' "$dsc")
[ -n "$upstream" ] || fail "$dsc names no upstream tarball"
echo "$upstream" | while read -r sum file; do
  [ -f "$file" ] || fail "$file was not downloaded"
  echo "$sum  $file" | sha256sum -c --quiet - >/dev/null 2>&1 || fail "$file does not match its SHA-256 in $dsc"
done

rm -rf "$build/source" "$build/unpack"
mkdir -p "$build/unpack"
packaging=$(ls pappl_"$version"*.debian.tar.* 2>/dev/null | head -n 1 || true)
if [ -n "$packaging" ]; then
  dpkg-source --no-check -x "$dsc" "$build/unpack/pappl" >/dev/null || fail "dpkg-source could not unpack $dsc"
else
  echo "pappl: Debian's packaging tarball was not served; building the upstream tarball named by $dsc" >&2
  tar -xf "$(echo "$upstream" | cut -d' ' -f2)" -C "$build/unpack" || fail "cannot unpack the upstream tarball"
  mv "$build/unpack"/pappl-* "$build/unpack/pappl"
fi

for patch in $patches; do
  if ! patch -d "$build/unpack/pappl" -p1 --forward --batch --no-backup-if-mismatch -s < "$folder/patches/$patch"; then
    echo "pappl: $patch does not apply to pappl $version" >&2
    exit 1
  fi
done
mv "$build/unpack/pappl" "$build/source"
rmdir "$build/unpack"
echo "$stamp" > "$build/source/.stamp"
