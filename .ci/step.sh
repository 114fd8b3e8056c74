# shellcheck shell=bash
# shellcheck disable=SC2154 # name and logs are the sourcing script's
# step STEP COMMAND...: runs COMMAND, its output in LOG_DIR/STEP.log; says
# how it ended and how long it took, "-- NAME: STEP passed" or, with its
# log shown, "FAILED", and ends the script. A step that passed leaves
# LOG_DIR/STEP.passed, which .ci/steps-passed counts. Sourced, with
# $name (for the messages) and $logs (LOG_DIR) set. COMMAND runs where
# set -e does not hold (step's "if !"): each of its commands that may fail
# is followed by "|| return".
step() {
  local step=$1 start=$SECONDS
  shift
  if ! "$@" >"$logs/$step.log" 2>&1; then
    cat "$logs/$step.log"
    echo "-- $name: $step FAILED after $((SECONDS - start)) s"
    exit 1
  fi
  : >"$logs/$step.passed"
  echo "-- $name: $step passed, $((SECONDS - start)) s"
}
