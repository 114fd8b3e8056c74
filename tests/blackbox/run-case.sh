#!/usr/bin/env bash
# Runs one case of the black-box table (cases, beside this script): starts
# the program as a separate process, with its arguments, environment,
# standard streams, signal dispositions and limits set up as the case says,
# and checks its exact bytes on standard output and standard error and how
# it ended. With --one-write, it checks instead, under strace, that the
# error line left in one write(2).
#
# usage: run-case.sh [--one-write] --scratch DIR [--fs FAILING_FS]
#                    [--locales LOCALES] [--windows] [--timeout SECONDS]
#                    CASE COMMAND...
#   DIR         this case's own directory, made afresh and removed after
#   FAILING_FS  the FUSE file system of tests/fusefs; without it, the cases
#               on it skip
#   LOCALES     where the cases in a foreign locale keep the one that
#               localedef makes (a second or two of work), for the next
#               such case that is given LOCALES; without it, each makes
#               its own in DIR
#   SECONDS     how long the program may run before it is ended and the
#               case failed (60)
#   COMMAND     what starts the program: an emulator's words, if any, and
#               the program
#
# It ends in a verdict of ../needs.sh: passed, failed (the program's
# fault), skipped (a need of ../needs absent, or the platform rules the
# case out), or a set-up failure (this script could not set the case up,
# or was called wrongly); a stop of its own, at a fault of its own, is a
# set-up failure too.
set -u
# A preload in the runner's environment (faketime, as reproducibility
# checks run the tests under) is the runner's: it would change what the
# program does, so the program does not inherit it.
unset LD_PRELOAD LD_AUDIT

here=$(cd "$(dirname "$0")" && pwd)
tests_dir=$(dirname "$here")
# shellcheck source=tests/needs.sh
. "$tests_dir/needs.sh"
# Each verdict is given by a function of needs.sh, whose lines name the
# case (the script, until the case is known); any other end of this
# script is a fault of its own, which stopped reports as a set-up failure.
verdict=
verdict_subject=${0##*/}
# What a failure shows after its line: once the program has run (the
# failed checks of how it ran), all that it gave; what the tools said.
verdict_details() {
  if [[ $verdict == failed && -n ${status:-} ]]; then
    printf 'exit status %s, standard output %q, standard error %q\n' "$status" "${got_out-}" "${got_err-}"
  fi
  [[ -s ${scratch:-}/tools.err ]] && cat "$scratch/tools.err"
  return 0
}
# shellcheck disable=SC2317 # run by the trap
stopped() { [[ -n $verdict ]] || setup_failure "run-case.sh stopped at a fault of its own, status $1"; }
trap 'stopped $?' EXIT

# option_value OPTION [VALUE]: VALUE, which must be there and not empty
# (an empty argument that a build system dropped would take the next
# option for its value).
option_value() {
  if (($# < 2)) || [[ -z $2 || $2 == --* ]]; then setup_failure "$1 wants a value"; fi
}
arguments=("$@")
one_write=false scratch='' fs='' locales='' windows=false timeout=60
while (($#)); do
  case $1 in
    --one-write) one_write=true ;;
    --timeout) option_value "$@"; timeout=$2; shift ;;
    --scratch) option_value "$@"; scratch=$2; shift ;;
    --fs) option_value "$@"; fs=$2; shift ;;
    --locales) option_value "$@"; locales=$2; shift ;;
    --windows) windows=true ;;
    --*) setup_failure "no option $1" ;;
    *) break ;;
  esac
  shift
