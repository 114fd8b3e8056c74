#!/bin/sh
# Builds and runs the outside project in consumer/ against the library
# installed under PREFIX, by each route that the README gives, or by those
# named: cmake (CMake's find_package), pkg-config (a compiler with
# pkg-config's flags) and meson (Meson by pkg-config and by CMake). Each
# finds the library as a user's build does, through CMAKE_PREFIX_PATH and
# PKG_CONFIG_PATH as the caller set them (neither is needed for /usr), must
# find it under PREFIX by that route, and print the expected line. Only a
# consumer that its build gives no run-time path (the compiler's with
# pkg-config's flags, and Meson's by CMake) is run with LD_LIBRARY_PATH.
#
# usage: check-consumers.sh PREFIX VERSION WORK_DIR [ROUTE...]
#   PREFIX    where the library is installed
#   VERSION   the project's version: CMake must accept it and an earlier
#             one of its major version, and turn away a later one and
#             another major version
#   WORK_DIR  made afresh, for the consumers' builds
# The compiler and its flags are the environment's, CXX, CXXFLAGS and
# LDFLAGS, which CMake and Meson read too. Its verdicts are ../needs.sh's:
# without Meson the meson route skips, having checked nothing.
set -eu
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/needs.sh
. "$tests_dir/needs.sh"

