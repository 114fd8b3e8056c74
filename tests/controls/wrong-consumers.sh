#!/bin/sh
# Runs check-consumers.sh's route on something made wrong in one way, for
# the route's check to fail:
#   any-version  the install under PREFIX, copied, its CMake package's
#                version file one that accepts any version (cmake route)
#   any-method   a consumer that has Meson find the library by CMake
#                whatever method it is asked for, and does not check which
#                found it (meson route)
#
# usage: wrong-consumers.sh any-version|any-method PREFIX VERSION WORK_DIR
#   WORK_DIR  made afresh
set -eu
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/needs.sh
. "$tests_dir/needs.sh"
[ $# -eq 4 ] || setup_failure "usage: wrong-consumers.sh any-version|any-method PREFIX VERSION WORK_DIR"
wrong=$1 prefix=$2 version=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
case $wrong in
  any-version)
    cp -R "$prefix" "$work/prefix"
    file=$(find "$work/prefix" -name total_report-config-version.cmake)
    [ -n "$file" ] || setup_failure "no total_report-config-version.cmake under $prefix"
    cat >"$file" <<VERSION
set(PACKAGE_VERSION "$version")
set(PACKAGE_VERSION_COMPATIBLE TRUE)
VERSION
    CMAKE_PREFIX_PATH=$work/prefix exec sh "$tests_dir/install/check-consumers.sh" \
      "$work/prefix" "$version" "$work/consumers" cmake
    ;;
  any-method)
    mkdir "$work/tests"
    cp -R "$tests_dir/install" "$work/tests/install"
    cp "$tests_dir/needs" "$tests_dir/needs.sh" "$work/tests/"
    build=$work/tests/install/consumer/meson.build
    sed -i -e "s/method: get_option('method')/method: 'cmake'/" -e '/^if total_report.type_name/,/^endif$/d' "$build"
    ! grep -q "get_option('method')," "$build" || setup_failure "the consumer still asks for the method"
    exec sh "$work/tests/install/check-consumers.sh" "$prefix" "$version" "$work/consumers" meson
    ;;
  *) setup_failure "no wrong consumer $wrong" ;;
esac