done
(($# >= 2)) || setup_failure "usage: run-case.sh [--one-write] --scratch DIR [--fs FAILING_FS] [--locales LOCALES] [--windows] [--timeout SECONDS] CASE COMMAND..."
[[ $timeout =~ ^[1-9][0-9]*$ ]] || setup_failure "--timeout $timeout is no number of seconds"
[[ -n $scratch ]] || setup_failure "no --scratch directory"
name=$1
verdict_subject=$name
shift
command=("$@")
[[ -n ${command[0]} ]] || setup_failure "no program to run"

# The case's row: its words as the shell reads them.
row=
while IFS= read -r line; do
  if [[ $line == "$name" || $line == "$name "* ]]; then
    row=${line#"$name"}
    break
  fi
done <"$here/cases"
[[ -n $row ]] || setup_failure "no such case in $here/cases"
eval "set -- $row"
expect=$1
shift
env=inherit stdin=null stdout=pipe ignore=() fsize='' argv=normal windows_only=false
while (($#)); do
  case $1 in
    env=* | stdin=* | stdout=* | fsize=* | argv=*) declare "${1%%=*}=${1#*=}" ;;
    ignore=*) ignore+=("${1#ignore=SIG}") ;;
    windows-only) windows_only=true ;;
    --) shift; break ;;
    *) setup_failure "unknown setup word $1" ;;
  esac
  shift
done
args=("$@")
if [[ ${args[*]-} == @many ]]; then
  args=()
  for ((i = 0; i < 5000; i++)); do args+=(x); done
  args+=("$(printf 'a%.0s' {1..100000})")
fi
if $one_write && [[ $expect != E* ]]; then
  setup_failure "only a case that expects an error line has one write to count"
fi

