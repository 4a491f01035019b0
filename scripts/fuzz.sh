#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ and the content they read with clang,
# the fuzzer's coverage and the sanitizers into build-fuzz/ (a plain
# `cmake --build build-fuzz` builds the whole tree so), then runs every harness
# for SECONDS seconds (default 60) on its seed corpus, and prints the number of
# runs of each.
#   scripts/fuzz.sh [SECONDS]
# Exit status 1 when a harness found a fault: the input that shows it is kept
# in build-fuzz/fuzz-findings/<harness>/ and the report is in build-fuzz/fuzz-logs/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
case "$seconds" in ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;; esac
"$root/scripts/setup.sh"

dir="$root/build-fuzz"
# The tools run during the build (the content generators) are instrumented as
# well; what they keep until exit is no fault of theirs.
export ASAN_OPTIONS="detect_leaks=0"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPEBBLIX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" >/dev/null
mkdir -p "$dir/fuzz-logs"
if ! cmake --build "$dir" -j "${PEBBLIX_JOBS:-$(nproc)}" --target pebblix-fuzz >"$dir/fuzz-logs/build.log" 2>&1; then
  grep -E "error|FAILED" "$dir/fuzz-logs/build.log" | head -n 20 >&2
  echo "fuzz: the build failed, see $dir/fuzz-logs/build.log" >&2
  exit 1
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export PEBBLIX_CONTENT_DIR="$dir/content"
status=0
for harness in "$dir"/fuzz/fuzz_*; do
  name="$(basename "$harness")"; name="${name#fuzz_}"
  work="$dir/fuzz-corpus/$name" findings="$dir/fuzz-findings/$name" log="$dir/fuzz-logs/$name.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  # New inputs go to the work folder; the seeds in the repository stay as they are.
  if "$harness" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$root/fuzz/corpus/$name" >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    echo "fuzz $name: ${runs:-?} runs in ${seconds} s, nothing found"
  else
    echo "fuzz $name: FOUND A FAULT, see $log and $findings/" >&2
    grep -m 5 -E "ERROR|SUMMARY|runtime error" "$log" >&2 || true
    status=1
  fi
done
exit "$status"
