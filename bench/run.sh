#!/usr/bin/env bash
# Builds the benchmarks with the "bench" preset (release flags), runs
# modal-bench and reports:
#   build/bench/results.csv  everything modal-bench measured (CSV)
#   build/bench/plot.png     cost per key against text size (log-log)
#   build/bench/edits.png    cost of an "x" against the number of edits made
#   build/bench/edit-size.png  time of one edit against the text size (log-log)
# and prints the table of goals. Without arguments each group of rows runs
# in a process of its own (see below); arguments go to one run of
# modal-bench, for example --benchmark_filter=goal/ to run only the goals
# (the plot then has no data).
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j 8

bench="$out/bench/modal-bench"
if [ "$#" -gt 0 ]; then
  "$bench" --benchmark_out="$out/results.csv" --benchmark_out_format=csv "$@"
else
  # Each group of rows runs in a process of its own: what the rows before
  # left in the general allocator (a heap of gigabytes, freed in scattered
  # order) moves the reference sides that allocate through it, the rope's
  # above all, by up to a factor of two. A group is the second part of a
  # goal or info row's name (goal/scan/..., info/scan/... make "scan"), or
  # the first part of any other row's; the plot rows of the edits
  # (edits/project/..., edits/rope/...) share their series with "growth".
  rows=$("$bench" --benchmark_list_tests)
  groups=$(printf '%s\n' "$rows" | awk -F/ '
    { g = ($1 == "goal" || $1 == "info") ? $2 : ($1 == "edits" ? "growth" : $1) }
    !(g in seen) { seen[g] = 1; print g }')
  parts="$out/results-parts"
  rm -rf "$parts"
  mkdir -p "$parts"
  n=0
  for g in $groups; do
    case "$g" in
      growth) filter='^(goal|info)/growth/|^edits/' ;;
      edits) filter='^(goal|info)/edits/' ;;
      *) filter="^(goal|info)/$g/|^$g/" ;;
    esac
    n=$((n + 1))
    echo "== rows of $g"
    "$bench" --benchmark_filter="$filter" \
      --benchmark_out="$parts/$(printf %02d "$n")-$g.csv" --benchmark_out_format=csv
  done
  # One CSV: the first part whole (its header), the rows of the others.
  first=1
  for f in "$parts"/*.csv; do
    if [ "$first" = 1 ]; then cat "$f"; first=0; else grep '^"' "$f" || true; fi
  done > "$out/results.csv"
  # Every listed row ran once (repeated rows report aggregates: _mean ...).
  listed=$(printf '%s\n' "$rows" | wc -l)
  ran=$(grep '^"' "$out/results.csv" | cut -d, -f1 | sed -E 's/"//g; s/_(mean|median|stddev|cv|min)$//' |
    sort -u | wc -l)
  if [ "$ran" != "$listed" ]; then
    echo "warning: $ran rows ran of the $listed that modal-bench lists"
  fi
fi

echo
rm -rf "$out/plot-data"
mkdir -p "$out/plot-data"
status=0
awk -v dir="$out/plot-data" -f bench/report.awk "$out/results.csv" || status=$?
echo "results: $out/results.csv"

# The plot needs gnuplot; install it when it is missing and apt can.
if ! command -v gnuplot >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "installing gnuplot-nox for the plot"
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq gnuplot-nox; } >/dev/null 2>&1 ||
      echo "could not install gnuplot-nox"
  fi
fi
if ! command -v gnuplot >/dev/null 2>&1; then
  echo "no gnuplot: skipping the plot"
elif ! ls "$out"/plot-data | grep -v '^edit' | grep -q '\.dat$'; then
  echo "no key rows in this run: skipping the plot"
else
  term=png
  if gnuplot -e "set terminal" 2>&1 | grep -q pngcairo; then term=pngcairo; fi
  gnuplot -e "dir='$out/plot-data'; out='$out/plot.png'; term='$term'" bench/plot.gp
  echo "plot: $out/plot.png"
fi
if command -v gnuplot >/dev/null 2>&1 && ls "$out"/plot-data/edits-*.dat >/dev/null 2>&1; then
  term=png
  if gnuplot -e "set terminal" 2>&1 | grep -q pngcairo; then term=pngcairo; fi
  gnuplot -e "dir='$out/plot-data'; out='$out/edits.png'; term='$term'" bench/edits_plot.gp
  echo "plot: $out/edits.png"
fi
if command -v gnuplot >/dev/null 2>&1 && ls "$out"/plot-data/edit-size-*.dat >/dev/null 2>&1; then
  term=png
  if gnuplot -e "set terminal" 2>&1 | grep -q pngcairo; then term=pngcairo; fi
  gnuplot -e "dir='$out/plot-data'; out='$out/edit-size.png'; term='$term'" bench/edit_plot.gp
  echo "plot: $out/edit-size.png"
fi

# The editor's goals, timed on a pseudo-terminal.
echo
bash bench/editor/run.sh || status=1
exit "$status"
