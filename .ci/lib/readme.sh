# shellcheck shell=bash
# The README's blocks, as the scripts that walk it take them.
#
# readme_blocks SECTION LANGUAGE: the blocks of LANGUAGE under the heading
# SECTION, each ended by a NUL (.ci/lib/readme-blocks), into the array block;
# fails where there is none.
readme_blocks() {
  mapfile -d '' -t block < <("$(dirname "${BASH_SOURCE[0]}")/readme-blocks" "$1" "$2")
  ((${#block[@]}))
}
# readme_run BLOCK: BLOCK's commands as a user types them, in this
# directory: each shown as it runs, the first that fails ending it.
readme_run() { bash -e -x -c "$1"; }
