#!/bin/sh
# Builds the patched PAPPL in SOURCE_DIR as a static library
# (SOURCE_DIR/pappl/libpappl.a) with the options of Debian's build: GnuTLS,
# Avahi, libjpeg, libpng, libusb and PAM.
#
# Usage: build_library.sh SOURCE_DIR C_COMPILER
set -eu
source=${1:?usage: build_library.sh SOURCE_DIR C_COMPILER}
cc=${2:?usage: build_library.sh SOURCE_DIR C_COMPILER}
cd "$source"
if [ ! -f Makedefs ] || [ configure -nt Makedefs ]; then
  CC=$cc ./configure --disable-shared --enable-static --with-tls=gnutls --with-dnssd=avahi \
    --enable-libjpeg --enable-libpng --enable-libusb --enable-libpam > configure.log 2>&1 || {
    tail -n 20 configure.log >&2
    exit 1
  }
fi
make -C pappl -j "$(nproc)" libpappl.a > make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
