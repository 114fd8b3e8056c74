#!/bin/sh
# Runs check-consumers.sh's Meson route where Meson is not installed: on a
# PATH of every command of this one but meson. Without a requirement it
# must skip, exiting SKIP_CODE (CTest's SKIP_RETURN_CODE for that route)
# and naming the need and its package; with "meson" in
# TOTAL_REPORT_TEST_REQUIRE it must be a set-up failure (99) that says
# Meson is required.
#
# usage: without-meson.sh SKIP_CODE WORK_DIR
set -eu

[ $# -eq 2 ] || { sed -n 's/^# usage: /usage: /p' "$0" >&2; exit 2; }
skip_code=$1 work=$2
check=$(cd "$(dirname "$0")" && pwd)/check-consumers.sh
rm -rf "$work"
mkdir -p "$work/bin"
# The first of each name on PATH, as the shell would find it.
IFS=:
for dir in $PATH; do
  [ -d "$dir" ] || continue
  for command in "$dir"/*; do
    name=${command##*/}
    [ "$name" != meson ] && [ -x "$command" ] && [ ! -e "$work/bin/$name" ] &&
      ln -s "$command" "$work/bin/$name"
  done
done
unset IFS

# route REQUIRE: the Meson route on that PATH; its status and output in
# $status and $output.
route() {
  status=0
  output=$(PATH=$work/bin TOTAL_REPORT_TEST_REQUIRE=$1 \
    sh "$check" "$work/prefix" 1.0.0 "$work/consumers" meson 2>&1) || status=$?
  echo "TOTAL_REPORT_TEST_REQUIRE=$1: status $status: $output"
}
route fuse
[ "$status" -eq "$skip_code" ] ||
  { echo "FAILED: without Meson, not skipped with status $skip_code"; exit 1; }
case $output in *"SKIPPED: meson: Meson is not installed (Debian: meson)"*) ;; *) echo "FAILED: the skip does not name its need and package"; exit 1 ;; esac
route fuse,meson
[ "$status" -eq 99 ] || { echo "FAILED: Meson required and missing, yet status $status, not 99"; exit 1; }
case $output in *"SET-UP FAILURE: meson: "*"requires meson"*) ;; *) echo "FAILED: the set-up failure does not say that Meson is required"; exit 1 ;; esac
rm -rf "$work"
