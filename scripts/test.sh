#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
#   scripts/test.sh              plain build in build/; first every fuzzing harness
#                                for 10 s on its seed corpus (clang build in build-fuzz/)
#                                and the browser build (build-web/, tested in Chromium)
#   scripts/test.sh --sanitize   address + undefined-behaviour build in build-asan/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

dir="$root/build"
args=()
fuzz=1
if [ "${1:-}" = "--sanitize" ]; then
  fuzz=0
  dir="$root/build-asan"
  args+=(-DPEBBLIX_SANITIZE=ON -DPEBBLIX_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

if [ "$fuzz" = 1 ]; then
  "$root/scripts/fuzz.sh" 10
  # The browser build and the packages of its page test.
  "$root/scripts/web.sh" --build
  (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
  args+=(-DPEBBLIX_WEB_PAGE="$root/build-web/page")
fi
"$root/scripts/build.sh" "$dir" "${args[@]}"
cd "$dir"
ctest --output-on-failure -j "${PEBBLIX_JOBS:-$(nproc)}"
