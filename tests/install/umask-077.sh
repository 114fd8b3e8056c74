#!/bin/sh
# Installs BUILD_DIR under umask 077, as a hardened system's installer may,
# by each way that the README gives: `cmake --install --prefix`, a staged
# install (DESTDIR) and cpack's archive. Each directory made must be 0755,
# each program 0755 and each other file 0644 (a shared library may be
# 0755 where the platform installs it so), so that every user can use what
# was installed. Then, with "another-user", a user other than the
# installer (nobody) builds and runs the pkg-config consumer of
# check-consumers.sh against such an install: it finds the .pc file, the
# header and the library there, and links the library. Only root can run
# a program as another user: elsewhere that skips (need another_user). Its
# verdicts are ../needs.sh's.
#
# usage: umask-077.sh modes BUILD_DIR WORK_DIR
#        umask-077.sh another-user BUILD_DIR VERSION LIBDIR
#   WORK_DIR  made afresh
#   LIBDIR    the library's directory under the prefix
set -eu
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/needs.sh
. "$tests_dir/needs.sh"

usage() { setup_failure "usage: $(sed -n 's/^# usage: umask-077.sh //p' "$0" | paste -sd '|')"; }
[ $# -ge 3 ] || usage
umask 077
fail() { failed "$@"; }

# wrong_modes DIR: each file or directory under DIR, DIR too, whose mode is
# not as it should be, with its mode.
wrong_modes() {
  (cd "$1" && find . \( \( -type d ! -perm 0755 \) -o \
    \( -type f -path '*/bin/*' ! -perm 0755 \) -o \
    \( -type f ! -path '*/bin/*' ! -name 'lib*.so*' ! -perm 0644 \) -o \
    \( -type f -name 'lib*.so*' ! -perm 0644 ! -perm 0755 \) \) -printf '%m %p\n')
}
check_modes() {
  wrong=$(wrong_modes "$2")
  [ -z "$wrong" ] || fail "$1 under umask 077 gave these modes:
$wrong"
  echo "$1: every directory and program 0755, every other file 0644"
}

modes() {
  build=$1 work=$2
  rm -rf "$work"
  mkdir -p "$work"
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  check_modes "cmake --install --prefix" "$work/prefix"
  DESTDIR=$work/stage cmake --install "$build" >/dev/null
  check_modes "a staged install (DESTDIR)" "$work/stage"
  cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" -G TGZ >/dev/null
  for archive in "$work"/cpack/*.tar.gz; do
    # Each entry's mode and name; the top directory is an entry of its own.
    listing=$(tar -tvzf "$archive" | awk '{ print $1, $NF }')
    wrong=$(printf '%s\n' "$listing" | awk '
      $1 ~ /^l/ { next }
      $2 ~ /\/$/ { if ($1 != "drwxr-xr-x") print; next }
      $2 ~ /\/bin\/[^\/]+$/ { if ($1 != "-rwxr-xr-x") print; next }
      $2 ~ /\/lib[^\/]*\.so[^\/]*$/ { if ($1 != "-rw-r--r--" && $1 != "-rwxr-xr-x") print; next }
      $1 != "-rw-r--r--" { print }')
    [ -z "$wrong" ] || fail "cpack's archive under umask 077 holds:
$wrong"
    printf '%s\n' "$listing" | awk 'NR == 1 && $1 == "drwxr-xr-x" && $2 ~ /^[^\/]+\/$/ { top = 1 } END { exit !top }' ||
      fail "cpack's archive does not begin with its top directory, 0755: $(printf '%s\n' "$listing" | head -n 1)"
    echo "cpack's archive: every directory and program 0755, every other file 0644"
  done
  rm -rf "$work"
}

another_user() {
  build=$1 version=$2 libdir=$3
  # A place that every user may enter, whatever path the build has: the
  # directory that holds the prefix is the test's, the prefix the install's.
  shared=$(mktemp -d "${TMPDIR:-/tmp}/total-report-umask.XXXXXX") ||
    setup_failure "cannot make a directory in ${TMPDIR:-/tmp}"
  trap 'rm -rf "$shared"' EXIT
  trap 'exit 1' HUP INT TERM
  chmod 0755 "$shared"
  need another_user "$shared"
  # What only root may read: the consumer's user, in the process that
  # builds the consumer, must not read it, or it is no other user.
  : >"$shared/root-only"
  chmod 0600 "$shared/root-only"
  cmake --install "$build" --prefix "$shared/prefix" >/dev/null
  # The consumer, and the script that builds it, as the other user can
  # read them, whatever modes the checkout's files have, and a directory of
  # that user's own for its build.
  mkdir "$shared/tests"
  cp -R "$(dirname "$0")/." "$shared/tests/install"
  cp "$tests_dir/needs" "$tests_dir/needs.sh" "$shared/tests/"
  chmod -R a+rX "$shared/tests"
  mkdir "$shared/nobody"
  chown nobody: "$shared/nobody"
  prefix=$shared/prefix
  status=0
  # shellcheck disable=SC2016 # expanded by the consumer's sh
  as_nobody env HOME="$shared/nobody" CMAKE_PREFIX_PATH="$prefix" PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" \
    sh -c '! cat "$1" 2>/dev/null || exit 99; shift; exec sh "$@"' sh "$shared/root-only" \
    "$shared/tests/install/check-consumers.sh" "$prefix" "$version" "$shared/nobody/consumers" pkg-config ||
    status=$?
  [ "$status" -ne 99 ] ||
    setup_failure "the consumer's user read a file that only root may read: it is no other user"
  [ "$status" -eq 0 ] ||
    fail "the pkg-config consumer, as nobody, did not build and run against an install made under umask 077"
  echo "as nobody, the pkg-config consumer built and ran against an install made under umask 077"
}

command=$1
shift
case $command in
  modes) [ $# -eq 2 ] || usage; modes "$@" ;;
  another-user) [ $# -eq 3 ] || usage; another_user "$@" ;;
  *) usage ;;
esac
