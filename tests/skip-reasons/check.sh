#!/bin/sh
# Runs ctest on the project beside this script, whose tests skip as this
# project's tests skip, and checks that ctest's output ends with each
# reason, a line each, and nothing of the test that passed.
#
# usage: check.sh GTEST_PROGRAM WORK_DIR
set -eu

[ $# -eq 2 ] || { sed -n 's/^# usage: /usage: /p' "$0" >&2; exit 2; }
rm -rf "$2"
cmake -S "$(dirname "$0")" -B "$2" -DGTEST_PROGRAM="$1" >/dev/null
output=$(ctest --test-dir "$2" 2>&1) || { echo "$output"; echo "FAILED: ctest failed"; exit 1; }
echo "$output"
shown=$(printf '%s\n' "$output" | sed -n '/^Skipped here, and why:$/,$p')
wanted='Skipped here, and why:
  gtest_skip: the reason of a GoogleTest skip
  script_skip: the reason of a script'
[ "$shown" = "$wanted" ] || { echo "FAILED: ctest's output did not end with:"; echo "$wanted"; exit 1; }
rm -rf "$2"
