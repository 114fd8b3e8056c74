#!/bin/sh
# Runs ctest on the project beside this script, whose tests skip and fail
# to set up as this project's tests do, and checks that ctest fails, for
# the set-up failure, and that its output ends with each reason, a line
# each, and nothing of the test that passed.
#
# usage: check.sh GTEST_PROGRAM WORK_DIR
set -eu

[ $# -eq 2 ] || { sed -n 's/^# usage: /usage: /p' "$0" >&2; exit 2; }
rm -rf "$2"
cmake -S "$(dirname "$0")" -B "$2" -DGTEST_PROGRAM="$1" >/dev/null
output=$(ctest --test-dir "$2" 2>&1) && { echo "$output"; echo "FAILED: ctest passed a set-up failure"; exit 1; }
# Shown set in, so that none of its lines reads as this test's own verdict.
printf '%s\n' "$output" | sed 's/^/  | /'
# Up to what ctest says of its failure, after the reasons.
shown=$(printf '%s\n' "$output" | sed -n '/^Skipped here, and why:$/,$p' | sed '/^Errors while running CTest$/,$d')
wanted='Skipped here, and why:
  gtest_skip: the reason of a GoogleTest skip
  script_skip: the reason of a script
Set-up failures, the tests'"'"' own and not the program'"'"'s:
  setup_failure: the reason of a set-up failure'
[ "$shown" = "$wanted" ] || { echo "FAILED: ctest's output did not end with:"; echo "$wanted"; exit 1; }
rm -rf "$2"
