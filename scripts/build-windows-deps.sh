#!/usr/bin/env bash
# Builds the image libraries that Debian's framework needs on Windows (it always uses the system
# libpng and libjpeg, which have no MinGW package), and expat for our XML reader, from Debian's own
# source packages, as static 64-bit Windows libraries, into a folder outside the clone ($VELLMOX_WINDOWS_DEPS, see env.sh).
# Built once; returns at once when the folder is complete. zlib comes from libz-mingw-w64-dev.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
PREFIX="$VELLMOX_WINDOWS_DEPS"
WANT="libpng1.6/bookworm libjpeg-turbo/bookworm expat/bookworm 1"
STAMP="$PREFIX/.complete"
if [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$WANT" ]; then exit 0; fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A private apt configuration with the source entries of the archives this machine uses, so
# that /etc/apt stays as it is.
apt_dir="$work/apt"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
found=0
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types:.*\bdeb\b.*$/Types: deb-src/' "$f" > "$apt_dir/parts/$(basename "$f")"; found=1
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list > "$apt_dir/parts/sources.list"; found=1
fi
[ $found = 1 ] || { echo "build-windows-deps: no apt sources found" >&2; exit 1; }
apt_opts=(-q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" update >/dev/null
(cd "$work" && apt-get "${apt_opts[@]}" source libpng1.6/bookworm libjpeg-turbo/bookworm expat/bookworm >/dev/null)

rm -rf "$PREFIX"
mkdir -p "$PREFIX"
toolchain="$VELLMOX_ROOT/cmake/mingw-w64.cmake"
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX")
png_src="$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)"
jpeg_src="$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)"
expat_src="$(find "$work" -maxdepth 1 -type d -name 'expat-*' | head -n 1)"
cmake -S "$png_src" -B "$work/png" "${common[@]}" -Wno-dev -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include >/dev/null
cmake --build "$work/png" -j "$JOBS" >/dev/null
cmake --install "$work/png" >/dev/null
cmake -S "$jpeg_src" -B "$work/jpeg" "${common[@]}" -Wno-dev -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
  -DWITH_TURBOJPEG=OFF >/dev/null
cmake --build "$work/jpeg" -j "$JOBS" >/dev/null
cmake --install "$work/jpeg" >/dev/null
cmake -S "$expat_src/expat" -B "$work/expat" "${common[@]}" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
  -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF >/dev/null
# Debian's patched xmlparse.c tests "#if XML_DTD == 1"; CMake's config header defines it empty.
sed -i 's|^#define XML_DTD$|#define XML_DTD 1|' "$work/expat/expat_config.h"
cmake --build "$work/expat" -j "$JOBS" >/dev/null
cmake --install "$work/expat" >/dev/null
# The framework defines JPEG_INTERNALS, which needs the internal header beside jpeglib.h.
cp "$jpeg_src/jpegint.h" "$PREFIX/include/"
# The framework includes jpeglib.h inside a namespace of its own, after <windows.h>, and names
# jpeglibNamespace::boolean: libjpeg's Windows jconfig.h leaves boolean to rpcndr.h when that was
# read first. Declare it always (the same type as rpcndr.h's, so both may be seen).
sed -i 's|^#ifndef __RPCNDR_H__ .*$|#if 1 /* boolean always declared here (see build-windows-deps.sh) */|' \
  "$PREFIX/include/jconfig.h"
grep -q 'boolean always declared' "$PREFIX/include/jconfig.h" || { echo "build-windows-deps: jconfig.h not as expected" >&2; exit 1; }
echo "$WANT" > "$STAMP"
echo "build-windows-deps: Windows image libraries ready in $PREFIX"
