# shellcheck shell=bash
# shellcheck disable=SC2154 # name and files are the sourcing script's
# A lane's chroot of a Debian release, for the rows of .ci/data/plan that
# take the README's routes there: made by release_chroot with only what a
# user's system has, the release's required packages, git and sudo, and a
# repository of this tree's tracked files as they are now in
# /src/total-report; each later row of the lane runs a step of
# .ci/lib/release-step in it (in_release). The chroot is a machine, not a
# buildd: each step gets this machine's /dev (/dev/fuse, a devpts,
# /dev/full) and a /proc, in a mount namespace of the step's own, so that
# nothing stays mounted whatever ends it. Sourced by .ci/lib/row.sh, with
# $files (the lane's own directory, which goes when the lane ends) set; the
# chroot is FILES/root. The presets whose result hangs on the compiler's
# version (its warnings, its C++ library's headers) run on the oldest
# release, Debian 12, which is this machine, and on the newest, unstable:
# g++'s strict build (dev) on both, clang++'s once on each, with libstdc++
# here (strict-clang) and with libc++ on unstable (libcxx), whose newest
# headers leave out the most.

# release_chroot [--arch=ARCH] SUITE: makes the lane's chroot of SUITE
# (bookworm, trixie, sid, ...), of ARCH (this machine's), one that runs
# here natively, such as i386 on amd64.
release_chroot() {
  # Only a lane has files of its own (.ci/lib/row.sh).
  local arch root=${files:?"release_chroot runs in a lane with files of its own"}/root made
  arch=$(dpkg --print-architecture)
  [[ $1 != --arch=* ]] || { arch=${1#*=}; shift; }
  # Without package lists, as a container image comes: whatever runs there
  # brings them first.
  .ci/lib/mmdebstrap "$1" "$root" --mode=root --variant=required --architectures="$arch" --include=sudo,git
  # A chroot of another architecture than asked would pass for it.
  made=$(chroot "$root" dpkg --print-architecture)
  [[ $made == "$arch" ]] || { echo "mmdebstrap made a chroot of $made, not $arch"; return 1; }
  # This machine's name, which the chroot shares, resolves there as on a
  # system that the installer set up.
  echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"
  # A repository of the tracked files as they are now, as a clone of this
  # tree would have them.
  .ci/lib/copy-tracked "$root/src/total-report"
  git -C "$root/src/total-report" init -q
  git -C "$root/src/total-report" add -A
  git -C "$root/src/total-report" -c user.name=CI -c user.email=ci@invalid commit -q -m tree
  # The chroot's /dev/fuse is open to every user, as udev makes it on an
  # installed system, so that its users mount FUSE file systems as a
  # system's users do, whatever the mode of this machine's own.
  if [[ -c /dev/fuse ]]; then
    mknod -m 0666 "$files/fuse" c "$((0x$(stat -c %t /dev/fuse)))" "$((0x$(stat -c %T /dev/fuse)))"
  fi
}

# in_release ARGUMENT...: .ci/lib/release-step ARGUMENT... as root in the
# lane's chroot, with nothing of this environment but PATH, HOME=/root,
# CI and TOTAL_REPORT_TEST_REQUIRE.
in_release() {
  local root=${files:?"in_release runs in a lane with files of its own"}/root fuse=$files/fuse
  [[ -d $root/src/total-report ]] || { echo "the lane $name has no chroot: its release_chroot row comes first"; return 1; }
  [[ -c $fuse ]] || fuse=
  # The root a mount point, as the kill sweep's own mount namespace needs.
  # shellcheck disable=SC2016 # expanded by the inner bash
  unshare --mount --propagation private -- bash -euc '
    root=$1 fuse=$2
    shift 2
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    [[ -z $fuse ]] || mount --bind "$fuse" "$root/dev/fuse"
    exec chroot "$root" "$@"' bash "$root" "$fuse" \
    env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root \
    TOTAL_REPORT_TEST_REQUIRE="${TOTAL_REPORT_TEST_REQUIRE:-}" CI="${CI:-}" \
    /src/total-report/.ci/lib/release-step "$@"
}
