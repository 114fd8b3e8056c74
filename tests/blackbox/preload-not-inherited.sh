#!/usr/bin/env bash
# A preload in the test runner's environment (LD_PRELOAD, LD_AUDIT) is not
# handed to the program under test: with a library that announces itself
# on standard error in each, cases that check standard error must pass.
# First the library must reach the program when started directly, or the
# check would see nothing.
#
# usage: preload-not-inherited.sh LIBRARY PROGRAM RUN-CASE-COMMAND...
#   RUN-CASE-COMMAND  run-case.sh and its options, before the case's name
set -u
library=$1 program=$2
shift 2
# The loader splits both lists at blanks, which a build directory's path
# may hold: the library is named alone, and found in its directory.
search=(LD_LIBRARY_PATH="$(dirname "$library")")
library=$(basename "$library")
status=0
for variable in LD_PRELOAD LD_AUDIT; do
  err=$(env "${search[@]}" "$variable=$library" "$program" 2>&1 >/dev/null)
  if [[ $err != *"noisy_preload: loaded"* ]]; then
    echo "FAILED: $variable=$library does not reach $program started directly" \
      "(standard error: $err), so nothing would be checked"
    exit 1
  fi
  for case in NoArguments OutputDeviceFull; do
    env "${search[@]}" "$variable=$library" "$@" "$case" "$program" ||
      { echo "FAILED: $case with $variable in the runner's environment"; status=1; }
  done
done
exit $status