# What the platform and the emulator rule out comes first: there, a need
# that the machine lacks is not worth reporting.
emulated=false
((${#command[@]} > 1)) && emulated=true
if $windows_only && ! $windows; then
  skip platform "a case of Windows programs: on POSIX systems SIGPIPE ends the run"
fi
if [[ $argv == none ]] && $emulated; then
  skip platform "an emulator cannot start a program with no argument vector"
fi
if $windows; then
  if ((${#args[@]} > 1000)); then
    skip platform "Windows limits a command line to 32767 characters"
  fi
  if ! $windows_only && [[ -n $fsize || $stdout == @(broken-pipe|full-nonblocking-pipe|hung-up-terminal) ]]; then
    skip platform "a POSIX case that a Windows program does not meet"
  fi
  if [[ $stdout == fuse:close-* ]]; then
    skip platform "wine does not pass the error of close(2) on to the program"
  fi
fi
[[ ${TOTAL_REPORT_PLATFORM_SKIP:-} != yes ]] ||
  setup_failure "tests/platform-skips rules this case out on this build's platform, but none of these rules does"

# A case on failing_fs runs in a mount namespace of its own where it may:
# as root, or in a user namespace in which this user is root. Its mount is
# then seen by no one outside, and goes with the last of its processes,
# however they end. (unshare runs this script in its own place, with the
# arguments it was given.)
unshared=${TOTAL_REPORT_CASE_UNSHARED:-}
unset TOTAL_REPORT_CASE_UNSHARED
if [[ $stdout == fuse:* && -z $unshared ]]; then
  for namespace in "unshare --mount --propagation private" \
    "unshare --user --map-root-user --mount --propagation private"; do
    # shellcheck disable=SC2086 # the options are words
    if $namespace true 2>/dev/null; then
      TOTAL_REPORT_CASE_UNSHARED=1 exec $namespace bash "$0" "${arguments[@]}"
    fi
  done
fi

# The case's own directory: what a killed run left in it goes first, a
# FUSE mount too, even one whose file system is gone, on which
# mountpoint(1) fails.
clean_scratch() {
  if [[ $stdout == fuse:* && -d $scratch ]]; then
    fusermount3 -uz "$scratch/fuse" 2>/dev/null || umount -l "$scratch/fuse" 2>/dev/null
  fi
  rm -rf --one-file-system "$scratch"
}
fs_pid=
# shellcheck disable=SC2317 # run by the trap
finish() {
  local status=$?
  if [[ -n $fs_pid ]]; then
    kill -TERM "$fs_pid" 2>/dev/null
    wait "$fs_pid" 2>/dev/null
    # fusermount3's auto_unmount may take a moment after failing_fs ends.
    for ((i = 0; i < 100; i++)); do
      mountpoint -q "$scratch/fuse" || break
      sleep 0.05
    done
  fi
  clean_scratch
  stopped "$status"
}
trap finish EXIT
clean_scratch
problem=$(mkdir -p "$scratch" 2>&1) || setup_failure "cannot make the scratch directory: $problem"
# Room for what a run keeps there (its output, its trace), or a full disk
# would read as the program's failure.
problem=$(head -c 65536 /dev/zero 2>&1 >"$scratch/room") ||
  setup_failure "no room in the scratch directory $scratch: $problem"
rm -f "$scratch/room"

# The machine's parts that a case stands on, each a need of ../needs.
[[ $stdout != full ]] || need dev_full
[[ $stdout != hung-up-terminal && $argv != none ]] || need python3
[[ $stdout != hung-up-terminal ]] || need terminal
terminal_tool=(env LC_ALL=C python3 -c 'import os, pty, sys
controller, terminal = pty.openpty()
os.close(controller)
os.dup2(terminal, 1)
os.close(terminal)
os.execv(sys.argv[1], sys.argv[1:])')
if [[ $env == foreign ]]; then
  locale=de_DE.UTF-8
  # A locale is made for one version of the C library.
  locale_dir=$scratch/locale
  [[ -z $locales ]] || locale_dir=$locales/$(getconf GNU_LIBC_VERSION 2>/dev/null | tr -c 'A-Za-z0-9.\n' -)
  need locale "$locale_dir" "$locale" "$scratch"
fi
if [[ $stdout == fuse:* ]]; then
  need fuse "$fs"
  mkdir "$scratch/fuse"
  # failing_fs ends with this script, however it ends (FAILING_FS_PARENT).
  # (A background command expands its words in the new process.)
  parent=$BASHPID
  # Outside a namespace of its own, fusermount3 unmounts it should
  # failing_fs end without unmounting (auto_unmount).
  options=()
  [[ -z $unshared ]] && options=(-o auto_unmount)
  FAILING_FS_PARENT=$parent "$fs" -f -s "${options[@]}" "$scratch/fuse" \
    >"$scratch/fuse.log" 2>&1 </dev/null &
  fs_pid=$!
  # Mounted once the directory shows the file system's files.
  for ((i = 0; ; i++)); do
    [[ -e $scratch/fuse/works ]] && break
    if ! kill -0 "$fs_pid" 2>/dev/null; then
      fs_pid=
      # Where fusermount3 is what is missing, the package is; else the
      # machine refuses the mount.
      if ((EUID)) && ! command -v fusermount3 >/dev/null; then
        skip fuse "fusermount3, which mounts it for a user, is not installed"
      fi
      skip fuse "failing_fs could not mount $scratch/fuse, which needs /dev/fuse open for reading and writing and the right to mount: $(cat "$scratch/fuse.log")" installed
    fi
    ((i < 3000)) || skip fuse "failing_fs did not mount $scratch/fuse in 30 s" installed
    sleep 0.01
  done
fi
! $one_write || need strace "$scratch"

# The run: each tool sets up one thing and runs the next in its place, so
# the program is started as a shell would start it. Each tool is found
# here, before the case's environment may change PATH.
run=()
add() {
  local path
  path=$(command -v "$1") || setup_failure "$1 is not installed"
  run+=("$path" "${@:2}")
}
add timeout -k 5 "$timeout"
if $one_write; then
  # Every write to standard error, by path, whatever descriptor an
  # emulator writes it through.
  add strace -f -qq -y -e trace=write,writev,pwrite64,pwritev,pwritev2 \
    -e signal=none -o "$scratch/writes" --
fi
# Only the program and the tools that run in its place hold its standard
# input and output; timeout and strace, which wait for it, hold none of
# them: a close of theirs would flush a FUSE file too, and timeout reports
# that.
in_fd=3 out_fd=4
[[ $stdin == closed ]] && in_fd=-
[[ $stdout == closed ]] && out_fd=-
# shellcheck disable=SC2016 # the sh that runs it expands them
add sh -c 'in=$1 out=$2
shift 2
exec "$@" <&"$in" >&"$out" 3<&- 4>&-' sh "$in_fd" "$out_fd"
out=$scratch/out
fifo() { mkfifo "$1" || setup_failure "mkfifo $1 failed"; }
# copy_from_fifo FIFO FILE: a cat in the background that copies FIFO into
# FILE, opening it while this shell holds it open for writing (on 4 or
# 8), so that it never waits in open(2): a reader that waited there would
# outlive this script, killed before anything opened the FIFO to write.
# It ends once every writer has closed the FIFO.
copy_from_fifo() {
  # shellcheck disable=SC2094 # it reads one file, writes another
  cat <"$1" >"$2" 2>>"$scratch/tools.err" 4>&- 8>&- &
}
case $stdin in
  null) exec 3</dev/null ;;
  closed) ;;
  endless)
    # A pipe whose writer stays open: a read would either take these
    # bytes or wait for ever.
    fifo "$scratch/in"
    # shellcheck disable=SC2094 # both ends of one FIFO
    exec 5<>"$scratch/in" 3<"$scratch/in"
    printf 'input\n' >&5
    ;;
  *) setup_failure "unknown stdin=$stdin" ;;
esac
case $stdout in
  pipe)
    fifo "$scratch/out.pipe"
    exec 4<>"$scratch/out.pipe"
    copy_from_fifo "$scratch/out.pipe" "$out"
    reader=$!
    exec 4>"$scratch/out.pipe"
    ;;
  file) exec 4>"$out" ;;
  closed) ;;
  full) exec 4>/dev/full ;;
  broken-pipe)
    fifo "$scratch/out.pipe"
    # shellcheck disable=SC2094 # both ends of one FIFO
    exec 6<>"$scratch/out.pipe" 4>"$scratch/out.pipe" 6<&-
    ;;
  full-nonblocking-pipe)
    # The reader stays but reads nothing; the pipe is filled to the brim,
    # its writing end non-blocking (a flag of the open pipe, which the
    # program inherits): a write fails at once with EAGAIN.
    fifo "$scratch/out.pipe"
    # shellcheck disable=SC2094 # both ends of one FIFO
    exec 6<>"$scratch/out.pipe" 4>"$scratch/out.pipe"
    # shellcheck disable=SC2016 # perl's own variables
    LC_ALL=C perl -MFcntl -e 'fcntl(STDOUT, F_SETFL, fcntl(STDOUT, F_GETFL, 0) | O_NONBLOCK) or die "fcntl: $!\n";
