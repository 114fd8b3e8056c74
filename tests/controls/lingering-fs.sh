#!/bin/sh
# A failing_fs that outlives its runner, as one that ignored the runner's
# end would: the real one (FAILING_FS), not told which process started it
# (FAILING_FS_PARENT), so that it stays when that process is killed. The
# kill sweep must find it.
exec env -u FAILING_FS_PARENT "${FAILING_FS:?}" "$@"
