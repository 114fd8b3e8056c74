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
work=$(mktemp -d) || { echo "SET-UP FAILURE: mktemp -d failed"; exit 99; }
trap 'rm -rf "$work"' EXIT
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
# expect WHAT GOT WANTED: fails where GOT is not WANTED, showing both
# indented, so that no line of theirs reads as a verdict of this test's.
expect() {
  [ "$2" = "$3" ] || {
    printf 'FAILED: %s gave:\n%s\nnot:\n%s\n' "$1" "$(printf '%s\n' "$2" | sed 's/^/  | /')" \
      "$(printf '%s\n' "$3" | sed 's/^/  | /')"
    status=1
  }
}
# shellcheck source=tests/needs.sh
rows=$(. "$tests_dir/needs.sh" && needs_rows "$tests_dir/needs")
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
    # A probe tries what the tests rely on, not only whether a program
    # is installed: each program whose presence it asks (command -v
    # NAME), installed but failing, is a need absent.
    programs=$(sed -n "/^probe_$need() {/,/^}/p" "$tests_dir/needs.sh" |
      grep -o 'command -v [A-Za-z0-9_.-]*' | cut -d' ' -f3)
    for program in $programs; do
      if ! { rm -rf "$work/fakes" "$work/probe" && mkdir "$work/fakes" "$work/probe" &&
        printf '#!/bin/sh\necho "%s: broken" >&2\nexit 1\n' "$program" >"$work/fakes/$program" &&
        chmod +x "$work/fakes/$program"; }; then
        echo "SET-UP FAILURE: no fake $program in $work"
        exit 99
      fi
      if output=$(PATH=$work/fakes:$PATH sh -c 'tests_dir=$1
. "$1/needs.sh"
"probe_$2" "$3" de_DE.UTF-8 "$3"' sh "$tests_dir" "$need" "$work/probe" 2>&1); then
        printf 'FAILED: probe_%s finds %s with a %s that fails: %s\n' "$need" "$need" "$program" "$output"
        status=1
      fi
    done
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
