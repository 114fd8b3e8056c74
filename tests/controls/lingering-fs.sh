#!/bin/sh
# A failing_fs that outlives its runner, as one that ignored the runner's
# end would: the real one (FAILING_FS), not told which process started it
# (FAILING_FS_PARENT), so that it stays when that process is killed, and a
# process of its own that stays a minute whenever the runner ends. The
# kill sweep must find them.
sleep 60 >/dev/null 2>&1 &
exec env -u FAILING_FS_PARENT "${FAILING_FS:?}" "$@"
