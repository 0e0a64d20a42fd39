#!/usr/bin/env bash
# run.sh BUILD-DIR WORK-DIR
#
# Installs BUILD-DIR into WORK-DIR/prefix, checks what was installed, then
# configures and builds the project in project/ against that prefix with the
# build's own compiler, flags and build type (so a sanitizer build links),
# and compares the two programs' standard output and exit status with the
# expected ones. WORK-DIR is emptied first.
set -euo pipefail

build=$(cd "$1" && pwd)
work=$2
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)

fail() { echo "consumer-package: $*" >&2; exit 1; }

# The value of a CMakeCache.txt entry of the outer build, empty when unset.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" | head -n 1; }

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

# The installed tree: headers of the library folders only, the package files,
# no trace of the warning flags or of the source tree in the exported targets.
package=$(find "$prefix" -path '*/cmake/ModalEditor' -type d)
[ -n "$package" ] || fail "no lib/cmake/ModalEditor under $prefix"
for f in ModalEditorConfig.cmake ModalEditorConfigVersion.cmake ModalEditorTargets.cmake; do
  [ -f "$package/$f" ] || fail "missing $package/$f"
done
folders=$(cd "$prefix/include/modal" && ls | tr '\n' ' ')
[ "$folders" = "base buffer editing files framework motions normal runner session terminal " ] ||
  fail "unexpected header folders under include/modal: $folders"
strays=$(find "$prefix/include" -type f ! -name '*.hpp')
[ -z "$strays" ] || fail "non-header files installed: $strays"
# detail/ headers stay in the source tree, so no installed header may need one.
if grep -rn '#include "modal/[a-z]*/detail/' "$prefix/include"; then
  fail "installed headers include internal detail/ headers (lines above)"
fi
if grep -n -e '-W[a-z]' "$package"/ModalEditorTargets*.cmake; then
  fail "the exported targets carry warning flags (lines above)"
fi
if grep -n -F -e "$source_root" -e "$build" "$package"/ModalEditorTargets*.cmake; then
  fail "the exported targets point into the source or build tree (lines above)"
fi

# The installed program behaves as the one in the build tree.
[ -x "$prefix/bin/cursor-tests" ] || fail "cursor-tests is not installed"
set +e
"$build/runner/cursor-tests" >"$work/cursor-tests.build.out" 2>&1
built_status=$?
"$prefix/bin/cursor-tests" >"$work/cursor-tests.installed.out" 2>&1
installed_status=$?
set -e
[ "$built_status" -eq "$installed_status" ] ||
  fail "installed cursor-tests exits $installed_status, the built one $built_status"
diff -u "$work/cursor-tests.build.out" "$work/cursor-tests.installed.out" >&2 ||
  fail "installed cursor-tests prints something else than the built one"

cmake -S "$here/project" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE="$(cached CMAKE_BUILD_TYPE)" \
  -DCMAKE_CXX_COMPILER="$(cached CMAKE_CXX_COMPILER)" \
  -DCMAKE_CXX_FLAGS="$(cached CMAKE_CXX_FLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(cached CMAKE_EXE_LINKER_FLAGS)" >"$work/configure.log" ||
  { cat "$work/configure.log" >&2; fail "configuring the consumer failed"; }
found=$(sed -n 's/^ModalEditor_DIR:[A-Z]*=//p' "$work/consumer/CMakeCache.txt")
[ "$found" = "$package" ] || fail "the consumer found ModalEditor in '$found', not in $package"
cmake --build "$work/consumer" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "building the consumer failed"; }

# check PROGRAM STATUS: PROGRAM's standard output equals PROGRAM.expected,
# it writes nothing to standard error and exits with STATUS.
check() {
  local program=$1 expected_status=$2 status
  set +e
  "$work/consumer/$program" >"$work/$program.out" 2>"$work/$program.err"
  status=$?
  set -e
  cat "$work/$program.err" >&2
  diff -u "$here/$program.expected" "$work/$program.out" >&2 ||
    fail "$program: standard output differs from $program.expected"
  [ ! -s "$work/$program.err" ] || fail "$program wrote to standard error"
  [ "$status" -eq "$expected_status" ] || fail "$program exited $status, expected $expected_status"
  echo "$program: output and exit status $status as expected"
}

check keys-demo 0
check suite-demo 1
