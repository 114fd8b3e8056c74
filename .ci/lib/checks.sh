# shellcheck shell=bash
# shellcheck disable=SC2154 # checkout, copy and lanes_nice are the sourcing script's
# The commands of the rows of .ci/data/plan that run on this machine
# (host) and in the README's copy of this tree (copy) and are more than one
# command, a function each. Sourced by .ci/lib/row.sh, with $checkout (this
# tree), $copy (the README's copy of it, which readme_commands makes) and
# $lanes_nice (the lanes' niceness) set; each runs as a step
# (.ci/lib/step.sh), in a subshell of its own, a copy row's in the copy
# (in_copy).

# The user's build, the default preset's, in the copy.
user_build=build

# in_copy COMMAND...: COMMAND in the README's copy of the tree.
in_copy() {
  cd "$copy" || exit
  "$@"
}

# expect_hardened_link PROGRAM: linked with -z relro -z now, so that its
# relocations are resolved at start and then made read-only.
expect_hardened_link() {
  local dynamic
  dynamic=$(readelf -d "$1")
  if ! grep -qE '\(FLAGS\) +BIND_NOW' <<<"$dynamic" ||
    ! grep -qE '\(FLAGS_1\) +Flags:.* NOW' <<<"$dynamic" ||
    ! readelf -lW "$1" | grep -q GNU_RELRO; then
    echo "$dynamic"
    echo "$1 is not linked with -z relro -z now"
    exit 1
  fi
}

