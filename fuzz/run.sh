#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzz target for SECONDS (default 60),
# one after the other, on a copy of its seed corpus in the build folder, so
# the tree is never written. libFuzzer's output goes to
# build/fuzz/fuzz-<target>.log, not to the terminal. Fails when a target
# finds a crash; the input that crashed is left in build/fuzz/artifacts/.
#
#   fuzz/run.sh [SECONDS]        (make fuzz runs it with FUZZ_SECONDS, 600)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
case "$seconds" in
  '' | *[!0-9]*)
    echo "fuzz/run.sh: SECONDS must be a whole number of seconds, not '$seconds'" >&2
    exit 2
    ;;
esac
build=build/fuzz

cmake --preset fuzz >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 8 ]; then jobs=8; fi
cmake --build --preset fuzz -j "$jobs"

targets=(keys framework history session)
mkdir -p "$build/artifacts"
echo "fuzz: ${#targets[@]} targets, ${seconds}s each, about $(((${#targets[@]} * seconds + 59) / 60)) min" \
  "in all; logs in $build/fuzz-<target>.log, crashing inputs in $build/artifacts/"
status=0
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  rm -rf "$work"
  mkdir -p "$work"
  cp fuzz/corpus/"$target"/* "$work"/
  echo "fuzz-$target: ${seconds}s on $(ls "$work" | wc -l) seed inputs, from $(date +%H:%M:%S)" \
    "(follow it with: tail -f $build/fuzz-$target.log)"
  if ! "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$work" \
      >"$build/fuzz-$target.log" 2>&1; then
    echo "fuzz-$target FAILED; the last lines of $build/fuzz-$target.log:"
    tail -n 60 "$build/fuzz-$target.log"
    status=1
  else
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$build/fuzz-$target.log" || true
  fi
done
exit "$status"
