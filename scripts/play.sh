#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game.
# Arguments are passed to the game (for example --level 12).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DPEBBLIX_BUILD_BENCH=OFF
exec "$root/build/pebblix" "$@"
