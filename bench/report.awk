# Reads the CSV of modal-bench and prints the table of goals; writes the
# cost of each key per layout into dir/<layout>-<key>.dat ("bytes ns" lines)
# for the plot, the cost of an "x" against the number of edits into
# dir/edits-<impl>.dat ("edits ns" lines), and the cost of each edit kind
# against the text size into dir/edit-size-<kind>.dat. Set dir with
# -v dir=... . Plain POSIX awk: no gawk features.

function unquote(s) {
  gsub(/^"|"$/, "", s)
  return s
}

# Nanoseconds from a time and its unit.
function nanos(t, unit) {
  if (unit == "us") return t * 1e3
  if (unit == "ms") return t * 1e6
  if (unit == "s") return t * 1e9
  return t
}

# A figure with three significant digits, or as an integer when large.
function fig(x) {
  if (x == "") return "-"
  x += 0
  if (x >= 1000 || x <= -1000) return sprintf("%.0f", x)
  return sprintf("%.3g", x)
}

BEGIN {
  FS = ","
  header = 0
  goals = 0
  met = 0
  missed = 0
  errors = 0
  rule = "-------------------------------------------------------------------------------------------------------------------------------"
}

!header && /^name,/ {
  for (i = 1; i <= NF; ++i) col[unquote($i)] = i
  header = 1
  printf "%-34s %-66s %9s %9s %9s %10s  %s\n", "goal", "a / b", "a", "b", "figure", "limit", "result"
  print rule
  next
}

!header { next }

{
  name = unquote($col["name"])
  # The key rows come as aggregates of repetitions: keep the fastest.
  if (name ~ /^key\// && name !~ /_min$/) next
  sub(/\/(iterations|min_time|repeats):.*$/, "", name)
  label = unquote($col["label"])
  failed = ("error_occurred" in col) && $col["error_occurred"] == "true"

  # The edit-size rows: edit-size/<kind>/<size>, one point per edit kind
  # and text size.
  if (name ~ /^edit-size\//) {
    if (failed) next
    n = split(name, part, "/")
    if (n == 3) {
      file = dir "/edit-size-" part[2] ".dat"
      printf "%s %.3f\n", part[3], nanos($col["real_time"], $col["time_unit"]) > file
    }
    next
  }

  if (name ~ /^key\//) {
    if (failed) next
    n = split(name, part, "/")
    if (n == 4) {
      file = dir "/" part[2] "-" part[3] ".dat"
      printf "%s %.3f\n", part[4], nanos($col["real_time"], $col["time_unit"]) > file
    }
    next
  }

  # The edit series: edits/<impl>/<i>, with "a" the edits made before and
  # "b" the ns per key; one file per impl for the plot of the edits.
  if (name ~ /^edits\//) {
    if (failed) next
    n = split(name, part, "/")
    if (n == 3) printf "%s %.3f\n", $col["a"], $col["b"] > (dir "/edits-" part[2] ".dat")
    next
  }

  if (name !~ /^(goal|info)\//) next
  if (failed) {
    printf "%-34s %-66s %9s %9s %9s %10s  %s\n", name, unquote($col["error_message"]), "-", "-", "-", "-", "ERROR"
    ++errors
    next
  }
  ratio = $col["ratio"] + 0
  limit = $col["limit"] + 0
  atMost = $col["at_most"] + 0
  pass = atMost ? ratio <= limit : ratio >= limit
  bound = (atMost ? "<= " : ">= ") fig(limit)
  if (name ~ /^info\//) {
    result = "(not a goal)"
  } else {
    result = pass ? "pass" : "MISS"
    if (pass) ++met; else ++missed
  }
  printf "%-34s %-66s %9s %9s %9s %10s  %s\n", name, label, fig($col["a"]), fig($col["b"]), fig(ratio), bound, result
}

END {
  print rule
  printf "%d goals met, %d missed, %d failed to run\n", met, missed, errors
  if (errors > 0) exit 1
}
