# shellcheck shell=sh
# The verdicts of the tests' scripts, the rule for their needs (the table
# tests/needs), and each need's probe. Sourced by those scripts, sh or
# bash, with tests_dir set to this directory.
# shellcheck disable=SC2154,SC2034 # tests_dir is the sourcing script's, verdict for it
#
# A test ends in one of four verdicts, never confused:
#   passed          exit 0
#   failed          exit 1 after "FAILED: why": the program, or what was
#                   installed, did wrong
#   skipped         exit 77 after "SKIPPED: NEED: why (Debian: PACKAGES)":
#                   a need of tests/needs is absent here; or "SKIPPED:
#                   platform: why", a test that the platform rules out
#   set-up failure  exit 99 after "SET-UP FAILURE: why": the test could
#                   not set up what it checks (its caller's fault, or its
#                   own), or a need that TOTAL_REPORT_TEST_REQUIRE names
#                   is absent; never the program's fault
# CTest takes 77 for a skip (SKIP_RETURN_CODE) and any other failure as a
# failure.

# Each sets verdict, which a script's own EXIT trap may read. A script
# that runs a case of its own sets verdict_subject, which the lines of a
# failure and of a set-up failure name, and may define verdict_details,
# which those run after their line to show what the run gave.
passed() {
  verdict=passed
  exit 0
}
failed() {
  verdict=failed
  echo "${verdict_subject:+$verdict_subject: }FAILED: $*"
  ! command -v verdict_details >/dev/null 2>&1 || verdict_details
  exit 1
}
setup_failure() {
  verdict=setup-failure
  echo "SET-UP FAILURE: ${verdict_subject:+$verdict_subject: }$*"
  ! command -v verdict_details >/dev/null 2>&1 || verdict_details
  exit 99
}

# needs_rows TABLE: the needs of TABLE (tests/needs), a line each: NAME
# PACKAGES, PACKAGES comma-separated, "-" for none. The table's one
# reader, which CI uses too; the build refuses a malformed row
# (tests/cmake/needs-table.cmake).
needs_rows() {
  awk '!/^#/ && NF { print $1, $2 }' "$1"
}

# need_packages NEED: the need's packages, "-" for none; fails for a name
# that the table lacks.
need_packages() {
  needs_rows "$tests_dir/needs" | awk -v need="$1" '$1 == need { print $2; found = 1 } END { exit !found }'
}

# skip NEED WHY [installed]: the test skips, for NEED is absent (WHY says
# how it was found so), naming NEED's packages unless they are installed
# and the machine refuses what they bring; where TOTAL_REPORT_TEST_REQUIRE
# names NEED, a set-up failure. skip platform WHY: the platform or its
# emulator rules the test out; a set-up failure in a test that the build
# pinned as one that its platform does not rule out
# (TOTAL_REPORT_PLATFORM_SKIP=no, from tests/platform-skips). WHY is shown
# on one line.
skip() {
  _why=$(printf '%s' "$2" | tr -s '\n\t' '  ' | sed 's/ *$//')
  if [ "$1" = platform ]; then
    [ "${TOTAL_REPORT_PLATFORM_SKIP:-}" != no ] ||
      setup_failure "platform: $_why; but tests/platform-skips does not rule this test out on this build's platform"
    verdict=skipped
    echo "SKIPPED: platform: $_why"
    exit 77
  fi
  _packages=$(need_packages "$1") || setup_failure "no need \"$1\" in $tests_dir/needs (skipping: $_why)"
  _why="$1: $_why"
  [ "$_packages" = - ] || [ "${3:-}" = installed ] ||
    _why="$_why (Debian: $(printf '%s' "$_packages" | sed 's/,/, /g'))"
  case ,${TOTAL_REPORT_TEST_REQUIRE:-}, in
    *,"$1",*) setup_failure "$_why; TOTAL_REPORT_TEST_REQUIRE requires $1" ;;
  esac
  verdict=skipped
  echo "SKIPPED: $_why"
  exit 77
}

# need NEED [ARGUMENT...]: skips, as above, unless probe_NEED ARGUMENT...
# finds the need here; what the probe prints is why it is absent.
need() {
  _need=$1
  shift
  _status=0
  _why=$("probe_$_need" "$@" 2>&1) || _status=$?
  case $_status in
    0) ;;
    2) skip "$_need" "$_why" installed ;;
    *) skip "$_need" "$_why" ;;
  esac
}

# The probes: each tries what its tests rely on, not only whether a program
# is installed, prints why that fails, and returns 1 where a package is
# what is missing, 2 where the packages are there and the machine refuses
# what they bring.

# probe_fuse FAILING_FS: failing_fs was built. Whether it mounts is tried
# by mounting it, in run-case.sh.
probe_fuse() {
  if [ -z "$1" ] || [ ! -x "$1" ]; then
    echo "failing_fs was not built: the build found no libfuse3"
    return 1
  fi
}

