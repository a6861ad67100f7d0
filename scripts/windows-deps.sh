#!/usr/bin/env bash
# Builds the static libraries that the Windows build needs and Debian has no
# MinGW package of: libpng and libjpeg-turbo (JUCE as Debian ships it uses
# the system's image libraries) from Debian's own source packages, with its
# patches, and GoogleTest from /usr/src/googletest. Called by the Windows
# configure (CMakeLists.txt); does nothing when PREFIX was built from the same
# recipe.
#
#   windows-deps.sh PREFIX TOOLCHAIN_FILE
#
# PREFIX gets include/, lib/ and a recipe stamp. Needs apt's deb-src entry
# (scripts/install-deps.sh --tests adds it) and the MinGW-w64 packages.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: windows-deps.sh PREFIX TOOLCHAIN_FILE" >&2; exit 2; }
mkdir -p "$1"
prefix="$(cd "$1" && pwd)"
toolchain="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"

png_source=libpng1.6
jpeg_source=libjpeg-turbo
gtest_dir=/usr/src/googletest
recipe="$( { echo 1; cat "$0" "$toolchain";
             dpkg-query -W -f='${Version}\n' googletest;
             apt-cache showsrc "$png_source" "$jpeg_source" 2>/dev/null | awk '/^Version:/' | sort -u; } \
           | sha256sum | cut -c1-16)"

if [ "$(cat "$prefix/recipe" 2>/dev/null)" = "$recipe" ] \
   && [ -f "$prefix/lib/libpng.a" ] && [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/lib/libgtest.a" ]; then
    exit 0
fi

start=$SECONDS
work="$prefix/../deps-build"
rm -rf "$work" "$prefix"/{include,lib,share,bin,recipe}
mkdir -p "$work"
jobs="$(nproc)"
cmake_cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib
             -DCMAKE_C_COMPILER_LAUNCHER="$(command -v ccache || true)"
             -DCMAKE_CXX_COMPILER_LAUNCHER="$(command -v ccache || true)")

# Debian's sources, patches applied.
fetch() {
    (cd "$work" && apt-get source -qq "$1" >/dev/null 2>"$1.log") \
        || { cat "$work/$1.log" >&2; echo "windows-deps: apt-get source $1 failed (is apt's deb-src entry there? scripts/install-deps.sh --tests adds it)" >&2; exit 1; }
    find "$work" -mindepth 1 -maxdepth 1 -type d -name "$2-*" | head -n 1
}

echo "Windows dependencies: building into $prefix"
jpeg_dir="$(fetch "$jpeg_source" libjpeg-turbo)"
cmake -S "$jpeg_dir" -B "$work/jpeg" "${cmake_cross[@]}" \
    -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include" > "$work/jpeg.log" 2>&1 \
    || { tail -n 30 "$work/jpeg.log" >&2; exit 1; }
cmake --build "$work/jpeg" -j"$jobs" --target install >> "$work/jpeg.log" 2>&1 \
    || { tail -n 30 "$work/jpeg.log" >&2; exit 1; }
[ -f "$prefix/lib/libjpeg.a" ] || { echo "windows-deps: libjpeg.a was not installed" >&2; exit 1; }
# JUCE includes the library's internal header too.
cp "$jpeg_dir/jpegint.h" "$prefix/include/"
# MinGW's rpcndr.h defines boolean as unsigned char already; jpeglib.h then
# must not define it again.
mkdir -p "$prefix/include/shim"
cat > "$prefix/include/shim/jpeglib.h" <<'SHIM'
#pragma once
#ifndef HAVE_BOOLEAN
 #define HAVE_BOOLEAN
 typedef unsigned char boolean;
#endif
#include_next <jpeglib.h>
SHIM
echo "  libjpeg-turbo: $((SECONDS - start)) s"

png_dir="$(fetch "$png_source" libpng1.6)"
cmake -S "$png_dir" -B "$work/png" "${cmake_cross[@]}" \
    -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF \
    -DZLIB_ROOT=/usr/x86_64-w64-mingw32 > "$work/png.log" 2>&1 \
    || { tail -n 30 "$work/png.log" >&2; exit 1; }
cmake --build "$work/png" -j"$jobs" --target install >> "$work/png.log" 2>&1 \
    || { tail -n 30 "$work/png.log" >&2; exit 1; }
[ -f "$prefix/lib/libpng.a" ] || cp "$prefix"/lib/libpng16*.a "$prefix/lib/libpng.a"
echo "  libpng: $((SECONDS - start)) s"

cmake -S "$gtest_dir" -B "$work/gtest" "${cmake_cross[@]}" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF \
    > "$work/gtest.log" 2>&1 || { tail -n 30 "$work/gtest.log" >&2; exit 1; }
cmake --build "$work/gtest" -j"$jobs" --target install >> "$work/gtest.log" 2>&1 \
    || { tail -n 30 "$work/gtest.log" >&2; exit 1; }
echo "  GoogleTest: $((SECONDS - start)) s"

rm -rf "$work"
echo "$recipe" > "$prefix/recipe"
echo "Windows dependencies built in $((SECONDS - start)) s"
