#!/bin/sh
# The rule of the tests' needs (tests/needs.sh), tried for every need of
# tests/needs: where its probe finds it absent, a test skips (exit 77),
# naming the need, the probe's reason on one line and, unless the probe
# says that they are installed (status 2), the need's packages; where
# TOTAL_REPORT_TEST_REQUIRE names the need, it is a set-up failure (exit
# 99) that says so; where the probe finds it, the test goes on. And a
# platform's skip is a set-up failure in a test that the build pinned as
# one that its platform does not rule out.
#
# usage: needs-rule.sh
set -u
tests_dir=$(cd "$(dirname "$0")" && pwd)
status=0
# verdict NEED PROBE_STATUS REQUIRE: the status and output of "need NEED"
# with a probe of that status, whose reason is two lines.
verdict() {
  TOTAL_REPORT_TEST_REQUIRE=$3 sh -c 'tests_dir=$1
. "$1/needs.sh"
eval "probe_$2() { echo \"the reason\"; echo \"on two lines\"; return $3; }"
need "$2"
echo "went on"' sh "$tests_dir" "$1" "$2" 2>&1
  echo "exited $?"
}
expect() {
  [ "$2" = "$3" ] || { printf 'FAILED: %s gave:\n%s\nnot:\n%s\n' "$1" "$2" "$3"; status=1; }
}
rows=$(awk '!/^#/ && NF { print $1, $2 }' "$tests_dir/needs")
[ -n "$rows" ] || { echo "SET-UP FAILURE: tests/needs lists no need"; exit 99; }
printf '%s\n' "$rows" | {
  while read -r need packages; do
    with=
    [ "$packages" = - ] || with=" (Debian: $(printf '%s' "$packages" | sed 's/,/, /g'))"
    expect "$need found" "$(verdict "$need" 0 '')" "went on
exited 0"
    expect "$need absent" "$(verdict "$need" 1 '')" "SKIPPED: $need: the reason on two lines$with
exited 77"
    expect "$need refused, its packages installed" "$(verdict "$need" 2 '')" "SKIPPED: $need: the reason on two lines
exited 77"
    expect "$need absent, required" "$(verdict "$need" 1 "x,$need,y")" "SET-UP FAILURE: $need: the reason on two lines$with; TOTAL_REPORT_TEST_REQUIRE requires $need
exited 99"
    expect "$need absent, another required" "$(verdict "$need" 1 "x${need}x")" "SKIPPED: $need: the reason on two lines$with
exited 77"
  done
  # And a platform's skip, in a test that the build pinned (or not).
  for pin in yes '' no; do
    expected="SKIPPED: platform: the reason on two lines
exited 77"
    [ "$pin" != no ] || expected="SET-UP FAILURE: platform: the reason on two lines; but tests/platform-skips does not rule this test out on this build's platform
exited 99"
    expect "a platform's skip, pinned ${pin:-by no build}" "$(TOTAL_REPORT_PLATFORM_SKIP=$pin sh -c 'tests_dir=$1
. "$1/needs.sh"
skip platform "the reason
on two lines"' sh "$tests_dir" 2>&1; echo "exited $?")" "$expected"
  done
  [ $status = 0 ] && echo "each need of tests/needs skips, names its packages and is a set-up failure where required, and a platform's skip is one only where the build pins it so, as the rule says"
  exit $status
}
