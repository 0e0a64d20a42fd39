#!/usr/bin/env bash
# tmux_test.sh MODAL-EDIT WORK-DIR [CASE...]
#
# Drives the real modal-edit in a detached tmux session of a fixed size:
# sends keys, captures the pane and compares the screen and the saved bytes.
# Each case runs on a tmux server of its own. Without arguments every case
# runs. Exits 77 (skipped) when tmux is missing; cases that need a user
# without privileges print why they are skipped when there is none.
set -euo pipefail

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2
shift 2

if ! command -v tmux >/dev/null 2>&1; then
  echo "skipped: tmux is not installed"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
# A user without privileges must reach the program and the files.
chmod 755 "$work"

socket=
starts=0
current=

fail() {
  echo "FAIL [$current]: $*" >&2
  if [ -n "$socket" ]; then
    echo "--- screen:" >&2
    tmux -L "$socket" capture-pane -p -t main >&2 2>/dev/null || true
    echo "---" >&2
  fi
  exit 1
}

# Runs COMMAND (a shell command line) in a new tmux server, on a pane of
# WIDTH x HEIGHT, in the case's folder. The pane's shell records the
# terminal's settings after the command in $dir/stty, then the command's
# exit status in $dir/status (last, so that a status seen means both).
start() {
  local width=$1 height=$2 command=$3
  # A server per start: a server that kill-server told to go may still be
  # running for a moment, and a new session on its socket would die with it.
  starts=$((starts + 1))
  socket="modal-edit-test-$$-$current-$starts"
  tmux -L "$socket" -f /dev/null new-session -d -s main -x "$width" -y "$height" \
    -e LANG=C.UTF-8 -e TERM=screen \
    "cd '$dir' && { $command; status_=\$?; stty -a > stty; echo \$status_ > status; sleep 30; }"
  tmux -L "$socket" set-option -g window-size manual >/dev/null
}

stop() {
  if [ -n "$socket" ]; then tmux -L "$socket" kill-server 2>/dev/null || true; fi
  socket=
}

screen() { tmux -L "$socket" capture-pane -p -t main; }

# Waits (up to 10 s) until the screen holds TEXT.
wait_for() {
  local text=$1 i
  for i in $(seq 1 200); do
    if screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  fail "the screen never showed: $text"
}

# Waits until the program has ended and its status is recorded.
wait_exit() {
  local i
  for i in $(seq 1 200); do
    if [ -s "$dir/status" ]; then return 0; fi
    sleep 0.05
  done
  fail "the program did not end"
}

# The process id of the program the pane runs (a child of the pane's shell).
program_pid() {
  local i pid
  for i in $(seq 1 100); do
    pid=$(pgrep -P "$(tmux -L "$socket" list-panes -t main -F '#{pane_pid}')" -x modal-edit || true)
    if [ -n "$pid" ]; then
      echo "$pid"
      return 0
    fi
    sleep 0.05
  done
  fail "no modal-edit process"
}

# Sends the keys given as literal text.
type_text() { tmux -L "$socket" send-keys -t main -l -- "$1"; }
# Sends named keys (Escape, Enter, C-r, Up, ...).
press() { tmux -L "$socket" send-keys -t main "$@"; }

# Compares the whole screen with the lines given on standard input.
expect_screen() {
  local expected actual
  expected=$(cat)
  actual=$(screen)
  if [ "$expected" != "$actual" ]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "the screen differs (- expected, + shown)"
  fi
}

# Compares FILE's bytes with the printf format given.
expect_bytes() {
  local file=$1 format=$2
  if ! cmp -s "$file" <(printf "$format"); then
    echo "expected: $(printf "$format" | od -c | head -5)" >&2
    echo "found:    $(od -c "$file" | head -5)" >&2
    fail "$file holds other bytes"
  fi
}

expect_status() {
  local want=$1
  [ "$(cat "$dir/status")" = "$want" ] || fail "exit status $(cat "$dir/status"), expected $want"
}

