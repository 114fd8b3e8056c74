#!/bin/sh
# A failing_fs that outlives its runner, as one that ignored the runner's
# end would: the real one (FAILING_FS), not told which process started it
# (FAILING_FS_PARENT), so that it stays, mounted, when that process is
# killed, and only then: a runner that ends unkilled ends it. The kill
# sweep must find it and its mount, which only the killed runs leave.
exec env -u FAILING_FS_PARENT "${FAILING_FS:?}" "$@"
