#!/usr/bin/env bash
# Kills the black-box harness with SIGKILL during a case on its FUSE file
# system, again and again, at moments swept across the file system's start,
# and checks that the kills leave nothing behind: no mount, no live
# failing_fs, and, once the harness has run again, no scratch directory.
#
# usage: kill_sweep.sh HARNESS [KILLS [WINDOW]]
#   HARNESS  the cli_test program
#   KILLS    how many kills (50)
#   WINDOW   over how many milliseconds they are spread (10), from the
#            moment the harness makes its first scratch directory: the
#            file system's mount and start follow within a few
set -euo pipefail
shopt -s nullglob

harness=$1 kills=${2:-50} window=${3:-10}
case_on_fuse='Runs/WritesTheReport.ExactlyAndNothingElse/OutputToAFuseFile'

# Only a mount namespace of the harness's own keeps its mount from outliving
# it: as root, or in a user namespace, which a chroot cannot make.
if ! unshare --mount true 2>/dev/null &&
  ! unshare --user --map-root-user --mount true 2>/dev/null; then
  echo "SKIPPED: no private mount namespace can be made here" \
    "(unshare --mount, or --user --map-root-user --mount, fails), so a" \
    "killed harness may leave its mount"
  exit 77
fi

# Everything the harness makes goes under its own TMPDIR, so that what is
# left there is what the kills left.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/total-report-kill-sweep-XXXXXX")
mounts_under_scratch() {
  awk -v dir="$scratch/" 'index($5, dir) == 1 { print $5 }' /proc/self/mountinfo
}
helpers_for_scratch() { pgrep -f "failing_fs .*$scratch/" || true; }
# Whatever the harness left, this script does not leave.
clean_up() {
  local pid mount
  for pid in $(helpers_for_scratch); do kill -KILL "$pid" 2>/dev/null || true; done
  for mount in $(mounts_under_scratch); do
    fusermount3 -uz "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap clean_up EXIT

# A simple command, so that the background job's pid is the harness's own.
run_harness=(env TMPDIR="$scratch" "$harness" --gtest_filter="$case_on_fuse")

# The case must run here, or the sweep would kill a harness that skips: 77
# tells CTest that it skipped, and why.
if ! output=$("${run_harness[@]}" 2>&1); then
  echo "$output"
  echo "kill_sweep: $case_on_fuse fails here"
  exit 1
fi
if ! grep -q '^\[  PASSED  \] 1 test' <<<"$output"; then
  echo "$output"
  echo "SKIPPED: $case_on_fuse does not run here"
  exit 77
fi

# Whether pid is running, not a zombie; read(1) is a builtin, so the busy
# wait starts no process.
running() {
  local _pid _name state
  read -r _pid _name state _ <"/proc/$1/stat" 2>/dev/null && [[ $state != Z ]]
}
killed=0
for ((i = 0; i < kills; i++)); do
  delay=$((i * window * 1000 / kills))
  "${run_harness[@]}" >/dev/null 2>&1 &
  pid=$!
  # Busy waits, in the shell itself: a sleep(1) would add more than the
  # steps between the kills.
  until entries=("$scratch"/*) && ((${#entries[@]})) || ! running "$pid"; do :; done
  start=${EPOCHREALTIME/./}
  while ((${EPOCHREALTIME/./} - start < delay)); do :; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || ((++killed))
done

# A helper whose harness died goes within moments; one that stays is stuck.
for ((wait = 0; wait < 50; wait++)); do
  [[ -z $(helpers_for_scratch) ]] && break
  sleep 0.1
done
helpers=$(helpers_for_scratch | wc -l)
mounts=$(mounts_under_scratch | wc -l)

# The next run removes the scratch directories that the killed ones left.
"${run_harness[@]}" >/dev/null 2>&1 || true
left=$(find "$scratch" -mindepth 1 -maxdepth 2 | wc -l)

echo "kill_sweep: $killed of $kills runs killed: $mounts mounts left, $helpers live failing_fs," \
  "$left scratch entries after the next run"
# Most kills must land on a running harness, or the sweep checked little.
((killed * 2 >= kills)) || { echo "kill_sweep: too few runs killed"; exit 1; }
((mounts == 0 && helpers == 0 && left == 0))
