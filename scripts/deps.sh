#!/usr/bin/env bash
# Installs the Debian packages the project needs when they are missing:
# what building and running the programs needs, and with --tests what the
# tests need too. As root it runs apt-get; otherwise it prints the exact
# command to run.
set -euo pipefail

# What building the programs and running them needs (the first command of
# the README: scripts/sample.sh).
packages=(
  cmake ninja-build g++ pkg-config patch dpkg-dev
  libpng-dev libcups2-dev libcupsimage2-dev
  libpoppler-cpp-dev
  libpango1.0-dev libcairo2-dev libfontconfig-dev libzint-dev fontconfig fonts-dejavu-core
  ghostscript
  libavahi-client-dev libgnutls28-dev libjpeg-dev libusb-1.0-0-dev zlib1g-dev libpam0g-dev
)
# What the tests add (scripts/test.sh, scripts/package.sh, the benchmarks):
# the test framework, the sanitizer and fuzzing compiler, private CUPS
# schedulers and avahi-daemons, the tools that read results back, the
# programs that make test documents, Poppler's tools that read PDFs back, a
# browser for the web pages, lintian.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  cups-daemon cups-client cups cups-filters cups-ipp-utils python3-cairo glabels
  tesseract-ocr fonts-droid-fallback zbar-tools dmtx-utils qrencode netpbm poppler-utils
  libpam-wrapper libnss-wrapper
  avahi-daemon avahi-utils dbus-daemon iproute2
  chromium
  lintian file
)
if [ "${1:-}" = --tests ]; then
  packages+=("${test_packages[@]}")
elif [ $# -gt 0 ]; then
  echo "usage: scripts/deps.sh [--tests]" >&2
  exit 2
fi

# label-printer-app is built with PAPPL from Debian's own source package
# (pappl/), so apt needs the deb-src entry of this machine's suite.
source_list=/etc/apt/sources.list.d/labeldrivers-src.sources
need_update=false
if [ -z "$(apt-cache showsrc pappl 2>/dev/null | sed -n 's/^Version: //p')" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "apt has no source entry for PAPPL. Run as root: scripts/deps.sh" >&2
    exit 1
  fi
  . /etc/os-release
  cat > "$source_list" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME $VERSION_CODENAME-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  need_update=true
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  if $need_update; then apt-get update; fi
  exit 0
fi

cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages. Run as root:" >&2
  echo "  apt-get update && ${cmd[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
"${cmd[@]}"
