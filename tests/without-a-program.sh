#!/bin/sh
# Runs COMMAND, a test that needs NEED, where NEED's program is not
# installed: on a PATH of every command of this one but PROGRAM. Without a
# requirement it must skip, exiting 77 and naming NEED and its packages
# (tests/needs); with NEED in TOTAL_REPORT_TEST_REQUIRE it must end as a
# set-up failure, exiting 99, that says NEED is required.
#
# usage: without-a-program.sh NEED PROGRAM WORK_DIR COMMAND...
#   WORK_DIR  made afresh, for the PATH
set -eu

tests_dir=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/needs.sh
. "$tests_dir/needs.sh"
[ $# -ge 4 ] || setup_failure "usage: without-a-program.sh NEED PROGRAM WORK_DIR COMMAND..."
need=$1 program=$2 work=$3
shift 3
packages=$(need_packages "$need") || setup_failure "no need $need in tests/needs"
rm -rf "$work"
mkdir -p "$work/bin"
# The first of each name on PATH, as the shell would find it: ln keeps
# the link that is there, and says so, which is no concern here.
IFS=:
for dir in $PATH; do
  [ -d "$dir" ] || continue
  find "$dir" -maxdepth 1 ! -type d ! -name "$program" -perm -u+x -exec ln -s -t "$work/bin" {} + 2>/dev/null || true
done
unset IFS

# run_requiring REQUIRE: COMMAND on that PATH, with that requirement; its
# status and output in $status and $output, shown indented.
run_requiring() {
  require=$1
  shift
  status=0
  output=$(PATH=$work/bin TOTAL_REPORT_TEST_REQUIRE=$require "$@" 2>&1) || status=$?
  printf '%s\n' "TOTAL_REPORT_TEST_REQUIRE=$require: status $status:" "$output" | sed 's/^/  /'
}
named=
[ "$packages" = - ] || named=" (Debian: $(printf '%s' "$packages" | sed 's/,/, /g'))"
# Another need required: a skip that names this one and its packages.
run_requiring "not-$need" "$@"
[ "$status" -eq 77 ] || failed "without $program, not skipped (status $status, not 77)"
case $output in
  *"SKIPPED: $need: "*"$named"*) ;;
  *) failed "the skip does not name $need and its packages$named" ;;
esac
# This need required: a set-up failure that says so.
run_requiring "$need" "$@"
[ "$status" -eq 99 ] || failed "$need required and $program missing, yet status $status, not 99"
case $output in
  *"SET-UP FAILURE: "*"$need: "*"requires $need"*) ;;
  *) failed "the set-up failure does not say that $need is required" ;;
esac
rm -rf "$work"
echo "without $program: skipped, naming $need$named; required: a set-up failure"
