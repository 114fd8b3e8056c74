# shellcheck shell=bash
# shellcheck disable=SC2154 # name and logs are the sourcing script's
# step STEP COMMAND...: runs COMMAND, its output in LOG_DIR/STEP.log; says
# how it ended, how long it took and its processes' CPU time (user plus
# system), "-- NAME: STEP passed" or, with its log shown, "FAILED", and
# ends the script. Each leaves LOG_DIR/STEP.result: "passed" or "FAILED",
# its seconds and its CPU seconds, for .ci/run's check and table. Sourced, with
# $name (for the messages) and $logs (LOG_DIR) set, by a script that runs
# with set -e. With $steps_shown set, each step's output goes on to the
# script's too, after a line that names the step and its command.
# COMMAND runs in a subshell of its own, with set -e in force, so that any
# command of it that fails fails the step (bash runs a command tested by
# "if" or "||" without set -e, whatever it sets); what it sets is lost
# when it ends. Around it, another subshell counts its CPU time.
step() {
  local step=$1 start=$SECONDS status cpu
  shift
  set +e
  if [[ -n ${steps_shown:-} ]]; then
    echo
    echo "== $name: $step, at $SECONDS s: ${*@Q}"
    (
      (
        set -e
        "$@"
      )
      status=$?
      times >"$logs/$step.times"
      exit "$status"
    ) 2>&1 | tee "$logs/$step.log"
    status=${PIPESTATUS[0]}
  else
    (
      (
        set -e
        "$@"
      )
      status=$?
      times >"$logs/$step.times"
      exit "$status"
    ) >"$logs/$step.log" 2>&1
    status=$?
  fi
  set -e
  cpu=$(cpu_seconds "$logs/$step.times")
  if ((status != 0)); then
    [[ -n ${steps_shown:-} ]] || cat "$logs/$step.log"
    echo "FAILED $((SECONDS - start)) $cpu" >"$logs/$step.result"
    echo "-- $name: $step FAILED after $((SECONDS - start)) s, CPU $cpu s"
    exit 1
  fi
  echo "passed $((SECONDS - start)) $cpu" >"$logs/$step.result"
  echo "-- $name: $step passed, $((SECONDS - start)) s, CPU $cpu s"
}
# cpu_seconds TIMES: the whole seconds of CPU time, user plus system, in
# the last line of bash's times, which the subshell around the step's
# wrote: its command's processes', which it waited for, and no other's (a
# lane that this shell reaps meanwhile is not the step's).
cpu_seconds() {
  [[ -e $1 ]] || { echo '?'; return; }
  awk 'END { split($1, u, "m"); split($2, s, "m")
             printf "%d\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$1"
  rm -f "$1"
}
