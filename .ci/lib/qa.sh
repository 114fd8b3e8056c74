# shellcheck shell=bash
# shellcheck disable=SC2154 # scratch and logs are the sourcing script's
# The Debian packages of this tree, built and checked by the archive's own
# tools as an upload to unstable, in chroots of unstable made by
# .ci/lib/mmdebstrap (buildd variant, in unshare mode): the commands of the QA
# lanes' rows of .ci/data/plan, a function each, which say how:
#   - sbuild in unshare mode, as a buildd builds, with lintian after it,
#     then blhc on its log, as the archive runs it; autopkgtest on what it
#     built, in autopkgtest's unshare backend;
#   - sbuild --arch for an architecture that this machine runs, in a chroot
#     of its own, with the tests;
#   - sbuild --host, a cross build, its program run under qemu-user;
#   - piuparts, of the built packages' upgrade;
#   - reprotest, with its default variations, on this machine.
# Sourced by .ci/run, with $scratch (the run's own directory, removed at
# its end) set. The QA's files are in SCRATCH/qa, made by qa_user, which
# comes first; its steps find their input there, each after the row that
# made it (the plan's NEEDS).
# mmdebstrap, sbuild and autopkgtest run as an unprivileged user, who
# exists only in the run's own mount namespace (.ci/lib/private-user), its home
# among the QA's files: the machine's users, groups and homes stay as they
# are, and any number of runs go at once. Runs as root, on Debian, with
# the packages of .ci/data/packages.

qa=$scratch/qa
qa_user=total-report-qa
# Where an upload goes, and so where the packages are built.
qa_suite=sid