if [ $# -lt 3 ]; then
  sed -n 's/^# usage: /usage: /p' "$0" >&2
  exit 2
fi
prefix=$1 version=$2 work=$3
shift 3
routes=${*:-cmake pkg-config meson}
consumer=$(cd "$(dirname "$0")/consumer" && pwd)
expected=$(cat "$consumer/expected-output")
major=${version%%.*}
minor=${version#*.}
minor=${minor%%.*}
requested=$major.$minor
rm -rf "$work"
mkdir -p "$work"
# Absolute, as CMake takes a relative path in a project against the
# project's own directory.
work=$(cd "$work" && pwd)

fail() {
  failed "$@" >&2
}
# under DIR PATH: whether PATH is DIR or lies beneath it.
under() {
  case $2 in "$1" | "${1%/}"/*) return 0 ;; esac
  return 1
}
# check ROUTE PROGRAM: the program prints the expected line.
check() {
  got=$("$2") || fail "$1: $2 exited with status $?"
  [ "$got" = "$expected" ] || fail "$1: printed \"$got\", not \"$expected\""
  echo "$1: ok"
}

# pc_path NAME: the .pc file's variable NAME, a path, which pkgconf gives
# escaped for a shell, as it writes a blank in it.
pc_path() {
  eval "printf '%s' $(pkg-config --variable="$1" total_report)"
}
# A static library's consumers must not import its function (dllimport on
# Windows): its export mark is empty for them, by a definition that both
# the CMake target and the .pc file carry.
libdir=$(pc_path libdir)
define=
if [ -e "$libdir/libtotal_report.a" ]; then
  define=-DTOTAL_REPORT_STATIC_DEFINE
fi

# with_libdir COMMAND...: COMMAND, with the loader told where the library
# is, for a program that was given no run-time path.
with_libdir() {
  LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} "$@"
}

# The routes, each a function that fails at the first fault.
cmake_route() {
  echo "-- CMake, find_package(total_report $requested)"
  build=$work/cmake
  # Each command is shown with its flags, and no progress line that would
  # stand in for it, so that a build log shows what was run (blhc).
  cmake -S "$consumer" -B "$build" -DTOTAL_REPORT_REQUIRED_VERSION="$requested" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DCMAKE_RULE_MESSAGES=OFF
  found=$(sed -n 's/^total_report_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
  under "$prefix" "$found" || fail "CMake found total_report in $found, not under $prefix"
  # The consumer keeps its own C++ standard: the package asks only for what
  # the header needs.
  commands=$(cat "$build/compile_commands.json")
  case $commands in *-std=c++17*) ;; *) fail "the consumer is not compiled with -std=c++17: $commands" ;; esac
  if printf '%s' "$commands" | grep -Eq -- '-std=(c|gnu)\+\+[2-9][0-9a-z]'; then
    fail "the package raised the consumer's C++ standard: $commands"
  fi
  if [ -n "$define" ]; then
    case $commands in *"$define"*) ;; *) fail "the static library's CMake target lacks $define" ;; esac
  else
    case $commands in *TOTAL_REPORT_STATIC_DEFINE*) fail "the shared library's CMake target defines TOTAL_REPORT_STATIC_DEFINE" ;; esac
  fi
  cmake --build "$build" --verbose
  check "CMake" "$build/consumer"

  # The installed version, and the first of its major version, accepted;
  # a later one of its major version, the next major version and the one
  # before it turned away.
  version_rule "$found" "$version" accept:"$version" accept:"$major.0" \
    refuse:"$major.$((minor + 1))" refuse:"$((major + 1)).0" refuse:"$((major - 1)).0"
  # The same rules where the rules that a version file can have differ, at
  # 1.2.0: the installed version file with its version, wherever it is
  # written as a string, made that, beside a config file that does nothing.
  package=$work/version-1.2.0
  mkdir -p "$package"
  quoted=$(printf '"%s"' "$version" | sed 's/\./\\./g')
  sed "s/$quoted/\"1.2.0\"/g" "$found/total_report-config-version.cmake" \
    >"$package/total_report-config-version.cmake"
  grep -q '^set(PACKAGE_VERSION "1.2.0")$' "$package/total_report-config-version.cmake" ||
    fail "the installed version file sets no PACKAGE_VERSION \"$version\" to change"
  : >"$package/total_report-config.cmake"
  version_rule "$package" 1.2.0 accept:1.0 accept:1.2 refuse:1.3 refuse:2.0 refuse:0.9
}

# version_rule PACKAGE_DIR VERSION RULE...: find_package(total_report
# REQUEST) of the package in PACKAGE_DIR, of VERSION, does as each RULE,
# accept:REQUEST or refuse:REQUEST, says. The project that asks enables no
# language, so that each request costs no compiler checks.
version_rule() {
  rule_package=$1 rule_version=$2
  shift 2
  probe=$work/version-probe
  mkdir -p "$probe"
  cat >"$probe/CMakeLists.txt" <<'PROBE'
cmake_minimum_required(VERSION 3.25)
project(version_probe NONE)
find_package(total_report ${REQUEST} CONFIG REQUIRED PATHS ${PACKAGE} NO_DEFAULT_PATH)
PROBE
  for rule; do
    request=${rule#*:}
    rm -rf "$probe/build"
    if output=$(cmake -S "$probe" -B "$probe/build" -DREQUEST="$request" \
      -DPACKAGE="$rule_package" 2>&1); then
      got=accept
    else
      case $output in
        *"compatible with requested version \"$request\""*) got=refuse ;;
        *) fail "version $rule_version, request $request: failed for another reason: $output" ;;
      esac
    fi
    [ "$got" = "${rule%%:*}" ] ||
      fail "a version file of $rule_version did not ${rule%%:*} a request for $request"
    echo "CMake, version $rule_version, request $request: ${got}s"
  done
  rm -rf "$probe"
}

# Its positional parameters are pkg-config's flags, set inside.
# shellcheck disable=SC2120
pkg_config_route() {
  echo "-- pkg-config"
  pcfiledir=$(pc_path pcfiledir)
  under "$prefix" "$pcfiledir" || fail "pkg-config found total_report.pc in $pcfiledir, not under $prefix"
  got=$(pkg-config --modversion total_report)
  [ "$got" = "$version" ] || fail "pkg-config gives version $got, not $version"
  includedir=$(pc_path includedir)
  if ! under "$prefix" "$includedir" || [ ! -f "$includedir/total_report/sum_of_three.hpp" ]; then
    fail "the .pc file's includedir, $includedir, holds no header of $prefix"
  fi
  if ! under "$prefix" "$libdir" || ! ls "$libdir"/libtotal_report.* >/dev/null 2>&1; then
    fail "the .pc file's libdir, $libdir, holds no library of $prefix"
  fi
  # Without the blanks that pkgconf leaves at either end (pkgconf 2 one in
  # front, where --cflags gives nothing).
  flags=$(pkg-config --cflags --libs total_report | sed 's/^ *//; s/ *$//')
  case $flags in *TOTAL_REPORT_STATIC_DEFINE*) got=-DTOTAL_REPORT_STATIC_DEFINE ;; *) got= ;; esac
  [ "$got" = "$define" ] || fail "pkg-config's flags are wrong on TOTAL_REPORT_STATIC_DEFINE for this library: $flags"
  # pkg-config leaves the system's directories off, as for any package.
  if [ "$prefix" = /usr ]; then
    wanted=${define:+$define }-ltotal_report
    [ "$flags" = "$wanted" ] || fail "pkg-config --cflags --libs total_report: \"$flags\", not \"$wanted\""
  fi
  eval "set -- $flags"
  # shellcheck disable=SC2086 # the environment's flags are words
  "${CXX:-c++}" -std=c++17 ${CXXFLAGS:-} -o "$work/pkg-config-consumer" \
    "$consumer/main.cpp" "$@" ${LDFLAGS:-}
  # It gets no run-time path: the loader is told where a shared library is.
  with_libdir check "pkg-config" "$work/pkg-config-consumer"
}

