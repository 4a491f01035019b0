#!/usr/bin/env bash
# Builds the browser version of the game into build-web/ and serves it.
#   scripts/web.sh [--listen HOST:PORT]   build, then serve the page over HTTPS (default 127.0.0.1:8443)
#   scripts/web.sh --build                build only (build-web/page/)
# The page is served by the reference game server from the same origin as its
# /pebblix/*.do requests; its self-signed certificate is in build-web/server/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
web="$root/build-web"
native="$root/build"
jobs="${PEBBLIX_JOBS:-$(nproc)}"
listen="127.0.0.1:8443"
serve=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build) serve=0 ;;
    --listen) listen="${2:?--listen needs HOST:PORT}"; shift ;;
    -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown argument \"$1\"" >&2; exit 2 ;;
  esac
  shift
done

"$root/scripts/setup.sh"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# The content and the server come from the native build.
cmake -S "$root" -B "$native" -G Ninja >/dev/null
cmake --build "$native" -j "$jobs" --target pebblix-levels pebblix-art-content pebblix-server

"$root/scripts/web-deps.sh" "$web"

emcmake cmake -S "$root" -B "$web/game" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DPEBBLIX_WEB_DEPS="$web/deps/prefix" -DPEBBLIX_WEB_CONTENT="$web/content" >/dev/null
# The page's data file: the shipped content without what the browser does not
# use (the desktop's WAV copies of the sounds, the build's own files).
rm -rf "$web/content.new"
mkdir -p "$web/content.new"
cp -a "$native/content/." "$web/content.new/"
find "$web/content.new" \( -name '*.wav' -o -name '*.cmake' -o -name 'CTestTestfile.cmake' \) -delete
rm -rf "$web/content.new/CMakeFiles"
if [ -d "$web/content" ] && diff -rq "$web/content" "$web/content.new" >/dev/null; then
  rm -rf "$web/content.new"
else
  rm -rf "$web/content"
  mv "$web/content.new" "$web/content"
  touch "$web/content.stamp"  # game.js links again, with the new data file
fi
[ -f "$web/content.stamp" ] || touch "$web/content.stamp"
cmake --build "$web/game" -j "$jobs" --target pebblix-web

mkdir -p "$web/page"
cp "$root/src/web/page/index.html" "$web/game/game.js" "$web/game/game.wasm" "$web/game/game.data" "$web/page/"
echo "web.sh: the page is in $web/page ($(du -h "$web/page/game.wasm" | cut -f1) wasm, $(du -h "$web/page/game.data" | cut -f1) data)"
[ "$serve" = 1 ] || exit 0

mkdir -p "$web/server"
echo "web.sh: serving https://$listen/ (certificate: $web/server/cert.pem; Ctrl-C stops)"
exec "$native/server/pebblix-server" --listen "$listen" --db "sqlite:$web/server/pebblix.db" --web "$web/page"