# not_empty WHAT ITEM...: a tool given no files may read standard input and
# pass, so an empty list fails here.
not_empty() {
  (($# > 1)) || { echo "no $1 found"; exit 1; }
}

# source_date: SOURCE_DATE_EPOCH from debian/changelog, for the steps from
# the archive's on, as for a package's build.
source_date() {
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -S Timestamp)
  export SOURCE_DATE_EPOCH
}

# The README's commands as a user types them, from a fresh copy of the
# tree: the user's build and run, the tests (the test preset's workflow),
# the install into ~/.local and a program of the user's own built against
# it. Every later step runs in that copy too, so that each preset is built
# once and from the tracked files alone. The user's build is the default
# preset's, checked here and used by later steps. The copy is in a path
# with a blank and a letter beyond ASCII, as a user's may be.
readme_commands() {
  .ci/readme-commands --read-only-tree build-ci "$copy"
  cd "$copy" || exit
  # The default build is a static PIE; the dynamic one, later, a PIE.
  file "$user_build/total-report" | grep -q 'static-pie linked' ||
    { file "$user_build/total-report"; echo "the default build is no static PIE"; exit 1; }
  expect_hardened_link "$user_build/total-report"
  # The user's build is hardened without any flag of the user's.
  local flag
  for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=3; do
    ninja -C "$user_build" -t commands total-report | grep -F main.cpp | grep -qF -- " $flag " ||
      { echo "the default build compiles main.cpp without $flag"; exit 1; }
  done
}

# workflow PRESET: every preset is configured afresh, so a stale cache
# cannot hide a fault.
workflow() { cmake --workflow --preset "$1" --fresh; }

dynamic() {
  cmake --preset dynamic --fresh
  cmake --build --preset dynamic
  readelf -h build-dynamic/total-report | grep -q 'Type: *DYN' ||
    { echo "the dynamic build is no PIE"; exit 1; }
  expect_hardened_link build-dynamic/total-report
}

# As debrepro and reprotest vary the time: the test runner, and so each
# case's script, preloaded with faketime, the file times left as they are;
# the black-box cases.
dynamic_faketime() {
  NO_FAKE_STAT=1 faketime '+395 days' ctest --test-dir build-dynamic -R '^blackbox/' --output-on-failure \
    --no-tests=error -j "$(nproc)"
}

aarch64() {
  workflow aarch64
  expect_hardened_link build-aarch64/total-report
}

# As where qemu-user is not installed: the toolchain sets no emulator.
aarch64_no_emulator() {
  local no_emulator=build-aarch64-no-emulator
  cmake --fresh -S . -B "$no_emulator" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    --toolchain cmake/toolchains/aarch64-linux-gnu.cmake \
    -DTOTAL_REPORT_QEMU_AARCH64=OFF -DTOTAL_REPORT_BUILD_TESTS=ON
  cmake --build "$no_emulator"
  file "$no_emulator/total-report" | grep -q 'ARM aarch64.*static-pie linked' ||
    { echo "no aarch64 static PIE"; exit 1; }
  (cd "$no_emulator" && ctest -N) | grep -q '^Total Tests: 0$' ||
    { echo "tests that need an emulator were added"; exit 1; }
}

# dpkg-source leaves the presets' build directories out (debian/source/options).
debian_source() {
  "$checkout/.ci/orig-tarball" ..
  dpkg-source -b .
}

clang_format() {
  local sources
  mapfile -t sources < <(git -C "$checkout" ls-files '*.cpp' '*.hpp' '*.c' '*.h')
  not_empty "C or C++ sources" "${sources[@]}"
  clang-format --dry-run --Werror "${sources[@]}"
}

clang_tidy() {
  grep -q '"file":' build-dev/compile_commands.json ||
    { echo "build-dev/compile_commands.json names no file"; exit 1; }
  # It checks every file of compile_commands.json, in parallel; .clang-tidy
  # makes each warning an error, and any error fails it.
  run-clang-tidy -p build-dev -j "$(nproc)" -quiet
}

man_lint() {
  local lint
  lint=$(groff -man -ww -z "$user_build/total-report.1" 2>&1
    mandoc -Tlint "$user_build/total-report.1" 2>&1)
  if [[ -n $lint ]]; then
    echo "$lint"
    exit 1
  fi
}

# Every tracked shell script: named *.sh, or a sh or bash #! line.
shell_scripts() {
  local scripts
  mapfile -t scripts < <(git -C "$checkout" ls-files | while read -r file; do
    if [[ $file == *.sh ]] || head -n 1 "$file" | grep -qE '^#!.*\b(ba)?sh\b'; then
      echo "$file"
    fi
  done)
  not_empty "shell scripts" "${scripts[@]}"
  shellcheck -x "${scripts[@]}"
}

# The same bytes from another path, umask, time zone and locale.
elsewhere() { (umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C LANG=C "$@"); }

reproducible_archive() {
  local archives archive
  source_date
  (cd "$user_build" && rm -f ./*.tar.gz && cpack -G TGZ >/dev/null)
  rm -rf build-elsewhere && "$checkout/.ci/lib/copy-tracked" build-elsewhere/other/path/total-report
  (cd build-elsewhere/other/path/total-report &&
    elsewhere cmake --preset default >/dev/null &&
    elsewhere cmake --build --preset default >/dev/null &&
    cd build && elsewhere cpack -G TGZ >/dev/null)
  archives=("$user_build"/*.tar.gz)
  for archive in "${archives[@]}"; do
    cmp "$archive" "build-elsewhere/other/path/total-report/build/${archive##*/}"
    sha256sum "$archive"
  done
}

# The archive of reproducible_archive, unpacked beside the copy, whose
# path's letter beyond ASCII Meson cannot read in pkgconf's output.
unpacked_archive() {
  local archives unpacked="$checkout/build-ci/unpacked/a prefix" cmake_version
  source_date
  archives=("$user_build"/*.tar.gz)
  cmake_version=$(sed -n 's/^  VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
  rm -rf "$checkout/build-ci/unpacked" && mkdir -p "$unpacked"
  tar -xzf "${archives[0]}" -C "$unpacked" --strip-components=1
  "$unpacked/bin/total-report" | cmp -s - tests/expected-report ||
    { echo "the unpacked program did not write its line"; exit 1; }
  CMAKE_PREFIX_PATH=$unpacked PKG_CONFIG_PATH=$unpacked/lib/pkgconfig \
    tests/install/check-consumers.sh "$unpacked" "$cmake_version" build-unpacked/consumers
}

benchmark() {
  source_date
  bench/startup.sh --quick
}

# The presets' builds go into build directories, and nothing else may
# write into the tree: what is there but those is what was copied, with
# the contents it had.
nothing_written() {
  local written changed
  written=$(comm -13 <(git -C "$checkout" ls-files | sort) \
    <(find . -path './build*' -prune -o ! -type d -print | sed 's|^\./||' | sort))
  [[ -z $written ]] || { echo "$written"; echo "written into the source tree by this run"; exit 1; }
  changed=$( (cd "$checkout" && git ls-files -z | xargs -0 sha256sum --) |
    sha256sum --check --quiet 2>&1) ||
    { echo "$changed"; echo "the source tree's files changed by this run"; exit 1; }
}

# Where users run the README's tests, on the test preset's build that the
# readme row made: each place gives its true verdict.
tests_build=build-test
# tests_here [WRAPPER...] [-- CTEST_ARGUMENT...]: ctest on that build, run
# by WRAPPER; its output in $output, its summary shown.
tests_here() {
  local wrapper=() status=0
  while (($#)) && [[ $1 != -- ]]; do wrapper+=("$1"); shift; done
  (($#)) && shift
  output=$("${wrapper[@]}" ctest --test-dir "$tests_build" --no-tests=error -j "$(nproc)" "$@" 2>&1) ||
    status=$?
  sed -n '/tests passed/,$p' <<<"$output"
  return "$status"
}
# passes STATUS [TEST...]: the run passed, no set-up failure is listed,
# and no skip but those that the platform rules out and those of the TESTs.
passes() {
  local status=$1 others
  shift
  others=$(sed -n '/^Skipped here, and why:$/,/^[^ ]/s/^  \([^:]*\): .*/\1/p' <<<"$output" |
    grep -vxF -f <(printf '%s\n' "$@") |
    grep -vxF -f <(sed -n 's/^  \([^:]*\): platform: .*/\1/p' <<<"$output")) || true
  if ((status)) || grep -q '^Set-up failures' <<<"$output" || [[ -n $others ]]; then
    echo "$output"
    echo "the tests did not all pass${others:+: skipped, }${others//$'\n'/, }"
    exit 1
  fi
}
# shows TEXT: ctest's output shows TEXT, else the verdict is not the one
# that the place should give.
shows() {
  grep -qF -- "$1" <<<"$output" || { echo "$output"; echo "ctest's output does not show: $1"; exit 1; }
}

# A locale that is not there, as ssh from a desktop brings, and ctest's
# output of each failure, as debhelper has it.
tests_in_a_foreign_shell() {
  local status=0
  LANG=xx_YY.UTF-8 LC_ALL=xx_YY.UTF-8 CTEST_OUTPUT_ON_FAILURE=1 tests_here || status=$?
  passes "$status"
}

# Root in a user namespace that maps no other user, as in a rootless
# container: every test passes but the one as another user, which skips.
tests_as_namespace_root() {
  local status=0
  TOTAL_REPORT_TEST_REQUIRE=$("$checkout/.ci/lib/requirements-without" another_user) tests_here unshare --user --map-root-user ||
    status=$?
  passes "$status" install_under_umask_077_used_by_another_user
  shows "install_under_umask_077_used_by_another_user: another_user: root cannot run a program as nobody here"
}

# Root with a TMPDIR that nobody else may enter (libpam-tmpdir's): the
# test as another user skips, naming the place.
tests_with_a_private_tmpdir() {
  local tmp status=0
  tmp=$(mktemp -d)
  TMPDIR=$tmp TOTAL_REPORT_TEST_REQUIRE=$("$checkout/.ci/lib/requirements-without" another_user) \
    tests_here -- -R '^install_under_umask_077_used_by_another_user$' || status=$?
  rmdir "$tmp"
  passes "$status" install_under_umask_077_used_by_another_user
  shows "another_user: nobody cannot reach $tmp/"
}

# A second run in the build directory while one runs: it stops at once,
# naming the first, which passes.
tests_twice_at_once() {
  local first status=0 holder=$tests_build/Testing/Temporary/one-run.holder i
  rm -f "$holder"
  ctest --test-dir "$tests_build" -R '^blackbox_killed_leaves_nothing$' >"$tests_build/first-run.log" 2>&1 &
  first=$!
  for ((i = 0; i < 300; i++)); do
    [[ -s $holder ]] && break
    sleep 0.1
  done
  [[ -s $holder ]] || { echo "the first run did not take the build directory"; exit 1; }
  tests_here -- -R '^blackbox/NoArguments$' && { echo "the second run passed"; exit 1; }
  shows "SET-UP FAILURE: another ctest run, pid $first, started"
  wait "$first" || status=$?
  output=$(cat "$tests_build/first-run.log")
  rm -f "$tests_build/first-run.log"
  passes "$status"
}

# A full disk under the cases' scratch directory: a set-up failure, not the
# program's.
tests_on_a_full_disk() {
  local scratch=$tests_build/tests/blackbox/scratch
  # shellcheck disable=SC2016 # expanded by the inner sh
  tests_here unshare --mount --propagation private sh -c \
    'mount -t tmpfs -o size=32k tmpfs "$0" && { head -c 1M /dev/zero >"$0/filled" 2>/dev/null; exec "$@"; }' \
    "$scratch" -- -R '^blackbox/OutputToAFile$' &&
    { echo "a case passed on a full disk"; exit 1; }
  shows "blackbox/OutputToAFile: OutputToAFile: no room in the scratch directory"
  ! grep -qF "OutputToAFile: FAILED:" <<<"$output" || { echo "$output"; echo "the full disk read as the program's failure"; exit 1; }
}

# The kill sweep at the lowest priority, on a core that a busy loop fills
# at the priority of CI's lanes, which it takes its share from as they do:
# it checks as much as on an idle machine.
tests_of_a_starved_sweep() {
  local core hog status=0
  core=$(taskset -cp $$ | sed 's/.*: //; s/[-,].*//')
  taskset -c "$core" nice -n "${lanes_nice:?}" timeout 300 sh -c 'while :; do :; done' &
  hog=$!
  tests_here taskset -c "$core" nice -n 19 -- -V -R '^(blackbox_killed_leaves_nothing|control/kill_sweep_.*)$' ||
    status=$?
  kill "$hog"
  grep -F 'kill-sweep:' <<<"$output"
  passes "$status"
}