1 while syswrite STDOUT, "\0" x 4096;
$!{EAGAIN} or die "filling the pipe: $!\n";
1 while syswrite STDOUT, "\0";
$!{EAGAIN} or die "filling the pipe: $!\n"' >&4 2>>"$scratch/tools.err" ||
      setup_failure "the pipe could not be filled"
    ;;
  hung-up-terminal)
    exec 4>/dev/null
    add "${terminal_tool[@]}"
    ;;
  fuse:*)
    out=$scratch/fuse/${stdout#fuse:}
    exec 4>"$out"
    ;;
  *) setup_failure "unknown stdout=$stdout" ;;
esac
# The program's environment, written whole: the last tool sets it, in
# place of whatever the tools before it set for themselves (python3's
# locale coercion, a wrapper's PATH).
env_path=$(command -v env) || setup_failure "env is not installed"
case $env in
  inherit) environment=("$env_path") ;;
  empty) environment=("$env_path" -i) ;;
  foreign)
    environment=("$env_path" -i POSIXLY_CORRECT=1 TERM=dumb COLUMNS=3 TOTAL=99 PATH=/nonexistent
      HOME=/nonexistent GLIBC_TUNABLES=glibc.malloc.check=3
      LOCPATH="$locale_dir" LANGUAGE=de)
    for variable in LC_ALL LANG LC_CTYPE LC_NUMERIC LC_TIME LC_COLLATE LC_MONETARY \
      LC_MESSAGES LC_PAPER LC_NAME LC_ADDRESS LC_TELEPHONE LC_MEASUREMENT LC_IDENTIFICATION; do
      environment+=("$variable=$locale")
    done
    ;;
  # What ssh brings from another machine: locales that are not installed
  # here (macOS sends LC_CTYPE=UTF-8).
  absent-locale) environment=("$env_path" -i LANG=xx_XX.UTF-8 LC_ALL=xx_XX.UTF-8 LC_CTYPE=UTF-8) ;;
  *) setup_failure "unknown env=$env" ;;
