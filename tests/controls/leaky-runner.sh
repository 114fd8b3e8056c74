#!/bin/sh
# A black-box runner that passes the preload of its environment on to the
# program under test, as run-case.sh must not: its arguments are
# run-case.sh's, the program last, which it starts behind env with the
# preload. The preload test must fail it.
#
# usage: leaky-runner.sh RUN-CASE-COMMAND... PROGRAM
set -eu
count=$#
for argument; do
  count=$((count - 1))
  if [ "$count" -eq 0 ]; then
    program=$argument
  else
    set -- "$@" "$argument"
  fi
  shift
done
exec "$@" env ${LD_PRELOAD:+LD_PRELOAD="$LD_PRELOAD"} ${LD_AUDIT:+LD_AUDIT="$LD_AUDIT"} "$program"
