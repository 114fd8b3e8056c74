# shellcheck shell=bash
# shellcheck disable=SC2154 # lanes is the sourcing script's
# Lanes: commands run side by side in the background, each a process group
# of its own, so that all that it started can be ended with it, by the
# script or, where the script is gone, by the lane's own watcher. A lane's
# output is in LANES_DIR/NAME.log; in it, its command finds name (NAME)
# and logs (LANES_DIR/NAME, made afresh) set for .ci/lib/step.sh's steps.
# Sourced, with $lanes (LANES_DIR) set, by a script that runs with set -e
# and calls end_lanes when it exits, however it exits:
#   trap end_lanes EXIT; trap 'exit 1' HUP INT TERM
# With $lanes_nice set, each lane runs at that niceness, all that it
# starts too. With $lanes_files set (FILES_DIR), each lane's command finds
# files (FILES_DIR/NAME, made afresh) set too, for files of its own that
# its steps share, such as a chroot: removed when the lane ends, while the
# other lanes run. A lane's log ends with its time and its processes' CPU
# time.
declare -A lane_pid
# lane NAME COMMAND...: starts COMMAND as the lane NAME.
lane() {
  local lane=$1
  shift
  rm -rf "${lanes:?}/$lane" && mkdir -p "$lanes/$lane"
  # Job control for this one fork alone: the lane gets a process group of
  # its own, and the script's own commands stay in the script's.
  set -m
  (
    # shellcheck disable=SC2034,SC2030 # for .ci/lib/step.sh, in the lane's subshell
    name=$lane logs=$lanes/$lane
    # A lane outlives no script that started it, even one killed at once
    # (SIGKILL): a watcher in the lane's group ends the group when that
    # script is gone.
    script=$$
    (
      while kill -0 "$script" 2>/dev/null; do sleep 1; done
      kill -TERM 0
    ) &
    watcher=$!
    if [[ -n ${lanes_files:-} ]]; then
      # shellcheck disable=SC2030 # the lane's own
      files=$lanes_files/$lane
      rm -rf --one-file-system "$files" && mkdir -p "$files"
    fi
    trap 'lane_status=$?; kill "$watcher" 2>/dev/null; lane_ended "$lane_status"' EXIT
    [[ -z ${lanes_nice:-} ]] || renice -n "$lanes_nice" -p "$BASHPID" >/dev/null
    # shellcheck disable=SC2030 # the lane's own
    SECONDS=0
    "$@"
  ) >"$lanes/$lane.log" 2>&1 </dev/null &
  lane_pid[$lane]=$!
  set +m
}
# lane_ended STATUS: in a lane, at its end: how long it took, and the CPU
# time of the processes that it ran and waited for (bash's times); and its
# exit status, for await.
# shellcheck disable=SC2031 # name, logs: the lane's own, set in its subshell
lane_ended() {
  local cpu
  # shellcheck disable=SC2031 # the lane's own, set in its subshell
  [[ -z ${lanes_files:-} ]] || rm -rf --one-file-system "$files"
  # times, a builtin, reports on the shell that runs it: not in a pipe.
  times >"$logs/times"
  read -ra cpu < <(tail -n 1 "$logs/times")
  echo "-- $name: ended after $SECONDS s; CPU time: ${cpu[0]} user, ${cpu[1]} system"
  echo "$1" >"$logs/status"
  : >"$logs/ended"
}
# after LANE STEP: in a lane, waits until LANE's step STEP has passed;
# fails, saying so, where LANE ends without it. LANE must be one of the
# script's lanes, started after LANES_DIR was emptied, so that no earlier
# run's marks are read.
after() {
  until [[ -e $lanes/$1/$2.passed ]]; do
    [[ ! -e $lanes/$1/ended ]] || { echo "the lane $1 ended, and its $2 did not pass"; return 1; }
    sleep 1
  done
  echo "$1: $2 passed"
}
# await NAME [STEP...]: waits for the lane and shows its log; ends the
# script, saying so, if the lane failed or if any STEP did not pass in it.
await() {
  local lane=$1 status=0
  shift
  wait "${lane_pid[$lane]}" 2>/dev/null || status=$?
  unset "lane_pid[$lane]"
  # bash forgets a lane's status once a later child of this script takes
  # its pid, as pids wrap around (pid_max), and wait then says 127: the
  # lane's own record of its status holds, where it ended by its own end.
  [[ ! -s $lanes/$lane/status ]] || status=$(<"$lanes/$lane/status")
  cat "$lanes/$lane.log"
  ((status == 0)) || { echo "-- $lane FAILED, status $status (its log above: $lanes/$lane.log)"; exit 1; }
  (($# == 0)) || "$(dirname "${BASH_SOURCE[0]}")/../steps-passed" "$lane" "$lanes/$lane" "$@"
}
# end_lanes: ends every lane still running, and waits (a minute at most)
# until all of their processes have ended, and so removed what they made.
end_lanes() {
  local lane tenths
  for lane in "${!lane_pid[@]}"; do
    kill -TERM -- "-${lane_pid[$lane]}" 2>/dev/null || true
  done
  for lane in "${!lane_pid[@]}"; do
    for ((tenths = 0; tenths < 600; tenths++)); do
      kill -0 -- "-${lane_pid[$lane]}" 2>/dev/null || break
      sleep 0.1
    done
  done
}
