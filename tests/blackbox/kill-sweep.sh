#!/usr/bin/env bash
# Kills a black-box case on the FUSE file system with SIGKILL, again and
# again, at moments swept across the file system's start, and checks that
# the kills leave nothing behind: no process that the case started, no
# mount, and, once the case has run again, no scratch directory, and a
# next run that passes. Each run is a session of its own (setsid), which
# all that it starts stays in: what is left of a session once its runner
# is killed is a leak, whatever it is. The case, unkilled, must leave
# nothing first, so that what is found after the kills is theirs.
#
# usage: kill-sweep.sh DIR COMMAND...
#   DIR      the sweep's own directory, which the case's scratch is in
#   COMMAND  run-case.sh and its arguments, for a case on failing_fs
# KILLS (50) kills are spread over WINDOW (20) milliseconds from the moment
# the case makes its FUSE mount point, and KILLS / 2 over the time that a
# run takes from its start, each timed by a killer beside the run; a
# moment whose run ended first is tried again, up to TRIES (5) runs; what
# they leave has SETTLE (30) seconds to go.
# Its verdicts are ../needs.sh's.
set -euo pipefail

tests_dir=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/needs.sh
. "$tests_dir/needs.sh"
(($# >= 2)) || setup_failure "usage: kill-sweep.sh DIR COMMAND..."
dir=$1
shift
kills=${KILLS:-50} window=${WINDOW:-20} settle=${SETTLE:-30}

# Each verdict is given by one of needs.sh's functions, which set
# verdict, or by the end of this script; any other end (a command that
# fails, under set -e) is a fault of its own, which clean_up reports.
verdict=
# mounts_in PID: the mounts under DIR that PID sees. mountinfo writes a
# blank, a tab, a line break and a backslash of a path as octal escapes,
# and so is DIR looked for there.
mountinfo_dir=${dir//\\/\\134}/
mountinfo_dir=${mountinfo_dir// /\\040}
mountinfo_dir=${mountinfo_dir//$'\t'/\\011}
mountinfo_dir=${mountinfo_dir//$'\n'/\\012}
mounts_in() {
  DIR=$mountinfo_dir awk 'index($5, ENVIRON["DIR"]) == 1 { print $5 }' "/proc/$1/mountinfo" 2>/dev/null || :
}
# The sessions of the runs, and what is still running in them, read from
# /proc by the shell's own read: a zombie has ended, though a parent that
# was killed may leave it unreaped.
sessions=()
# stat_of PID: its state and session, in state and session; fails where
# it is gone. After the command's name, in parentheses: state, parent,
# group, session.
stat_of() {
  local line
  read -r line 2>/dev/null <"/proc/$1/stat" || return 1
  read -r state _ _ session _ <<<"${line##*) }"
}
# left_in SESSION...: the processes still running in those sessions.
left_in() {
  local stat pid state session
  for stat in /proc/[0-9]*/stat; do
    pid=${stat#/proc/} pid=${pid%/stat}
    stat_of "$pid" || continue
    [[ $state != Z && " $* " == *" $session "* ]] && echo "$pid"
  done
  return 0
}
# Whether pid is running, not a zombie; read(1) is a builtin, so the
# wait for it starts no process.
running() {
  local state session
  stat_of "$1" && [[ $state != Z ]]
}
shopt -s nullglob
# pause MICROSECONDS: waits, without spinning, which would take from the
# case the time that it needs on a busy machine, and without starting a
# process, whose start would take longer than the steps between the
# kills: read(1), a builtin, on a FIFO that nothing writes.
pause() {
  read -r -t "$(($1 / 1000000)).$(printf '%06d' $(($1 % 1000000)))" -u 7 || :
}
# beside FROM DELAY DIR COMMAND...: COMMAND, the runner, in this process's
# place, and beside it, in its session, the killer, which sends it SIGKILL
# DELAY microseconds from FROM (never, for -1): the moment the case makes
# its FUSE mount point under DIR (mount), the moment its file system's
# files are seen there (mount/works), or the runner's start (start).
# Should the runner end first, the killer writes in DIR.took how long it
# ran from FROM. The killer runs at the case's own priority, in its
# session's scheduling group, so that its moments are in the case's own
# time however starved the sweep is.
beside() {
  local from=$1 delay=$2 dir=$3 runner=$$ start now entries state session where
  shift 3
  {
    start=${EPOCHREALTIME/./}
    if [[ $from == mount* ]]; then
      shopt -s nullglob
      # The file system's files are seen in the case's own mount
      # namespace, through its runner's root.
      where=$dir
      [[ $from == mount ]] || where=/proc/$runner/root$dir
      until entries=("$where"/*/"fuse${from#mount}") && ((${#entries[@]})) || ! running "$runner"; do pause 100; done
      start=${EPOCHREALTIME/./}
    fi
    # The runner, and not a process that took its pid once it was gone.
    while stat_of "$runner" && [[ $state != Z ]] && ((session == runner)); do
      now=${EPOCHREALTIME/./}
      if ((delay >= 0 && now - start >= delay)); then
        kill -KILL "$runner"
        exit
      fi
      if ((delay < 0 || delay - (now - start) > 1000)); then pause 1000; else pause $((delay - (now - start))); fi
    done
    echo $((${EPOCHREALTIME/./} - start)) >"$dir.took"
  } >/dev/null 2>&1 &
  exec "$@" 7>&-
}
# run_beside FROM DELAY COMMAND...: beside, in a session of its own that
# the sweep counts, its output in DIR.output, as a job of this shell
# (setsid runs it in place: a job of this shell leads no process group).
run_beside() {
  rm -f "$dir.took"
  setsid bash -c "$(declare -f pause stat_of running beside); beside \"\$@\"" kill-sweep \
    "$1" "$2" "$dir" "${@:3}" >"$dir.output" 2>&1 &
  sessions+=("$!")
}
# ran: how long the last run that ended unkilled ran, as its killer saw;
# empty where it is not known within a second.
ran() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -s $dir.took ]] && { cat "$dir.took"; return; }
    pause 10000
  done
}
# in_session COMMAND...: COMMAND unkilled, as run_beside runs it; its
# output in $output, its status in $status, how long it ran in $took.
in_session() {
  run_beside start -1 "$@"
  status=0
  wait "$!" || status=$?
  output=$(cat "$dir.output")
  took=$(ran)
}
# what PID: its command line.
what() { tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null; echo; }
# remains SESSION...: what is left of those sessions, a line each: in
# left_processes, each process still running in them; in left_mounts,
# each mount under DIR, in this script's mount namespace or in that of a
# process left. A case's mount is in a namespace of its own, seen only
# from there, which goes with the last of its processes.
remains() {
  local pid namespace mount pids
  local -A seen=()
  pids=$(left_in "$@")
  left_processes=() left_mounts=()
  for pid in $pids; do left_processes+=("$pid: $(what "$pid")"); done
  for pid in $$ $pids; do
    namespace=$(readlink "/proc/$pid/ns/mnt" 2>/dev/null) || continue
    [[ -z ${seen[$namespace]-} ]] || continue
    seen[$namespace]=1
    for mount in $(mounts_in "$pid"); do left_mounts+=("$mount, mounted where $pid sees it"); done
  done
}
# settle SESSION...: remains, once what the runs in those sessions
# started has had SETTLE seconds to go: a killed case's (failing_fs, once
# its parent is gone; the program, once it has written) goes within
# moments, on a loaded machine within seconds; what stays is stuck.
settle() {
  local wait
  for ((wait = 0; wait < settle * 10; wait++)); do
    remains "$@"
    ((${#left_processes[@]} + ${#left_mounts[@]})) || return 0
    sleep 0.1
  done
}
# Whatever the kills left, this script does not leave; and it ends in a
# verdict, whatever ended it.
clean_up() {
  local status=$? pid mount
  set +e
  if [[ -z $verdict ]]; then
    echo "SET-UP FAILURE: kill-sweep.sh stopped at a fault of its own, status $status"
    status=99
  fi
  for pid in $(left_in "${sessions[@]}"); do kill -KILL "$pid" 2>/dev/null; done
  for mount in $(mounts_in $$); do
    fusermount3 -uz "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null
  done
  if ! rm -rf "$dir" "$dir.output" "$dir.pause" "$dir.took" && ((status == 0)); then
    echo "SET-UP FAILURE: kill-sweep.sh could not remove its directory $dir"
    status=99
  fi
  exit "$status"
}
trap clean_up EXIT
# What a sweep killed at once left goes first.
rm -rf "$dir" "$dir.output" "$dir.pause" "$dir.took"
mkdir -p "$dir" || setup_failure "cannot make $dir"
# The FIFO that pause reads.
mkfifo "$dir.pause" || setup_failure "mkfifo $dir.pause failed"
exec 7<>"$dir.pause"

# The case must run here, or the sweep would kill a case that skips: its
# verdict is the sweep's. It runs in a session of its own too, as the
# killed runs do.
in_session "$@"
case $status in
  0) ;;
  77 | 99) echo "$output"; verdict=$status; exit "$status" ;;
  *) echo "$output"; failed "the case fails here, unkilled" ;;
esac
# Only a mount namespace of the case's own keeps its mount from outliving
# it; what is left is read from /proc.
need mount_namespace
need proc
[[ -n $took ]] || setup_failure "how long the unkilled run ran is not known"
# What the case leaves unkilled is no kill's doing, and is not counted
# as one's below.
settle "${sessions[0]}"
if ((${#left_processes[@]} + ${#left_mounts[@]})); then
  printf '%s\n' "${left_processes[@]}" "${left_mounts[@]}"
  failed "the case, unkilled, left the above behind"
fi

# sweep KILLS WINDOW FROM: KILLS runs, each killed at a moment of its own,
# spread over WINDOW microseconds from FROM (as beside takes it): a moment
# is a fraction of that span. A run that ended before its moment came is
# run again, up to TRIES times, with its fraction of the span that the
# run took, should that be shorter: on a busy machine, runs are as long as
# the machine makes them.
killed=0 moments=0 runs=0 tries=${TRIES:-5}
sweep() {
  local count=$1 span=$2 from=$3 i try attempt delay status length
  shift 3
  for ((i = 0; i < count; i++)); do
    delay=$((i * span / count))
    for ((attempt = 0; attempt < tries; attempt++)); do
      # The last run's directory goes, so that the killer sees this run's;
      # what that run started may still be writing there for a moment.
      for ((try = 0; ; try++)); do
        rm -rf "${dir:?}"/* 2>/dev/null && break
        ((try < 500)) || { rm -rf "${dir:?}"/* || true; failed "what a killed run left cannot be removed"; }
        sleep 0.01
      done
      run_beside "$from" "$delay" "$@"
      status=0
      wait "$!" 2>/dev/null || status=$?
      ((++runs))
      ((status == 128 + 9)) && break
      length=$(ran)
      [[ -n $length ]] && ((length < span)) && delay=$((i * length / count))
    done
    ((killed += status == 128 + 9, ++moments))
  done
}

# Across the whole of a run as long as the unkilled one, where any process
# that the runner starts may be left; then across the file system's start,
# where a mount may be, the last run's leftovers staying for the check
# below (those of the others may go with their directory).
sweep $((kills / 2)) "$took" start "$@"
sweep "$kills" $((window * 1000)) mount "$@"
# And last, as soon as the file system is up (its files are seen), where a
# file system that outlived its runner is sure to be found, mounted.
sweep 1 0 mount/works "$@"

# What is left of the killed runs' sessions, and of those that ended
# before their moment came, which are tried again.
settle "${sessions[@]:1}"
processes=${#left_processes[@]} mounts=${#left_mounts[@]}

# The next run removes what the killed ones left in its directory, and
# passes. It too is a session of this script's, which the end of this
# script ends.
in_session "$@"
found=$(find "$dir" -mindepth 1)
left=$(grep -c . <<<"$found" || :)

echo "kill-sweep: $killed of $moments moments killed a running case, in $runs runs:" \
  "$processes processes and $mounts mounts left, $left entries after the next run," \
  "which exited with status $status"
# Nearly every moment must land on a running case, or the sweep checked
# little.
((killed * 10 >= moments * 9)) || setup_failure "too few runs killed: the sweep checked little"
if ((status)); then
  echo "$output"
  failed "the case fails on its next run, after the kills"
fi
if ((processes || mounts || left)); then
  printf '%s\n' "${left_processes[@]}" "${left_mounts[@]}" ${found:+"$found"}
  failed "the killed runs left the above behind"
fi
verdict=passed