esac
# LeakSanitizer cannot run under a tracer.
if $one_write; then
  asan_options=detect_leaks=0
  [[ $env == inherit ]] && asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}$asan_options
  environment+=(ASAN_OPTIONS="$asan_options")
fi
"${environment[@]}" "$env_path" -0 >"$scratch/environment" 2>>"$scratch/tools.err" ||
  setup_failure "the program's environment could not be written"
# The last tool, run in the C locale, in which it has nothing to say of
# the locale: the program's environment and its standard error (a FIFO,
# opened for reading and writing: an open for writing alone would wait
# for ever for a reader that a killed runner's end took away), then the
# program in its place. Until then what the tools say goes to the
# harness; the mark "started" says that they reached the program.
handover=(--environment "$scratch/environment" --error "$scratch/err.pipe" --started "$scratch/started")
# The program inherits ignored signals; the rest are at their default.
at_default=(PIPE XFSZ)
for signal in "${ignore[@]}"; do
  at_default=("${at_default[@]/$signal/}")
done
default=$(printf '%s,' "${at_default[@]}" | tr -s , | sed 's/^,//; s/,$//')
[[ -n $fsize ]] && add prlimit --fsize="$fsize" --core=0 --
add env ${default:+--default-signal="$default"}
((${#ignore[@]})) && run+=(--ignore-signal="$(IFS=,; echo "${ignore[*]}")")
case $argv in
  normal)
    # shellcheck disable=SC2016 # perl's own variables
    add env LC_ALL=C perl -e 'my %o; while ($ARGV[0] =~ /^--(\w+)$/) { shift; $o{$1} = shift }
shift;
open my $e, "<", $o{environment} or die "$o{environment}: $!\n";
my @pairs = do { local $/ = "\0"; map { chomp; $_ } <$e> };
open my $tools, ">&", \*STDERR or die "dup: $!\n";
open my $m, ">", $o{started} or die "$o{started}: $!\n";
close $m;
%ENV = map { split /=/, $_, 2 } @pairs;
open STDERR, "+<", $o{error} or die "$o{error}: $!\n";
{ exec { $ARGV[0] } @ARGV }
unlink $o{started};
print $tools "exec $ARGV[0]: $!\n";
exit 127' -- "${handover[@]}" -- "${command[@]}" "${args[@]}"
    ;;
  none)
    add env LC_ALL=C python3 -c 'import ctypes, os, signal, sys
o = dict(zip(sys.argv[1:7:2], sys.argv[2:7:2]))
with open(o["--environment"], "rb") as f:
    pairs = [pair for pair in f.read().split(b"\0") if pair]
open(o["--started"], "wb").close()
# python3 ignores these at its start; the case says what the program inherits.
for name in ("SIGPIPE", "SIGXFSZ"):
    signal.signal(getattr(signal, name), signal.SIG_IGN if name in sys.argv[8].split(",") else signal.SIG_DFL)
tools = os.dup(2)
error = os.open(o["--error"], os.O_RDWR)
os.dup2(error, 2)
libc = ctypes.CDLL(None, use_errno=True)
libc.execve(os.fsencode(sys.argv[9]), (ctypes.c_char_p * 1)(), (ctypes.c_char_p * (len(pairs) + 1))(*pairs, None))
os.unlink(o["--started"])
os.write(tools, ("execve: " + os.strerror(ctypes.get_errno()) + "\n").encode())
sys.exit(127)' "${handover[@]}" --ignore "$(IFS=,; echo "${ignore[*]/#/SIG}")" "${command[0]}"
    ;;
  *) setup_failure "unknown argv=$argv" ;;