# The terminal is back in its ordinary mode: canonical input and echo on.
expect_restored() {
  grep -qw -- 'icanon' "$dir/stty" && ! grep -qw -- '-icanon' "$dir/stty" &&
    grep -qw -- 'echo' "$dir/stty" && ! grep -qw -- '-echo' "$dir/stty" ||
    fail "the terminal was not restored: $(cat "$dir/stty")"
}

# The command prefix that runs a program as a user without privileges, so
# that permission bits apply; empty when this shell has none already.
unprivileged=
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null 2>&1 && id nobody >/dev/null 2>&1; then
    unprivileged="setpriv --reuid=$(id -u nobody) --regid=$(id -g nobody) --clear-groups"
  else
    unprivileged=none
  fi
fi

# Moves the case into a new folder under /tmp with a copy of the program,
# so that a user without privileges reaches both wherever the build lies
# (a clone under /root, say); the folder goes when the case ends.
public_dir() {
  dir=$(mktemp -d /tmp/modal-edit-test.XXXXXX)
  trap 'stop; chmod -R u+rwx "$dir"; rm -rf "$dir"' EXIT
  chmod 755 "$dir"
  cp "$program" "$dir/modal-edit"
  program=$dir/modal-edit
  cd "$dir"
}

# --- the cases -------------------------------------------------------------

case_open_move_insert_undo_redo_save() {
  printf 'alpha beta\ngamma\n' >text.txt
  start 44 6 "'$program' text.txt"
  wait_for "NORMAL  1:1"
  expect_screen <<'SCREEN'
alpha beta
gamma
~
~
~
text.txt  NORMAL  1:1
SCREEN
  type_text "wj"
  wait_for "NORMAL  2:5"
  type_text "iNEW "
  wait_for "INSERT  2:9"
  press Escape
  wait_for "NORMAL  2:8"
  expect_screen <<'SCREEN'
alpha beta
gammNEW a
~
~
~
text.txt [+]  NORMAL  2:8
SCREEN
  type_text "u"
  wait_for "gamma"
  # Back at the file's text: no longer modified.
  wait_for "text.txt  NORMAL  2:5"
  press C-r
  wait_for "gammNEW a"
  wait_for "text.txt [+]  NORMAL"
  type_text ":w"
  wait_for ":w"
  press Enter
  wait_for '"text.txt" written'
  expect_bytes text.txt 'alpha beta\ngammNEW a\n'
  wait_for "text.txt  NORMAL"
  type_text ":q"
  press Enter
  wait_exit
  expect_status 0
  expect_restored
}

case_counts() {
  printf 'one two three four\nsecond line here\nthird\nfourth line\n' >text.txt
  start 40 8 "'$program' text.txt"
  wait_for "NORMAL  1:1"
  type_text "3w"
  wait_for "NORMAL  1:15"
  type_text "12"
  wait_for "1:15  12"
  # l goes on over the line break, as the core's l does.
  type_text "l"
  wait_for "NORMAL  2:9"
  type_text "2j"
  wait_for "NORMAL  4:5"
  type_text "0"
  wait_for "NORMAL  4:1"
  type_text "3x"
  wait_for "rth line"
  type_text ":wq"
  press Enter
  wait_exit
  expect_status 0
  expect_bytes text.txt 'one two three four\nsecond line here\nthird\nrth line\n'
}

case_quit_on_modified_text() {
  printf 'keep me\n' >text.txt
  start 60 5 "'$program' text.txt"
  wait_for "NORMAL  1:1"
  type_text "x:q"
  press Enter
  wait_for "The text is modified"
  [ ! -s status ] || fail ":q left a modified text"
  type_text ":q!"
  press Enter
  wait_exit
  expect_status 0
  expect_bytes text.txt 'keep me\n'
}

