#!/bin/sh
# Run by ctest before the tests and after them (CTEST_CUSTOM_PRE_TEST and
# CTEST_CUSTOM_POST_TEST, which tests/cmake/ctest-custom.cmake sets): one
# run of the tests at a time in a build directory, whose scratch
# directories and log the tests share. A second run, from another
# terminal or an editor, stops before its first test, as a set-up failure
# that names the run that holds the directory. The lock is held by a
# process that lives as long as the ctest that took it, so that a run
# killed at any moment leaves it free.
#
# usage: one-run.sh take|release TESTING_DIR
#   TESTING_DIR  the build directory's Testing/Temporary
set -eu

[ $# -eq 2 ] || { sed -n 's/^# usage: /usage: /p' "$0" >&2; exit 2; }
# This script's parent is the ctest whose run it is.
ctest=$PPID lock=$2/one-run.lock holder=$2/one-run.holder
case $1 in
  take)
    # Where util-linux's flock is not there (not Linux), runs are not
    # kept apart.
    command -v flock >/dev/null || exit 0
    mkdir -p "$2"
    exec 9>>"$lock"
    if ! flock -n 9; then
      echo "SET-UP FAILURE: another ctest run, $(cat "$holder" 2>/dev/null || echo "of a pid unknown"), is using this build directory, ${2%/Testing/Temporary}: run the tests once it has ended"
      exit 1
    fi
    # The lock goes with the holder: a tail of the lock's file that ends
    # with this ctest, holding the lock's descriptor; it holds none of
    # ctest's output, which ctest waits on.
    tail --pid="$ctest" -s 0.2 -f "$lock" </dev/null >/dev/null 2>&1 &
    echo "pid $ctest, started $(date '+%F %T')" >"$holder"
    echo "$!" >"$holder.tail"
    ;;
  release)
    # The holder of this run alone, should another have taken the lock
    # once this one's ended.
    if [ -s "$holder.tail" ] && grep -q "^pid $ctest," "$holder" 2>/dev/null; then
      kill "$(cat "$holder.tail")" 2>/dev/null || true
      rm -f "$holder" "$holder.tail"
    fi
    ;;
  *) sed -n 's/^# usage: /usage: /p' "$0" >&2; exit 2 ;;
esac