meson_route() {
  need meson
  # consumer/meson.build fails where another method found the library;
  # Meson's own log says which tool it asked.
  meson_fault=
  for method in pkg-config cmake; do
    echo "-- Meson, dependency('total_report', method: '$method')"
    if ! output=$(meson setup "$work/meson-$method" "$consumer" -Dmethod="$method" \
      -Dtotal_report_version="$requested" 2>&1); then
      echo "$output"
      # pkgconf escapes each byte of a letter beyond ASCII in the paths it
      # gives, and Meson fails to decode them: a fault of Meson's, which
      # ends this round, not the test.
      if [ "$method" = pkg-config ] && printf '%s' "$prefix" | LC_ALL=C grep -q '[^ -~]' &&
        printf '%s' "$output" | grep -q "'utf-8' codec can't decode"; then
        meson_fault="Meson $(meson --version) cannot read pkgconf's escaped bytes of the non-ASCII prefix $prefix ('utf-8' codec can't decode, a Meson bug): its pkg-config round did not run"
        continue
      fi
      fail "Meson, $method: meson setup failed"
    fi
    echo "$output"
    case $method in
      pkg-config) tool="pkg-config executable" ;;
      cmake) tool="CMake executable" ;;
    esac
    asked=$(grep "^Determining dependency 'total_report' with " "$work/meson-$method/meson-logs/meson-log.txt") ||
      fail "Meson, $method: its log names no tool that it asked for total_report"
    echo "Meson's log: $asked"
    [ "$(printf '%s\n' "$asked" | wc -l)" -eq 1 ] ||
      fail "Meson, $method: total_report was looked up by more than one tool: $asked"
    case $asked in
      *" with $tool "*) ;;
      *) fail "Meson, $method: total_report was not looked up with the $tool alone: $asked" ;;
    esac
    meson compile -C "$work/meson-$method"
    # Meson gives a run-time path for what pkg-config found, and none for a
    # library that CMake found.
    if [ "$method" = cmake ]; then
      with_libdir check "Meson, $method" "$work/meson-$method/consumer"
    else
      check "Meson, $method" "$work/meson-$method/consumer"
    fi
  done
  [ -z "$meson_fault" ] || skip platform "$meson_fault"
}

# shellcheck disable=SC2119 # pkg_config_route sets its own parameters
for route in $routes; do
  case $route in
    cmake) cmake_route ;;
    pkg-config) pkg_config_route ;;
    meson) meson_route ;;
    *) fail "no route $route" ;;
  esac
done
