#!/usr/bin/env bash
# Kills a black-box case on the FUSE file system with SIGKILL, again and
# again, at moments swept across the file system's start, and checks that
# the kills leave nothing behind: no mount, no live failing_fs, and, once
# the case has run again, no scratch directory.
#
# usage: kill-sweep.sh DIR COMMAND...
#   DIR      the sweep's own directory, which the case's scratch is in
#   COMMAND  run-case.sh and its arguments, for a case on failing_fs
# KILLS (50) kills are spread over WINDOW (20) milliseconds from the moment
# the case makes its FUSE mount point.
set -euo pipefail

dir=$1
shift
kills=${KILLS:-50} window=${WINDOW:-20}

# Only a mount namespace of the case's own keeps its mount from outliving
# it: as root, or in a user namespace, which a chroot may not make.
if ! unshare --mount true 2>/dev/null &&
  ! unshare --user --map-root-user --mount true 2>/dev/null; then
  echo "SKIPPED: no private mount namespace can be made here (unshare --mount," \
    "or --user --map-root-user --mount, fails), so a killed case may leave its mount"
  exit 77
fi
rm -rf "$dir"
mkdir -p "$dir"
mounts_under_dir() {
  awk -v dir="$dir/" 'index($5, dir) == 1 { print $5 }' /proc/self/mountinfo
}
# failing_fs, and the fusermount3 that mounts for it and stays to unmount
# (auto_unmount): MOUNTPOINT comes last on their command lines.
helpers_for_dir() { pgrep -f "^[^ ]*(failing_fs|fusermount3) .* $dir/[^ ]*\$" || true; }
# Whatever the kills left, this script does not leave.
clean_up() {
  local pid mount
  for pid in $(helpers_for_dir); do kill -KILL "$pid" 2>/dev/null || true; done
  for mount in $(mounts_under_dir); do
    fusermount3 -uz "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap clean_up EXIT

# The case must run here, or the sweep would kill a case that skips: 77
# tells CTest that it skipped, and why.
status=0
output=$("$@" 2>&1) || status=$?
if ((status == 77)); then
  echo "$output"
  exit 77
elif ((status != 0)); then
  echo "$output"
  echo "kill-sweep: the case fails here"
  exit 1
fi

# Whether pid is running, not a zombie; read(1) is a builtin, so the busy
# wait starts no process.
running() {
  local _pid _name state
  read -r _pid _name state _ 2>/dev/null <"/proc/$1/stat" && [[ $state != Z ]]
}
shopt -s nullglob
killed=0
for ((i = 0; i < kills; i++)); do
  delay=$((i * window * 1000 / kills))
  # The last run's directory goes, so that the wait below sees this run's;
  # what that run started may still be writing there for a moment.
  for ((try = 0; ; try++)); do
    rm -rf "${dir:?}"/* 2>/dev/null && break
    ((try < 500)) || { rm -rf "${dir:?}"/*; echo "kill-sweep: what a killed run left cannot be removed"; exit 1; }
    sleep 0.01
  done
  "$@" >/dev/null 2>&1 &
  pid=$!
  # Busy waits, in the shell itself: a sleep(1) would add more than the
  # steps between the kills.
  until entries=("$dir"/*/fuse) && ((${#entries[@]})) || ! running "$pid"; do :; done
  start=${EPOCHREALTIME/./}
  while ((${EPOCHREALTIME/./} - start < delay)); do :; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || ((++killed))
done

# A helper whose case died goes within moments, on a loaded machine
# within seconds; one that stays is stuck.
for ((wait = 0; wait < 300; wait++)); do
  [[ -z $(helpers_for_dir) && -z $(mounts_under_dir) ]] && break
  sleep 0.1
done
helpers=$(helpers_for_dir | wc -l)
mounts=$(mounts_under_dir | wc -l)

# The next run removes what the killed ones left in its directory.
next=$("$@" 2>&1) || echo "kill-sweep: the next run failed: $next"
left=$(find "$dir" -mindepth 1 | wc -l)

echo "kill-sweep: $killed of $kills runs killed: $mounts mounts left, $helpers live failing_fs," \
  "$left entries after the next run"
# Most kills must land on a running case, or the sweep checked little.
((killed * 2 >= kills)) || { echo "kill-sweep: too few runs killed"; exit 1; }
if ((mounts || helpers || left)); then
  mounts_under_dir
  for pid in $(helpers_for_dir); do ps -o pid,ppid,stat,args -p "$pid" | tail -n 1; done
  find "$dir" -mindepth 1
  exit 1
fi
