#!/bin/sh
# Run by ctest once the tests have run (CTEST_CUSTOM_POST_TEST, which
# tests/cmake/ctest-custom.cmake sets): prints each skip's reason, a line
# each, where ctest's own output shows only "***Skipped", then each set-up
# failure's, which ctest counts among the failures. The reasons are in the
# tests' output in ctest's log of this run: a line "SKIPPED: REASON" of a
# script's, or the line after GoogleTest's "FILE:LINE: Skipped"; and a line
# "SET-UP FAILURE: REASON" (tests/needs.sh).
#
# usage: skip-reasons.sh TESTING_DIR
#   TESTING_DIR  the build directory's Testing/Temporary
set -eu

[ $# -eq 1 ] || { sed -n 's/^# usage: /usage: /p' "$0" >&2; exit 2; }
# ctest writes the log of the run under a name of its own, and renames it
# LastTest.log only after this command (LastTest.log is the last run's):
# LastTest.log.tmp in CMake 3, LastTest.log.tmp and a suffix in CMake 4.
# The newest is this run's.
# shellcheck disable=SC2012 # one path a line, and no file of ctest's has a line break
log=$(ls -t "$1"/LastTest.log.tmp* 2>/dev/null | head -n 1)
if [ -z "$log" ]; then
  echo "The skips' reasons are not shown: ctest's log of this run is not in $1"
  exit 0
fi
# A reason is a test's own only where its verdict is the reason's: a set-up
# failure's where the test failed, a skip's where it did not. A control
# passes by its output ("Required regular expression found", or "not
# found" where it must fail), and a test may show another run's output
# (that of a ctest that it runs, with CTEST_OUTPUT_ON_FAILURE, as debhelper
# sets it): what they show is what they tried, not this run's.
awk '
  function add(reason, kind) { pending[p] = "  " name ": " reason; kinds[p++] = kind }
  function flush(   i) {
    for (i = 0; i < p; i++) {
      if (ignored || pending[i] in seen || (kinds[i] == "skip") == failed) continue
      seen[pending[i]] = 1
      if (kinds[i] == "skip") lines[n++] = pending[i]; else failures[m++] = pending[i]
    }
    p = 0; ignored = 0; failed = 0
  }
  /^[0-9]+\/[0-9]+ Test: / { flush(); sub(/^[0-9]+\/[0-9]+ Test: /, ""); name = $0; next }
  /^Required regular expression (not )?found\./ { ignored = 1; next }
  /^Test Failed\./ { failed = 1; next }
  after_gtest { after_gtest = 0; if ($0 != "") add($0, "skip"); next }
  /^SKIPPED: / { add(substr($0, 10), "skip"); next }
  /^SET-UP FAILURE: / { add(substr($0, 17), "failure"); next }
  /^.+:[0-9]+: Skipped$/ { after_gtest = 1 }
  END {
    flush()
    if (n) {
      print "Skipped here, and why:"
      for (i = 0; i < n; i++) print lines[i]
    }
    if (m) {
      print "Set-up failures, the tests'"'"' own and not the program'"'"'s:"
      for (i = 0; i < m; i++) print failures[i]
    }
  }' "$log"
