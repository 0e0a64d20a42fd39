#!/usr/bin/env bash
# Builds the benchmarks with the "bench" preset (release flags), runs
# modal-bench and reports:
#   build/bench/results.csv  everything modal-bench measured (CSV)
#   build/bench/plot.png     cost per key against text size (log-log)
#   build/bench/edits.png    cost of an "x" against the number of edits made
#   build/bench/edit-size.png  time of one edit against the text size (log-log)
# and prints the table of goals. Arguments go to modal-bench, for example
# --benchmark_filter=goal/ to run only the goals (the plot then has no data).
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j 8

"$out/bench/modal-bench" --benchmark_out="$out/results.csv" --benchmark_out_format=csv "$@"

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
