#!/usr/bin/env bash
# Runs the black-box harness twice at once, again and again, each run in a
# PID namespace of its own and both in one TMPDIR, as two containers or
# chroots that share /tmp run it: each run's cases that stand on the
# scratch directory (a file, the FUSE mount) must pass, neither taking the
# other's directory for a dead run's or for its own. (The foreign locale
# lives there too, but localedef takes seconds for each run.)
#
# usage: shared_tmpdir.sh HARNESS [ROUNDS]
set -euo pipefail

harness=$1 rounds=${2:-3}
cases='Runs/*/OutputToAFile*:Runs/*/OutputToAFuse*:Runs/*/*AtClose'

# A PID namespace of its own, with its own /proc as a container has (the
# sanitizers' runtimes read the program's own entry there): as root, or in
# a user namespace.
for namespace in "unshare --pid --fork --mount-proc" \
  "unshare --user --map-root-user --pid --fork --mount-proc"; do
  # shellcheck disable=SC2086 # the options are words
  if $namespace true 2>/dev/null; then
    read -ra in_namespace <<<"$namespace"
    break
  fi
done
if [[ -z ${in_namespace:-} ]]; then
  echo "SKIPPED: no PID namespace can be made here (unshare --pid" \
    "--fork --mount-proc, or with --user --map-root-user, fails)"
  exit 77
fi

shared=$(mktemp -d "${TMPDIR:-/tmp}/total-report-shared-XXXXXX")
trap 'rm -rf "$shared"' EXIT
# The scratch directory is required: a run that could not make its own
# fails rather than skips.
require=${TOTAL_REPORT_TEST_REQUIRE:+$TOTAL_REPORT_TEST_REQUIRE,}scratch
run() {
  env TMPDIR="$shared" TOTAL_REPORT_TEST_REQUIRE="$require" \
    "${in_namespace[@]}" "$harness" --gtest_filter="$cases" >"$shared/$1.log" 2>&1
}
for ((round = 1; round <= rounds; round++)); do
  declare -A pid
  for name in first second; do
    run "$name" &
    pid[$name]=$!
  done
  for name in first second; do
    if ! wait "${pid[$name]}"; then
      cat "$shared/$name.log"
      echo "shared_tmpdir: round $round, the $name run failed (above)"
      exit 1
    fi
    grep -q '^\[  PASSED  \] [1-9]' "$shared/$name.log" ||
      { cat "$shared/$name.log"; echo "shared_tmpdir: the $name run passed no case"; exit 1; }
  done
  rm -f "$shared"/*.log
done
left=$(find "$shared" -mindepth 1)
[[ -z $left ]] || { echo "$left"; echo "shared_tmpdir: left in the shared TMPDIR"; exit 1; }
echo "shared_tmpdir: $rounds rounds of two runs in one TMPDIR from two PID namespaces passed"
