#!/bin/sh
# The tests' needs (tests/needs) are declared wherever they are used: each
# has its probe in tests/needs.sh, and each probe a need; each skip of the
# tests' scripts names a need, or the platform; TOTAL_REPORT_TEST_REQUIRE
# names needs alone. And each need's packages are declared wherever the
# tests are set up: debian/control's Build-Depends for the build's tests
# (<!nocheck>), debian/tests/control's Depends for autopkgtest's, and the
# README's Requirements, where a user reads what to install. (CI takes
# them from tests/needs itself.)
#
# usage: needs-declared.sh SOURCE_DIR [NEEDS]
#   NEEDS  the table of needs to check, an absolute path (tests/needs)
set -u
cd "$1" || exit 99
table=${2:-tests/needs}
status=0
undeclared() {
  echo "FAILED: $1 does not name $2, the package of the need $3 ($table)"
  status=1
}
build_depends=$(awk '/^Build-Depends:/ { on = 1; next } on && /^ / { print; next } { on = 0 }' debian/control)
test_depends=$(awk '/^Depends:/ { on = 1; next } on && /^ / { print; next } { on = 0 }' debian/tests/control)
readme=$(sed -n '/^## Requirements$/,/^## /p' README.md)
# shellcheck source=tests/needs.sh
rows=$(. "$PWD/tests/needs.sh" && needs_rows "$table") ||
  { echo "SET-UP FAILURE: $table cannot be read"; exit 99; }
[ -n "$rows" ] || { echo "SET-UP FAILURE: $table lists no need"; exit 99; }
needs=" $(printf '%s\n' "$rows" | cut -d' ' -f1 | tr '\n' ' ')"
known() { case $needs in *" $1 "*) return 0 ;; esac; return 1; }
probes=$(sed -n 's/^probe_\([a-z0-9_]*\)() {$/\1/p' tests/needs.sh)
for need in $needs; do
  printf '%s\n' "$probes" | grep -qx "$need" ||
    { echo "FAILED: the need $need has no probe_$need in tests/needs.sh"; status=1; }
done
for probe in $probes; do
  known "$probe" || { echo "FAILED: probe_$probe of tests/needs.sh is of no need of tests/needs"; status=1; }
done
# Each command "need NAME" and "skip NAME" of the tests' scripts.
for script in $(find tests -name '*.sh' | sort); do
  [ "$script" = tests/needs.sh ] && continue
  # shellcheck disable=SC2013 # the names are words
  for used in $(grep -v '^ *#' "$script" |
    grep -oE '(^|\|\| |&& |; |\{ |then |else )[[:space:]]*(need|skip) [a-z0-9_]+' | awk '{ print $NF }'); do
    [ "$used" = platform ] || known "$used" ||
      { echo "FAILED: $script names the need $used, which $table lacks"; status=1; }
  done
done
# A skip of a script's own would escape the rule, and the requirements.
for script in $(find tests -name '*.sh' | sort); do
  [ "$script" = tests/needs.sh ] && continue
  grep -nE '(^|[^"])exit 7[7]|(echo|printf) .*SKIPPED[:]' "$script" | grep -v '^[0-9]*: *#' |
    while IFS= read -r line; do
      echo "FAILED: $script skips by itself, not by tests/needs.sh's skip or need: $line"
    done | grep . && status=1
done
for required in $(printf '%s' "${TOTAL_REPORT_TEST_REQUIRE:-}" | tr ',' ' '); do
  known "$required" ||
    { echo "FAILED: TOTAL_REPORT_TEST_REQUIRE names $required, which $table lacks"; status=1; }
done
printf '%s\n' "$rows" | {
  while read -r need packages; do
    [ "$packages" = - ] && continue
    for package in $(printf '%s' "$packages" | tr ',' ' '); do
      printf '%s\n' "$build_depends" | grep -qx " $package <!nocheck>," ||
        undeclared "debian/control's Build-Depends" "$package <!nocheck>" "$need"
      printf '%s\n' "$test_depends" | grep -qx " $package," ||
        undeclared "debian/tests/control's Depends" "$package" "$need"
      case $readme in *"\`$package\`"*) ;; *) undeclared "README.md's Requirements" "\`$package\`" "$need" ;; esac
    done
  done
  [ $status = 0 ] && echo "each need of tests/needs has its probe, each skip names a need, and the needs' packages are declared for the build's tests, autopkgtest and the README"
  exit $status
}
