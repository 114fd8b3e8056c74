#!/bin/sh
# The packages of the tests' needs (tests/needs) are declared wherever the
# tests are set up: debian/control's Build-Depends for the build's tests
# (<!nocheck>), debian/tests/control's Depends for autopkgtest's,
# .ci/packages for CI's release chroots, and the README's Requirements,
# where a user reads what to install.
#
# usage: needs-declared.sh SOURCE_DIR
set -u
cd "$1" || exit 99
status=0
undeclared() {
  echo "FAILED: $1 does not name $2, the package of the need $3 (tests/needs)"
  status=1
}
build_depends=$(awk '/^Build-Depends:/ { on = 1; next } on && /^ / { print; next } { on = 0 }' debian/control)
test_depends=$(awk '/^Depends:/ { on = 1; next } on && /^ / { print; next } { on = 0 }' debian/tests/control)
ci_packages=$(sed -n 's/^releases: //p' .ci/packages | tr '\n' ' ')
readme=$(sed -n '/^## Requirements$/,/^## /p' README.md)
rows=$(awk '!/^#/ && NF { print $1, $2 }' tests/needs)
[ -n "$rows" ] || { echo "SET-UP FAILURE: tests/needs lists no need"; exit 99; }
printf '%s\n' "$rows" | {
  while read -r need packages; do
    [ "$packages" = - ] && continue
    for package in $(printf '%s' "$packages" | tr ',' ' '); do
      printf '%s\n' "$build_depends" | grep -qx " $package <!nocheck>," ||
        undeclared "debian/control's Build-Depends" "$package <!nocheck>" "$need"
      printf '%s\n' "$test_depends" | grep -qx " $package," ||
        undeclared "debian/tests/control's Depends" "$package" "$need"
      case " $ci_packages " in *" $package "*) ;; *) undeclared ".ci/packages' releases" "$package" "$need" ;; esac
      case $readme in *"\`$package\`"*) ;; *) undeclared "README.md's Requirements" "\`$package\`" "$need" ;; esac
    done
  done
  [ $status = 0 ] && echo "the packages of tests/needs are declared for the build's tests, autopkgtest, CI and the README"
  exit $status
}
