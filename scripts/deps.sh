#!/usr/bin/env bash
# Installs the Debian packages the project needs when they are missing.
# As root it runs apt-get; otherwise it prints the exact command to run.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libpng-dev
  cups-daemon cups-client libcups2-dev cups
  cups-filters cups-ipp-utils python3-cairo glabels
  libpoppler-cpp-dev tesseract-ocr
  libpango1.0-dev libcairo2-dev libzint-dev fontconfig fonts-dejavu-core fonts-droid-fallback
  zbar-tools dmtx-utils qrencode
  ghostscript netpbm
  libcupsimage2-dev libpam0g-dev libpam-wrapper libnss-wrapper
  libavahi-client-dev libgnutls28-dev libjpeg-dev libusb-1.0-0-dev zlib1g-dev patch
  avahi-daemon avahi-utils dbus-daemon iproute2
  chromium
  lintian dpkg-dev file
)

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
