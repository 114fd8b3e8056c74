# shellcheck shell=bash
# Packages, for the scripts that install them as root, on this machine or
# in a release's chroot. Sourced from the tree's top.
#
# ci_packages KIND...: the packages of .ci/data/packages' lines of those
# KINDs (releases, presets, host), a line each; with releases, the
# packages of the tests' needs too, from tests/needs, their one home.
ci_packages() {
  local kinds
  kinds=$(IFS='|'; echo "$*")
  sed -En "s/^($kinds): //p" .ci/data/packages | tr ' ' '\n'
  if [[ " $* " == *" releases "* ]]; then
    # shellcheck source=tests/needs.sh
    (. tests/needs.sh && needs_rows tests/needs) | awk '$2 != "-" { print $2 }' | tr ',' '\n'
  fi
}
# ci_requirements: TOTAL_REPORT_TEST_REQUIRE for CI, every need of
# tests/needs, comma-separated; fails where it names none.
ci_requirements() {
  local needs
  # shellcheck source=tests/needs.sh
  needs=$(. tests/needs.sh && needs_rows tests/needs | cut -d' ' -f1 | paste -sd, -)
  [[ -n $needs ]] || { echo "tests/needs names no need" >&2; return 1; }
  echo "$needs"
}
# readme_packages_listed: the README's own apt-get line is among CI's
# packages; fails, naming one that is not.
readme_packages_listed() {
  local listed readme_packages package
  listed=" $(ci_packages releases presets host | tr '\n' ' ') "
  readme_packages=$(sed -n '/^## Requirements$/,/^## /s/^apt-get install //p' README.md)
  [[ -n $readme_packages ]] || { echo "README.md: no apt-get install line under Requirements"; return 1; }
  for package in $readme_packages; do
    [[ $listed == *" $package "* ]] ||
      { echo "README.md installs $package, which neither .ci/data/packages nor tests/needs lists"; return 1; }
  done
}
# apt ARGUMENT...: apt-get without questions, waiting up to 10 minutes for
# another apt, such as a daily job, to let go: of dpkg's lock by apt's own
# option; of the package lists' lock, which apt-get update takes and that
# option does not cover, by trying again.
apt() {
  local tries errors
  errors=$(mktemp)
  for ((tries = 1; ; tries++)); do
    if DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600 "$@" 2>"$errors"; then
      rm -f "$errors"
      return 0
    fi
    cat "$errors" >&2
    if ((tries == 60)) || ! grep -q '^E: Could not get lock' "$errors"; then
      rm -f "$errors"
      return 1
    fi
    echo "== another apt holds its lock: trying again in 10 s"
    sleep 10
  done
}
# installed PACKAGE: whether PACKAGE is installed.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q '^install ok installed$'; }