esac
# Standard error is a pipe too, which a file-size limit does not cut.
# The program opens it by its path; this shell holds it open (8) for as
# long as the run lasts, so that its reader sees no end before the run's.
fifo "$scratch/err.pipe"
exec 8<>"$scratch/err.pipe"
copy_from_fifo "$scratch/err.pipe" "$scratch/err"
err_reader=$!
# What the tools say goes to a file of their own, shown where the case
# fails; this shell's own report of a run that a signal ended, nowhere.
{ "${run[@]}" </dev/null >/dev/null 2>>"$scratch/tools.err" 5>&- 6>&- 8>&-; } 2>/dev/null
status=$?
exec 4>&- 8>&-
copies=0
wait "$err_reader" || copies=$?
[[ -n ${reader:-} ]] && { wait "$reader" || copies=$?; }
# A tool of the harness that failed before the program ran (timeout that
# could not fork, a tool that could not start) is the harness's fault, as
# is a copy of the program's output that could not be written.
[[ -e $scratch/started ]] ||
  setup_failure "the harness's tools did not start the program (status $status)"
((copies == 0)) || setup_failure "the copy of the program's output failed (status $copies)"
((status != 124)) || failed "still running after $timeout s"
got_out=$(cat "$out" 2>/dev/null; echo .)
got_out=${got_out%.}
got_err=$(cat "$scratch/err"; echo .)
got_err=${got_err%.}

line_end=$'\n'
$windows && line_end=$'\r\n'
# The expected line, from its one home, ending as the platform ends lines.
report=$(cat "$here/../expected-report")$line_end
start='total-report: write error: '
show() { printf '%q' "$1"; }
if $one_write; then
  [[ -e $scratch/writes ]] || setup_failure "strace left no trace of the run"
  writes=$(grep -cF '/err.pipe>,' "$scratch/writes")
  ((writes == 1)) || failed "standard error took $writes writes, not one: $(show "$got_err")
$(grep -F '/err.pipe>,' "$scratch/writes")"
  passed
fi
case $expect in
  report)
    ((status == 0)) || failed "exit status $status, not 0"
    [[ $got_out == "$report" ]] || failed "standard output $(show "$got_out"), not $(show "$report")"
    [[ -z $got_err ]] || failed "standard error $(show "$got_err"), not empty"
    if [[ $stdin == endless ]]; then
      # What is there to read, at once.
      left=$(dd bs=64 count=1 iflag=nonblock status=none <&3 2>/dev/null)
      [[ $left == input ]] || failed "standard input was read"
    fi
    ;;
  E*)
    errno=${expect%%/*}
    text=$(LC_ALL=C perl -MPOSIX -e 'print strerror(&{"POSIX::$ARGV[0]"}())' "$errno") ||
      setup_failure "no errno $errno"
    case $expect in
      */report) arrived=$report ;;
      */cut) arrived=${report:0:$fsize} ;;
      *) arrived= ;;
    esac
    ((status == 1)) || failed "exit status $status, not 1"
    [[ $got_err == "$start$text$line_end" ]] ||
      failed "standard error $(show "$got_err"), not $(show "$start$text$line_end")"
    [[ $got_out == "$arrived" ]] || failed "standard output $(show "$got_out"), not $(show "$arrived")"
    ;;
  error)
    ((status == 1)) || failed "exit status $status, not 1"
    [[ $got_err == "$start"*"$line_end" && ${got_err%"$line_end"} != *$'\n'* ]] ||
      failed "standard error $(show "$got_err"), not one line that starts $(show "$start")"
    ;;
  SIG*)
    signal=$(kill -l "${expect#SIG}")
    ((status == 128 + signal)) || failed "exit status $status, not killed by $expect"
    [[ -z $got_err ]] || failed "standard error $(show "$got_err"), not empty"
    ;;
  *) setup_failure "unknown expectation $expect" ;;
esac
passed