# probe_locale DIR LOCALE WORK: LOCALE (a language's, in UTF-8) is in DIR,
# the C library loads it from there, and its messages in that language
# differ from the C locale's. Where DIR has no LOCALE yet, localedef makes
# it in WORK, whence it moves into DIR whole: cases that run at once may
# share DIR, and each finds a locale whole or makes its own.
probe_locale() {
  _in() { env LOCPATH="$1" LC_ALL="$2" LANGUAGE="${2%%_*}" perl -MPOSIX -e \
    'setlocale(LC_ALL, "") or die "does not load\n"; print strerror(ENOSPC)' 2>&1; }
  _translated() { _there=$(_in "$1" "$2") && [ "$_there" != "$(_in "$1" C)" ]; }
  if [ -e "$1/$2" ]; then
    _translated "$1" "$2" || { echo "$1/$2 does not load, or does not translate"; return 1; }
    return 0
  fi
  command -v localedef >/dev/null || { echo "localedef is not installed"; return 1; }
  rm -rf "${3:?}/made" && mkdir -p "$1" "$3/made"
  # Its status says little: 1 is "warnings", and a locale made with them
  # may load; loading it tells.
  _made=$(localedef -i "${2%%.*}" -f "${2#*.}" "$3/made/$2" 2>&1)
  _there=$(_in "$3/made" "$2") ||
    { echo "localedef could not make $2 that loads: $(printf '%s' "$_made" | tr '\n' ' ')"; return 1; }
  [ "$_there" != "$(_in "$3/made" C)" ] ||
    { echo "the C library's messages have no translation for $2 here"; return 1; }
  # Where another case moved its own in meanwhile, that one stays.
  mv -T "$3/made/$2" "$1/$2" 2>/dev/null || { [ -e "$1/$2" ] && _translated "$1" "$2"; } ||
    { echo "the locale made could not move into $1"; return 1; }
}

probe_python3() {
  command -v python3 >/dev/null || { echo "python3 is not installed"; return 1; }
  _problem=$(LC_ALL=C python3 -c 'import ctypes, os, pty, sys' 2>&1) ||
    { echo "python3 does not run here: $_problem"; return 2; }
}

probe_terminal() {
  _problem=$(LC_ALL=C python3 -c 'import pty; pty.openpty()' 2>&1) ||
    { echo "no pseudo-terminal can be opened here: $(printf '%s' "$_problem" | tail -n 1)"; return 1; }
}

# probe_strace DIR: strace traces a write here and names the path of the
# descriptor written to (-y), which it reads from /proc; the probe's files
# go in DIR.
probe_strace() {
  command -v strace >/dev/null || { echo "strace is not installed"; return 1; }
  # shellcheck disable=SC2016 # the traced sh expands it
  _problem=$(strace -qq -f -y -e trace=write -e signal=none -o "$1/strace-probe" \
    sh -c 'echo probe >"$1"' sh "$1/strace-probe.target" 2>&1) ||
    { echo "strace cannot trace here: $_problem"; return 2; }
  grep -qF '/strace-probe.target>,' "$1/strace-probe" ||
    { echo "strace cannot name a descriptor's path here (-y), which it reads from /proc"; return 2; }
}

probe_dev_full() {
  if [ ! -c /dev/full ] || [ ! -w /dev/full ]; then
    echo "this system has no /dev/full to write to"
    return 1
  fi
}

probe_mount_namespace() {
  unshare --mount true 2>/dev/null || unshare --user --map-root-user --mount true 2>/dev/null ||
    { echo "no mount namespace of its own can be made here (unshare --mount, or --user --map-root-user --mount, fails)"; return 1; }
}

probe_proc() {
  [ -r /proc/self/mountinfo ] || { echo "/proc is not mounted"; return 1; }
}

probe_meson() {
  command -v meson >/dev/null || { echo "Meson is not installed"; return 1; }
  _problem=$(meson --version 2>&1) || { echo "meson does not run here: $_problem"; return 2; }
}

# probe_another_user DIR: this user can run a program as nobody, and
# nobody can reach DIR and run a program there: root in a user namespace
# that maps no other user cannot; a TMPDIR of mode 0700 or mounted noexec
# is no such place.
# as_nobody COMMAND...: COMMAND as the other user, nobody, and none of its
# groups: as the test runs it, and its probe.
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
probe_another_user() {
  [ "$(id -u)" -eq 0 ] || { echo "only root can run a program as another user"; return 1; }
  id nobody >/dev/null 2>&1 || { echo "this system has no user nobody"; return 1; }
  _problem=$(as_nobody true 2>&1) ||
    { echo "root cannot run a program as nobody here (a user namespace that maps no other user?): $_problem"; return 1; }
  # As the test does: a script read there, which runs a program there.
  # shellcheck disable=SC2016 # the probe expands it
  { cp /bin/true "$1/probe" && echo 'exec "$(dirname "$0")/probe"' >"$1/probe.sh" &&
    chmod 0755 "$1/probe" "$1/probe.sh"; } || { echo "cannot copy a program into $1"; return 1; }
  _problem=$(as_nobody sh "$1/probe.sh" 2>&1) ||
    { echo "nobody cannot reach $1 and run a program there (a parent of mode 0700, or mounted noexec?): $_problem"; return 1; }
  rm -f "$1/probe" "$1/probe.sh"
}
