#!/usr/bin/env bash
# How much processor time the desktop runner takes while it waits for the
# player: the runner opens its window on a virtual X server (Xvfb), sits idle
# on a level's board for a few seconds, and its processor time (all threads,
# the graphics driver's included) is measured over the next SECONDS.
#
#   bench/window_cpu.sh [--screen WIDTHxHEIGHT] [BUILD_DIR] [SECONDS] [-- runner arguments]
#
# The virtual screen is 1280x1024 unless --screen gives another size (a phone's
# 1080x2338, say); the window fills as much of it as the frame's shape allows.
# Prints the average number of cores in use. Needs xvfb (scripts/setup.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
screen="1280x1024"
if [ "${1:-}" = "--screen" ]; then
    [[ "${2:-}" =~ ^[0-9]+x[0-9]+$ ]] || { echo "window_cpu: --screen needs WIDTHxHEIGHT" >&2; exit 2; }
    screen="$2"
    shift 2
fi
build="${1:-$root/build}"
seconds="${2:-10}"
shift $(( $# > 2 ? 2 : $# ))
[ "${1:-}" = "--" ] && shift
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--level 12 --seed 3)

runner="$build/pebblix"
[ -x "$runner" ] || { echo "window_cpu: no runner at $runner (build it first)" >&2; exit 2; }

display=""
for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "$display" ] || { echo "window_cpu: no free display number" >&2; exit 2; }
Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
writable="$(mktemp -d)"
cleanup() { kill "${game:-}" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$writable"; }
trap cleanup EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done

DISPLAY="$display" PEBBLIX_WRITABLE_DIR="$writable" PEBBLIX_CONTENT_DIR="${PEBBLIX_CONTENT_DIR:-$build/content}" \
    "$runner" "${args[@]}" >/dev/null 2>&1 &
game=$!

ticks() { awk '{print $14 + $15}' "/proc/$game/stat"; }
hz=$(getconf CLK_TCK)
sleep 4  # start-up and the level's start sequence
kill -0 "$game" 2>/dev/null || { echo "window_cpu: the runner ended early" >&2; exit 1; }
before=$(ticks); t0=$(date +%s.%N)
sleep "$seconds"
after=$(ticks); t1=$(date +%s.%N)
awk -v screen="$screen" -v b="$before" -v a="$after" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "runner idle in its window on a %s screen: %.2f cores on average over %.1f s\n", screen, (a - b) / hz / (t1 - t0), t1 - t0 }'
