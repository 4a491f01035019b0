#!/usr/bin/env bash
# Builds the C libraries the game links (zlib, libpng, libjpeg, FreeType,
# tinyxml2, the cipher's mbed crypto library) for WebAssembly from their Debian
# source packages, into build-web/deps/prefix. A library already built is kept.
#   scripts/web-deps.sh [BUILD_WEB_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
web="${1:-$root/build-web}"
deps="$web/deps"
prefix="$deps/prefix"
jobs="${PEBBLIX_JOBS:-$(nproc)}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
mkdir -p "$deps/src" "$prefix"

# source package : library file it installs : extra CMake arguments
LIBS=(
  "zlib:libz.a:"
  "libpng1.6:libpng16.a:-DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF -DZLIB_ROOT=$prefix"
  "libjpeg-turbo:libjpeg.a:-DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DHAVE_SIZE_T=1 -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=1 -DUNSIGNED_LONG=4"
  "freetype:libfreetype.a:-DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT=$prefix"
  "tinyxml2:libtinyxml2.a:-DBUILD_SHARED_LIBS=OFF -Dtinyxml2_BUILD_TESTING=OFF"
  "mbedtls:libmbedcrypto.a:-DENABLE_PROGRAMS=OFF -DENABLE_TESTING=OFF -DUSE_SHARED_MBEDTLS_LIBRARY=OFF"
)

ensure_sources() {
  # apt-get source needs deb-src lines for the suites the machine installs from.
  if ! apt-get source --print-uris -q zlib >/dev/null 2>&1; then
    local SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] || continue
      case "$f" in *pebblix-deb-src.sources) continue;; esac
      grep -q '^Types:.*\bdeb\b' "$f" || continue
      sed 's/^Types:.*/Types: deb-src/' "$f"
      echo
    done | $SUDO tee /etc/apt/sources.list.d/pebblix-deb-src.sources >/dev/null
    if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
      grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
        | $SUDO tee /etc/apt/sources.list.d/pebblix-deb-src.list >/dev/null
    fi
    $SUDO apt-get update -q
  fi
}

# zlib's CMake project wants files that its Debian source leaves out; its
# sources compile on their own.
build_zlib() {
  local dir="$1" out="$1/build-wasm"
  mkdir -p "$out" "$prefix/lib" "$prefix/include"
  local objs=()
  # as its configure script does on a system with unistd.h
  sed "s/^#ifdef HAVE_UNISTD_H.*/#if 1/" "$dir/zconf.h.in" >"$out/zconf.h"
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -I"$out" -c "$dir/$c.c" -o "$out/$c.o" || return 1
    objs+=("$out/$c.o")
  done
  emar rcs "$prefix/lib/libz.a" "${objs[@]}" || return 1
  cp "$dir/zlib.h" "$out/zconf.h" "$prefix/include/"
}

for entry in "${LIBS[@]}"; do
  IFS=: read -r pkg lib extra <<<"$entry"
  if [ -f "$prefix/lib/$lib" ]; then
    continue
  fi
  ensure_sources
  echo "web-deps: building $pkg for WebAssembly"
  dir=$(find "$deps/src" -maxdepth 1 -type d -name "$pkg-*" | head -n1)
  if [ -z "$dir" ]; then
    (cd "$deps/src" && apt-get source -q "$pkg" >/dev/null)
    dir=$(find "$deps/src" -maxdepth 1 -type d -name "$pkg-*" | head -n1)
  fi
  [ -n "$dir" ] || { echo "web-deps: the source of $pkg could not be unpacked" >&2; exit 1; }
  rm -rf "$dir/build-wasm"
  if [ "$pkg" = zlib ]; then
    build_zlib "$dir" >"$dir/build-wasm.log" 2>&1 \
      || { echo "web-deps: building zlib failed, see $dir/build-wasm.log" >&2; exit 1; }
    continue
  fi
  # shellcheck disable=SC2086
  emcmake cmake -S "$dir" -B "$dir/build-wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF $extra >"$dir/build-wasm.log" 2>&1 \
    || { echo "web-deps: configuring $pkg failed, see $dir/build-wasm.log" >&2; exit 1; }
  cmake --build "$dir/build-wasm" -j "$jobs" >>"$dir/build-wasm.log" 2>&1 \
    && cmake --install "$dir/build-wasm" >>"$dir/build-wasm.log" 2>&1 \
    || { echo "web-deps: building $pkg failed, see $dir/build-wasm.log" >&2; exit 1; }
  [ -f "$prefix/lib/$lib" ] || { echo "web-deps: $pkg built no $lib" >&2; exit 1; }
done
echo "web-deps: libraries ready in $prefix/lib"
