#!/usr/bin/env bash
# Runs one row of .ci/data/plan as a step (.ci/lib/step.sh), in its place:
# run by the rules that .ci/lib/plan.sh writes for make, in the tree's
# top, with TOTAL_REPORT_CI_SCRATCH (the run's own directory) and
# lanes_nice set by .ci/run. Each lane has its logs in build-lanes/LANE
# and its files, such as a chroot, in SCRATCH/lanes/LANE.
#
# usage: .ci/lib/row.sh LANE ROW WHERE COMMAND...
set -euo pipefail

(($# >= 4)) || { sed -n 's/^# usage: /usage: /p' "$0" >&2; exit 2; }
lane=$1 row=$2 where=$3
shift 3
checkout=$PWD
# The README's copy of the tree, which main/readme makes.
copy="$checkout/build-ci/with blank ü/tree"
scratch=${TOTAL_REPORT_CI_SCRATCH:?"set by .ci/run"}
# Every need of the tests is required of each row's tests (.ci/run).
: "${TOTAL_REPORT_TEST_REQUIRE:?"set by .ci/run: a row runs with every need of tests/needs required"}"
# shellcheck disable=SC2034 # for the libraries below
name=$lane logs=$checkout/build-lanes/$lane files=$scratch/lanes/$lane steps_shown=1
mkdir -p "$logs" "$files"
SECONDS=$((EPOCHSECONDS - ${TOTAL_REPORT_CI_START:-$EPOCHSECONDS}))
# shellcheck source=.ci/lib/step.sh
. .ci/lib/step.sh
# shellcheck source=.ci/lib/checks.sh
. .ci/lib/checks.sh
# shellcheck source=.ci/lib/release.sh
. .ci/lib/release.sh
# shellcheck source=.ci/lib/qa.sh
. .ci/lib/qa.sh
case $where in
copy) set -- in_copy "$@" ;;
chroot) set -- in_release "$@" ;;
esac
step "$row" "$@"
