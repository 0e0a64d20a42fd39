#!/usr/bin/env bash
# sanitizer_neutral_headers.sh COMPILER INCLUDE-ROOT
#
# Preprocesses one file that includes every header under INCLUDE-ROOT/modal
# as plain code and as code built with each sanitizer, and fails when the
# code that comes from these headers differs: a header whose inline code
# depends on a sanitizer would give a program that links sanitizer and plain
# builds of it two different definitions of one function. (The standard
# library's own headers are left out: they are not ours to change.)
set -euo pipefail

compiler=$1
root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$root" && find -L modal -name '*.hpp' | LC_ALL=C sort) |
  sed 's/.*/#include "&"/' >"$work/all.cpp"
[ -s "$work/all.cpp" ] || { echo "no headers under $root/modal" >&2; exit 1; }

# The lines that come from our headers, each after the name of its file.
preprocess() {
  "$compiler" -std=c++20 -E -I"$root" "$@" "$work/all.cpp" |
    awk -v root="$root/modal/" '
      /^# [0-9]+ "/ { file = $3; gsub(/"/, "", file); next }
      index(file, root) == 1 && NF > 0 { print substr(file, length(root) + 1) ": " $0 }'
}
preprocess >"$work/plain.i"
[ -s "$work/plain.i" ] || { echo "no code read from the headers" >&2; exit 1; }
status=0
for flags in -fsanitize=address -fsanitize=thread -fsanitize=undefined; do
  preprocess "$flags" >"$work/sanitized.i"
  if ! diff "$work/plain.i" "$work/sanitized.i" >"$work/diff"; then
    echo "the headers differ under $flags:" >&2
    head -n 40 "$work/diff" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "$(wc -l <"$work/all.cpp") headers, the same under every sanitizer"
exit $status
