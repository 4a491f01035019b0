#!/bin/sh
# Writes the expected outputs of the stored replays (tests/sim/replays/*.txt)
# and app runs (tests/sim/apps/*.txt) with a built pebblix-sim. Run it only after a deliberate change of the game,
# read the differences, and commit them by hand.
#
#   tests/sim/regenerate.sh BUILD_DIR
set -eu
build=$(cd "${1:?usage: tests/sim/regenerate.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
sim="$build/tools/pebblix-sim"
export PEBBLIX_CONTENT_DIR="$build/content"
unset PEBBLIX_WRITABLE_DIR
mkdir -p "$here/expected"
for pair in replay:replays app:apps; do
    command=${pair%%:*}
    for script in "$here/${pair#*:}"/*.txt; do
        name=$(basename "$script" .txt)
        args=$(sed -n '1s/^# args: \{0,1\}//p' "$script")
        [ -n "$args" ] || [ "$command" = app ] || { echo "$script: the first line must be \"# args: LEVEL [options]\"" >&2; exit 2; }
        # shellcheck disable=SC2086
        "$sim" $command $args --script "$script" > "$here/expected/$name.jsonl"
        echo "$name: $(wc -l < "$here/expected/$name.jsonl") states"
    done
done
