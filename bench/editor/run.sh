#!/usr/bin/env bash
# The goals of modal-edit, timed on a pseudo-terminal of 80 x 24 cells:
#   - open a 512 MiB file and press G until its last line is on the screen,
#     against `wc -l` on the same file (goal: at most 2 times);
#   - one key on that file, from typing it to the redrawn screen, against
#     the same key on a 4 KiB file (goal: at most 1.5 times);
#   - one key on a line of 32 MiB (at its far end, and with the cursor
#     moving on and off it at its start), against the same key on the
#     4 KiB file: a key costs what the screen shows, not the line.
# Builds the bench preset when it is not built; the texts are written once
# into build/bench/editor-texts (512 MiB of disk).
#
#   bench/editor/run.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."

rounds="${1:-7}"
out=build/bench
if [ ! -x "$out/bench/editor/pty-drive" ]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j 8 --target pty-drive modal-edit
fi
program=$out/terminal/modal-edit
[ -x "$program" ] || { echo "modal-edit is not built"; exit 1; }

texts=$out/editor-texts
mkdir -p "$texts"
marker="the last line of the benchmark text"
# Lines of prose-like words, 40 to 100 bytes, then the marker.
make_text() {
  local bytes=$1 file=$2
  awk -v bytes="$bytes" -v marker="$marker" 'BEGIN {
    srand(15); split("the of and a to in is was that for on are with as his they be at one have this from", w, " ");
    total = 0;
    while (total < bytes - 80) {
      line = ""; len = 40 + int(rand() * 60);
      while (length(line) < len) line = line w[1 + int(rand() * 21)] " ";
      print line; total += length(line) + 1;
    }
    print marker;
  }' >"$file"
}
big=$texts/big.txt
small=$texts/small.txt
if [ ! -f "$big" ] || [ "$(stat -c %s "$big")" -lt $((512 * 1024 * 1024 - 200)) ]; then
  echo "writing $big"
  make_text $((512 * 1024 * 1024)) "$big"
fi
[ -f "$small" ] || make_text 4096 "$small"
# Two texts with a line of 32 MiB of words: as the last line, which starts
# with the marker ("G" goes to its far end), and as the line before the
# marker's (on the screen, from its start, while the keys move on and off it).
long=$texts/long-line.txt
long_first=$texts/long-line-first.txt
long_line() {
  awk -v bytes=$((32 * 1024 * 1024)) -v start="$1" 'BEGIN {
    printf "%s", start; total = length(start);
    split("the of and a to in is was that for on are with as his they be at one have this from", w, " ");
    srand(15);
    while (total < bytes) { word = w[1 + int(rand() * 21)]; printf " %s", word; total += length(word) + 1; }
    print "";
  }'
}
[ -f "$long" ] || { printf 'a file whose last line is long\n\n'; long_line "$marker"; } >"$long"
[ -f "$long_first" ] || { long_line "words"; echo "$marker"; } >"$long_first"
echo "modal-edit on $(stat -c %s "$big") and $(stat -c %s "$small") bytes, $rounds rounds"

"$out/bench/editor/pty-drive" open "$rounds" "$program" "$big" "$marker"
"$out/bench/editor/pty-drive" keys $((rounds * 3)) "$program" "$big" "$small" "$marker" kjxu
# The long-line rows are for information: the goal is of the large file.
"$out/bench/editor/pty-drive" keys $((rounds * 3)) "$program" "$long" "$small" "$marker" hlxu info
"$out/bench/editor/pty-drive" keys $((rounds * 3)) "$program" "$long_first" "$small" "$marker" kjxu info
