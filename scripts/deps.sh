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
  zbar-tools dmtx-utils
  ghostscript netpbm
  libpappl-dev libcupsimage2-dev libpam0g-dev libpam-wrapper libnss-wrapper
  avahi-daemon avahi-utils dbus-daemon iproute2
  chromium
  lintian dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages. Run as root:" >&2
  echo "  apt-get update && ${cmd[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
"${cmd[@]}"
