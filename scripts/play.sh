#!/usr/bin/env bash
# Installs what is missing, builds the game, its content and the reference game
# server, and starts the game, which starts the server on a free loopback port
# and stops it at the end. Arguments are passed to the game (for example
# --level 12, --server URL or --offline); without a display the game says so and
# writes a screenshot instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build"
"$root/scripts/setup.sh"
# Only what playing needs: the runner (which brings the server with it) and the
# shipped content. The build folder is the one scripts/test.sh uses, so its
# settings are left as they are.
cmake -S "$root" -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" -j "${PEBBLIX_JOBS:-$(nproc)}" --target pebblix-desktop pebblix-levels pebblix-art-content
exec "$dir/pebblix" "$@"