# qa_env: in a step, the QA's version, distribution and source package,
# and the variables that each of its tools reads: their temporary files go
# with the QA's files; sbuild's unpacked chroots too, which its own
# configuration puts in /tmp whatever TMPDIR says.
qa_env() {
  local changelog
  export TMPDIR=$qa/tmp SBUILD_CONFIG=$qa/sbuild.conf SOURCE_DATE_EPOCH
  # The newest entry's fields, read once.
  changelog=$(dpkg-parsechangelog)
  SOURCE_DATE_EPOCH=$(sed -n 's/^Timestamp: //p' <<<"$changelog")
  version=$(sed -n 's/^Version: //p' <<<"$changelog")
  distribution=$(sed -n 's/^Distribution: //p' <<<"$changelog")
  dsc=$qa/source/total-report_$version.dsc
  # piuparts' next revision, as dch --increment counts it.
  next=${version%-*}-$((${version##*-} + 1))
}

# shown COMMAND...: COMMAND, first shown on standard error as a shell
# takes it, so that each step's log says what it ran, with its flags.
shown() {
  echo "+ ${*@Q}" >&2
  "$@"
}
# as_qa_user COMMAND...: COMMAND as the unprivileged user, with the
# variables that sbuild passes on into a build; shown.
as_qa_user() {
  echo "+ (as $qa_user) ${*@Q}" >&2
  runuser -u "$qa_user" -- env TMPDIR="$TMPDIR" SBUILD_CONFIG="$SBUILD_CONFIG" \
    SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-}" "$@"
}

# qa_user: the QA's files, and its user, whose they are, in the run's
# mount namespace; sbuild's configuration.
qa_user() {
  qa_env
  rm -rf --one-file-system "$qa"
  # The user must reach the files of sbuild, mmdebstrap and autopkgtest:
  # the way to them is open to it.
  chmod 0755 "$scratch"
  mkdir -m 0755 "$qa" "$qa/tmp" "$qa/home"
  .ci/lib/private-user "$qa_user" "$qa/home"
  chown "$qa_user:" "$qa" "$qa/tmp" "$qa/home"
  # The builds' tests have the host's requirements, but for what a
  # buildd's build cannot do: mount a FUSE file system (sbuild's chroot
  # has no /dev/fuse, as the buildds' have none), run a consumer as
  # another user (the build is unprivileged), and make a mount namespace
  # (its chroot is in a user namespace already).
  # Unstable's lintian, pedantic, an error or a warning failing it, and
  # sbuild with it, each override shown with its reason.
  cat >"$SBUILD_CONFIG" <<CONFIG
\$unshare_tmpdir_template = '$TMPDIR/sbuild.XXXXXXXXXX';
\$build_environment = { 'TOTAL_REPORT_TEST_REQUIRE' => '$(.ci/lib/requirements-without fuse another_user mount_namespace)' };
\$lintian_opts = ['--pedantic', '-I', '-E', '--show-overrides', '--fail-on', 'error,warning'];
\$lintian_require_success = 1;
CONFIG
}

# qa_source: the source package, from the tracked files and the release
# tarball.
qa_source() {
  qa_env
  echo "the source package: $version; piuparts' next revision: $next"
  .ci/lib/copy-tracked "$qa/source/total-report"
  .ci/orig-tarball "$qa/source"
  (cd "$qa/source/total-report" && dpkg-source -b .)
}

# qa_chroot ARCH [OPTION...]: a buildd chroot of unstable of ARCH, made by
# the user, its package lists kept so that each build has little to fetch;
# OPTION is mmdebstrap's. A chroot for cross builds needs its own apt
# solver (--include=apt-utils), which sbuild's cross resolver runs: where
# the chroot has none, sbuild copies in this machine's, which needs this
# machine's libapt-pkg. Compressed, by its name: sbuild pipes an
# uncompressed tarball into tar, which stops reading at the archive's end
# marker, so the padding after it can meet a closed pipe and fail the
# build whenever tar ends first; zstd reads all of its input.
qa_chroot() {
  qa_env
  local arch=$1
  shift
  .ci/lib/mmdebstrap --user="$qa_user" "$qa_suite" "$qa/chroot-$arch.tar.zst" --mode=unshare --variant=buildd \
    --architectures="$arch" --skip=cleanup/apt/lists "$@"
}

# qa_sbuild BUILD CHROOT OPTION...: sbuild in unshare mode, in the chroot of
# the architecture CHROOT, into QA/BUILD; with lintian after its build or
# not as OPTION says (--run-lintian or --no-run-lintian: sbuild's own
# default is its configuration's). Its log is kept in the lane's logs, as
# total-report_VERSION_BUILD.build.
qa_sbuild() {
  qa_env
  local out=$qa/$1 tarball=$qa/chroot-$2.tar.zst build=total-report_${version}_$1.build status=0
  shift 2
  mkdir -p "$out" && chown "$qa_user:" "$out"
  (cd "$out" && as_qa_user sbuild --chroot-mode=unshare --chroot="$tarball" \
    --dist="$distribution" --no-clean-source --no-run-piuparts "$@" "$dsc") || status=$?
  [[ ! -e $out/$build ]] || cp -L "$out/$build" "$logs/$build"
  ((status == 0)) || { tail -n 100 "$logs/$build"; echo "sbuild failed; its log: $logs/$build"; exit 1; }
}

# qa_sbuild_ran BUILD CHECK: sbuild's summary in its log for BUILD says that
# CHECK (Lintian) ran and passed: sbuild says nothing of a check that it
# was not told to run.
qa_sbuild_ran() {
  qa_env
  local build=$logs/total-report_${version}_$1.build
  grep -E "^$2: " "$build" || { echo "sbuild did not run $2: see $build"; exit 1; }
  grep -Eq "^$2: (pass|info)$" "$build" || { echo "$2 did not pass: see $build"; exit 1; }
}

# qa_autopkgtest BUILD CHROOT: autopkgtest, by the user, on the packages
# built into QA/BUILD, in its unshare backend in the chroot of the
# architecture CHROOT, with nothing of this machine's environment, as on
# ci.debian.net; its summary in QA/BUILD/autopkgtest-summary.
qa_autopkgtest() {
  qa_env
  as_qa_user autopkgtest "$dsc" "$qa/$1/total-report_${version}_$1.changes" \
    --summary-file="$qa/$1/autopkgtest-summary" -- unshare --tarball="$qa/chroot-$2.tar.zst"
}

# qa_autopkgtest_passed BUILD: each test of debian/tests/control passed, by
# autopkgtest's summary: a test that autopkgtest never ran, or skipped, is
# not in it as passed.
qa_autopkgtest_passed() {
  local test tests summary=$qa/$1/autopkgtest-summary
  cat "$summary"
  mapfile -t tests < <(.ci/lib/autopkgtest-names debian/tests/control)
  ((${#tests[@]})) || { echo "debian/tests/control names no test"; exit 1; }
  for test in "${tests[@]}"; do
    grep -Eq "^$test +PASS" "$summary" || { echo "autopkgtest: $test did not pass"; exit 1; }
  done
}

# qa_tests_passed BUILD: the build of BUILD ran its tests, and they passed.
qa_tests_passed() {
  qa_env
  grep '^100% tests passed' "$logs/total-report_${version}_$1.build"
}

# qa_blhc BUILD: blhc as the archive runs it, which prints nothing on a
# clean log, on sbuild's log for BUILD up to what sbuild ran after the
# build.
qa_blhc() {
  qa_env
  local build=$logs/total-report_${version}_$1.build report
  grep -q '^| Post Build ' "$build" || { echo "no Post Build in $build"; exit 1; }
  sed '/^| Post Build /q' "$build" >"$build.blhc"
  report=$(shown blhc --buildd "$build.blhc")
  [[ -z $report ]] || { echo "$report"; exit 1; }
}

# qa_next BUILD: for piuparts' upgrade alone, the packages of BUILD as the
# next revision's, in QA/next: their version, and the exact version that
# one of them asks of another, made that.
qa_next() {
  qa_env
  local deb unpacked=$qa/next/unpacked
  rm -rf "$qa/next" && mkdir "$qa/next"
  for deb in "$qa/$1"/*.deb; do
    dpkg-deb -R "$deb" "$unpacked"
    sed -i "s/^Version: $version\$/Version: $next/; s/(= $version)/(= $next)/g" "$unpacked/DEBIAN/control"
    grep -qx "Version: $next" "$unpacked/DEBIAN/control" || { echo "$deb: no version $version"; exit 1; }
    dpkg-deb --build "$unpacked" "$qa/next/" >/dev/null
    rm -rf "$unpacked"
  done
  ls "$qa/next"
}

# piuparts passes a test that it could not run, saying so; each must say
# that it passed.
piuparts_passes() { # piuparts_passes TEST OPTION... DEB...
  local test=$1 log=$qa/piuparts.log
  shift
  # debconf's own scratch directory, which unstable's debconf keeps and
  # which this machine's piuparts, older than unstable's, does not yet
  # ignore.
  shown piuparts -d "$qa_suite" --keep-sources-list --ignore=/var/cache/debconf/tmp.ci/ "$@" 2>&1 | tee "$log"
  grep -q "INFO: PASS: $test" "$log" || { echo "piuparts did not pass \"$test\""; exit 1; }
}
# qa_piuparts BUILD: in the buildd chroot of BUILD's architecture, unpacked,
# with a local apt repository that offers the current revision, the
# packages of BUILD: piuparts installs that with apt-get, the next revision
# (qa_next) over it from its files, then purges, and checks what is left:
# its test of the install and purge alone, which would install the same
# packages, adds nothing to that.
qa_piuparts() {
  qa_env
  local base=$qa/piuparts-base
  rm -rf --one-file-system "$base" && mkdir "$base"
  tar -C "$base" -xf "$qa/chroot-$1.tar.zst"
  mkdir "$base/srv/current"
  cp "$qa/$1"/*.deb "$base/srv/current/"
  (cd "$base/srv/current" && dpkg-scanpackages . >Packages 2>/dev/null)
  echo "deb [trusted=yes] file:/srv/current ./" >"$base/etc/apt/sources.list.d/current.list"
  piuparts_passes "Installation, upgrade and purging tests." \
    --existing-chroot="$base" --no-install-purge-test "$qa/next"/*.deb
  rm -rf --one-file-system "$base"
}

# qa_cross_unpacked HOST: the packages cross-built for HOST (in QA/HOST),
# and unstable's C and C++ libraries of HOST, unpacked for qemu_run.
qa_cross_unpacked() {
  local deb
  for deb in "$qa/$1"/{total-report,libtotal-report1}_*.deb; do dpkg-deb -x "$deb" "$qa/$1/root"; done
  .ci/lib/mmdebstrap "$qa_suite" "$qa/$1/libraries" --mode=root --variant=extract --architectures="$1" \
    --include=libc6,libstdc++6 --hook-dir=/usr/share/mmdebstrap/hooks/merged-usr
}
# qemu_run HOST: the program of the cross-built package for HOST, under
# qemu-user, with that package's library and its architecture's C and
# C++ libraries, unpacked from unstable; the libraries' directory named
# too, for the loader would read this machine's cache, which names its
# own libraries of the architecture.
qemu_run() {
  local host=$1 multiarch triplet qemu
  multiarch=$(dpkg-architecture -a "$host" -qDEB_HOST_MULTIARCH 2>/dev/null)
  triplet=$(dpkg-architecture -a "$host" -qDEB_HOST_GNU_TYPE 2>/dev/null)
  case ${triplet%%-*} in
  i686) qemu='qemu-i386' ;;
  powerpc64le) qemu='qemu-ppc64le' ;;
  arm) qemu='qemu-arm' ;;
  *) qemu="qemu-${triplet%%-*}" ;;
  esac
  QEMU_LD_PREFIX=$qa/$host/libraries \
    LD_LIBRARY_PATH=$qa/$host/root/usr/lib/$multiarch:$qa/$host/libraries/usr/lib/$multiarch \
    "$qemu" "$qa/$host/root/usr/bin/total-report"
}
# qa_cross_prints HOST: the line and status 0.
qa_cross_prints() {
  local status=0
  qemu_run "$1" >"$qa/$1/stdout" || status=$?
  echo "$1: [$(od -An -c "$qa/$1/stdout")], status $status"
  if ((status != 0)) || ! cmp -s tests/expected-report "$qa/$1/stdout"; then
    echo "$1: not the line with status 0"
    exit 1
  fi
}
# qa_cross_full HOST: on a full device, the error line and status 1.
qa_cross_full() {
  local status=0 err
  err=$(qemu_run "$1" 2>&1 >/dev/full) || status=$?
  echo "$1, into /dev/full: [$err], status $status"
  [[ $status == 1 && $err == "total-report: write error: No space left on device" ]] ||
    { echo "$1: not the error line with status 1"; exit 1; }
}

# qa_reprotest: two builds of the source package, the second varied in
# every way that reprotest knows, without the tests; on this machine
# (reprotest's chroot server cannot make the user namespace that its
# domain_host variation needs), as root. Its diffoscope report is in its
# log.
qa_reprotest() {
  qa_env
  # Its variations build as root in a user namespace, which may write only
  # where root owns the directory.
  mkdir -m 1777 "$qa/reprotest-tmp"
  cd "$qa/source" || exit
  TMPDIR=$qa/reprotest-tmp shown reprotest --store-dir "$qa/reprotest" \
    --auto-preset-expr '_.prepend.build_command("export DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck; ")' \
    "total-report_$version.dsc"
}