case_resize() {
  {
    printf 'short\n'
    printf '%s\n' "0123456789abcdefghijklmnopqrstuvwxyz"
    for i in $(seq 3 20); do printf 'line %d\n' "$i"; done
  } >text.txt
  start 30 8 "'$program' text.txt"
  wait_for "NORMAL  1:1"
  expect_screen <<'SCREEN'
short
0123456789abcdefghijklmnopqrst
line 3
line 4
line 5
line 6
line 7
text.txt  NORMAL  1:1
SCREEN
  tmux -L "$socket" resize-window -t main -x 12 -y 4
  wait_for "text.txt  NO"
  expect_screen <<'SCREEN'
short
0123456789ab
line 3
text.txt  NO
SCREEN
  # The cursor's line scrolls sideways to the cursor; the others follow.
  type_text "j\$"
  wait_for "opqrstuvwxyz"
  tmux -L "$socket" resize-window -t main -x 40 -y 6
  wait_for "NORMAL  2:36"
  type_text ":q"
  press Enter
  wait_exit
  expect_status 0
}

# A terminal that reports more rows or columns than the terminal library
# holds (its sizes are 16-bit) is used at the largest size it does hold.
case_resize_beyond_what_the_library_holds() {
  local tty
  printf 'text\n' >text.txt
  start 30 5 "'$program' text.txt"
  wait_for "NORMAL  1:1"
  tty=$(tmux -L "$socket" display -p -t main '#{pane_tty}')
  stty -F "$tty" rows 40000 cols 30
  sleep 0.3
  type_text "x"
  wait_for "ext"
  # The pane stays 30 columns wide, which the program no longer knows: the
  # screen is not compared from here on, only the keys' effect.
  stty -F "$tty" rows 5 cols 40000
  sleep 0.3
  type_text "x:wq"
  press Enter
  wait_exit
  expect_status 0
  expect_bytes text.txt 'xt\n'
}

case_missing_file_is_created_on_write() {
  start 40 5 "'$program' new.txt"
  wait_for "new file"
  type_text "ihello"
  press Enter
  type_text "world"
  press Escape
  wait_for "NORMAL  2:5"
  [ ! -e new.txt ] || fail "the file exists before :w"
  type_text ":wq"
  press Enter
  wait_exit
  expect_status 0
  expect_bytes new.txt 'hello\nworld'
}

case_save_over_a_file_changed_on_disk() {
  printf 'abc\n' > notes.txt
  printf 'keep\n' > other.txt
  start 130 5 "'$program' notes.txt"
  wait_for "NORMAL  1:1"
  # Another program writes the file after it was read.
  printf 'theirs\n' > notes.txt
  type_text "x:w"
  press Enter
  wait_for "changed on disk since it was read"
  expect_bytes notes.txt 'theirs\n'
  # Nor over another file that exists, unless asked to.
  type_text ":w other.txt"
  press Enter
  wait_for "the file exists"
  expect_bytes other.txt 'keep\n'
  type_text ":w!"
  press Enter
  wait_for '"notes.txt" written'
  expect_bytes notes.txt 'bc\n'
  # Its own write is what the file now is: a plain :w goes through again.
  type_text "x:w"
  press Enter
  wait_for '"notes.txt" written'
  expect_bytes notes.txt 'c\n'
  type_text ":w! other.txt"
  press Enter
  wait_for '"other.txt" written'
  expect_bytes other.txt 'c\n'
  type_text ":q"
  press Enter
  wait_exit
  expect_status 0
}

case_link_to_a_missing_file() {
  ln -s missing.txt link.txt
  start 80 5 "'$program' link.txt"
  wait_for "a link to a missing file: :w does not create it"
  type_text "ihi"
  press Escape
  type_text ":w"
  press Enter
  wait_for "not written"
  [ ! -e missing.txt ] || fail "the save created the file the link names"
  [ -L link.txt ] || fail "the link is gone"
  type_text ":q!"
  press Enter
  wait_exit
  expect_status 0
}

case_save_under_another_spelling_of_its_name() {
  printf 'abc\n' > notes.txt
  start 60 5 "'$program' notes.txt"
  wait_for "NORMAL  1:1"
  type_text "x:w ./notes.txt"
  press Enter
  wait_for "written"
  expect_bytes notes.txt 'bc\n'
  # The text is its file's again: :q quits without being told it is modified.
  type_text ":q"
  press Enter
  wait_exit
  expect_status 0
}

