# shellcheck shell=bash
# A release chroot's packages, for the scripts that run in it as root:
# apt ARGUMENT... is apt-get without questions, waiting for dpkg's lock;
# installed PACKAGE says whether PACKAGE is installed.
apt() { DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600 "$@"; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q '^install ok installed$'; }