case_drawing() {
  printf 'a\tb\x01c\xc3\xa9d\xffe\n\t\tx\n' >text.txt
  start 20 4 "'$program' text.txt"
  wait_for "NORMAL  1:"
  expect_screen <<'SCREEN'
a       b^Acéd<FF>e
                x
~
text.txt  NORMAL  1:
SCREEN
  type_text ":q"
  press Enter
  wait_exit
}

# A character of no width at the start of a line stays on its own row: the
# terminal would put it on the cell before, the last one of the row above.
case_no_width_at_a_row_start() {
  printf 'abcdefghijkl\n\xcc\x81x\n' >text.txt
  start 12 4 "'$program' text.txt"
  wait_for "text.txt  NO"
  expect_screen <<'SCREEN'
abcdefghijkl
x
~
text.txt  NO
SCREEN
  type_text ":q"
  press Enter
  wait_exit
}

case_signals_restore_the_terminal() {
  local signal expected pid
  for signal in TERM HUP INT; do
    rm -f status stty
    printf 'text\n' >text.txt
    start 30 5 "'$program' text.txt"
    wait_for "NORMAL  1:1"
    type_text "x"
    wait_for "ext"
    pid=$(program_pid)
    kill -s "$signal" "$pid"
    wait_exit
    expected=$((128 + $(kill -l "$signal")))
    expect_status "$expected"
    expect_restored
    expect_bytes text.txt 'text\n'
    stop
  done
}

# A terminal that goes away without a SIGHUP for the program (the shell in
# the pane ignores it, and so outlives the terminal) ends the program as a
# hangup would, told by its input, instead of leaving it to spin.
case_terminal_gone_without_a_hangup_signal() {
  local pid i
  printf 'text\n' >text.txt
  start 30 5 "trap '' HUP; '$program' text.txt"
  wait_for "NORMAL  1:1"
  pid=$(program_pid)
  stop
  for i in $(seq 1 100); do
    [ -s status ] && break
    sleep 0.05
  done
  if [ ! -s status ]; then
    kill -KILL "$pid" 2>/dev/null || true
    fail "the program did not end when its terminal went away"
  fi
  expect_status $((128 + $(kill -l HUP)))
  expect_bytes text.txt 'text\n'
}

# An error that no key handles escapes the main loop: the program runs out
# of memory (its address space limited, while it runs, to what it has
# mapped), as each new undo step of "o" and Esc needs more. The terminal is
# restored, the error named, and the file left as it was.
case_out_of_memory_restores_the_terminal() {
  if ! command -v prlimit >/dev/null 2>&1; then
    echo "skipped [$current]: no prlimit to limit the program's memory"
    return 0
  fi
  if grep -qaE '__asan_report_|__tsan_func_entry' "$program"; then
    echo "skipped [$current]: a sanitizer's allocator reports running out of memory" \
      "itself instead of raising std::bad_alloc"
    return 0
  fi
  local pid i mapped
  printf 'text\n' >text.txt
  start 40 6 "'$program' text.txt 2>err"
  wait_for "NORMAL  1:1"
  pid=$(program_pid)
  mapped=$(awk '/^VmSize:/ { print $2 * 1024 }' "/proc/$pid/status")
  prlimit --pid "$pid" --as="$mapped:" || fail "prlimit failed"
  for i in $(seq 1 200); do
    [ -s "$dir/status" ] && break
    type_text "$(printf 'o\033%.0s' $(seq 1 200))"
  done
  wait_exit
  expect_status 1
  expect_restored
  grep -qx 'modal-edit: std::bad_alloc' err || fail "unexpected message: $(cat err)"
  expect_bytes text.txt 'text\n'
}

case_unreadable_file() {
  if [ "$unprivileged" = none ]; then
    echo "skipped [$current]: running as root without setpriv or a user nobody, so" \
      "permission bits do not stop reads"
    return 0
  fi
  public_dir
  printf 'secret\n' >locked.txt
  chmod 000 locked.txt
  local status=0
  $unprivileged "$program" locked.txt </dev/null >out 2>err || status=$?
  [ "$status" = 1 ] || fail "exit status $status, expected 1"
  grep -q 'modal-edit: cannot open "locked.txt": Io: input "locked.txt" failed' err ||
    fail "unexpected message on standard error: $(cat err)"
  grep -q 'acces' err || fail "the message does not name the cause: $(cat err)"
  [ ! -s out ] || fail "something was written to standard output"
}

case_not_a_terminal() {
  printf 'text\n' >text.txt
  local status=0
  timeout 10 "$program" text.txt </dev/null >out 2>err || status=$?
  [ "$status" = 1 ] || fail "exit status $status, expected 1"
  grep -q 'modal-edit: Fail: standard input and output must be a terminal' err ||
    fail "unexpected message on standard error: $(cat err)"
}

# A terminal that cannot move its cursor cannot show a screen: the program
# says so and ends, with the terminal as it was.
case_terminal_without_cursor_movement() {
  printf 'text\n' >text.txt
  start 60 5 "TERM=dumb '$program' text.txt 2>err"
  wait_exit
  expect_status 1
  expect_restored
  grep -q 'modal-edit: Fail: the terminal cannot move its cursor (TERM?)' err ||
    fail "unexpected message on standard error: $(cat err)"
}

case_save_into_read_only_folder() {
  if [ "$unprivileged" = none ]; then
    echo "skipped [$current]: running as root without setpriv or a user nobody, so" \
      "permission bits do not stop writes"
    return 0
  fi
  public_dir
  chmod 777 "$dir"
  mkdir ro
  printf 'old text\n' >ro/text.txt
  chmod 666 ro/text.txt  # only the folder stops the write
  chmod 555 ro
  start 70 5 "$unprivileged '$program' ro/text.txt"
  wait_for "NORMAL  1:1"
  type_text "inew "
  press Escape
  type_text ":w"
  press Enter
  wait_for "not written"
  wait_for "new old text"
  wait_for "ro/text.txt [+]"
  expect_bytes ro/text.txt 'old text\n'
  [ "$(ls -A ro)" = "text.txt" ] || fail "the failed save left files behind: $(ls -A ro)"
  # The buffer survived: written elsewhere, it holds the edit.
  type_text ":w saved.txt"
  press Enter
  wait_for '"saved.txt" written'
  expect_bytes saved.txt 'new old text\n'
  type_text ":q"
  press Enter
  wait_for "The text is modified"
  type_text ":q!"
  press Enter
  wait_exit
  expect_status 0
}

# A write over the file-size limit fails like a full disk: the editor stays,
# shows the error, and the old file keeps its bytes with nothing beside it.
case_save_over_the_file_size_limit() {
  local i
  for i in $(seq 1 2000); do printf 'line %d\n' "$i"; done >text.txt
  cp text.txt old.txt
  start 120 5 "ulimit -f 8; '$program' text.txt"
  wait_for "NORMAL  1:1"
  type_text "x:w"
  press Enter
  wait_for "not written"
  wait_for "File too large [fbig]"
  [ ! -s status ] || fail "the program ended on a failed write"
  cmp -s text.txt old.txt || fail "the old file changed"
  [ "$(ls -A)" = "$(printf 'old.txt\ntext.txt')" ] || fail "files left behind: $(ls -A)"
  wait_for "text.txt [+]"
  type_text ":q!"
  press Enter
  wait_exit
  expect_status 0
  expect_restored
}

all_cases=$(declare -F | sed -n 's/^declare -f case_//p')
selected=("$@")
[ ${#selected[@]} -gt 0 ] || mapfile -t selected <<<"$all_cases"

# Each case runs in a subshell of its own, in its own folder, and ends its
# tmux server however it ends; fail leaves the subshell.
failed=()
for name in "${selected[@]}"; do
  current=$name
  dir=$work/$name
  mkdir -p "$dir"
  chmod 777 "$dir"
  if (cd "$dir" && trap stop EXIT && "case_$name"); then
    echo "ok [$name]"
  else
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
echo "all ${#selected[@]} cases passed"
