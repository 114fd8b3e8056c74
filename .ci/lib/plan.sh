# shellcheck shell=bash
# The plan, .ci/data/plan: read_plan reads and checks it, plan_makefile
# writes the rules of a run of some of its rows for GNU make, which runs
# them, each by .ci/lib/row.sh, in the order of their needs. Sourced by
# .ci/run and .ci/self-test, from the tree's top, in bash with set -e.

# The rows, in the plan's order: their lane, name, place, needs (LANE/ROW
# each, those that their place implies too) and command (its words, as
# xargs reads them, each quoted for a recipe of make's: %q, its $ doubled).
row_lane=() row_name=() row_where=() row_needs=() row_command=()
declare -A row_index

# plan_fail WHY: the plan is not sound.
plan_fail() { echo "$plan: $*" >&2; return 1; }

# words LINE: LINE's words as xargs reads them (' and " quote, a
# backslash outside them escapes, nothing is expanded), into the array
# words.
words() {
  xargs true <<<"$1" 2>/dev/null || plan_fail "the words of \"$1\" cannot be read" || return
  mapfile -d '' -t words < <(xargs printf '%s\0' <<<"$1")
}

# functions_of LIBRARY: the names of the functions that LIBRARY defines,
# read in a bash of its own, which has no others.
functions_of() {
  # shellcheck disable=SC2016 # expanded by that bash
  env -i PATH="$PATH" bash -c '. "$1" >/dev/null && declare -F | sed "s/^declare -f //"' bash "$1"
}

# command_fault WHERE WORD...: why the command WORD... cannot run in its
# place WHERE, if it cannot: what its first word names must be there, and
# so must the preset (of $plan_presets) or suite that it names.
command_fault() {
  local where=$1 library
  shift
  case $where in
  host | copy) library=.ci/lib/checks.sh ;;
  release) library=.ci/lib/release.sh ;;
  qa) library=.ci/lib/qa.sh ;;
  chroot)
    .ci/lib/release-step --check "$@" 2>/dev/null || { echo "runs \"$*\", which is no step of .ci/lib/release-step"; return; }
    if [[ $1 == preset ]] && ! grep -qxF -- "$2" <<<"$plan_presets"; then
      echo "names $2, which is no workflow preset of CMakePresets.json"
    fi
    return 0
    ;;
  *) echo "is in no place that the plan knows: $where"; return ;;
  esac
  if ! grep -qxF -- "$1" <<<"${plan_functions[$library]}"; then
    if [[ $where == @(host|copy) && $1 == .ci/* && $1 != *..* && -f $1 && -x $1 ]]; then
      return 0
    fi
    echo "runs $1, which is no function of $library$([[ $where == @(host|copy) ]] && echo ", nor a program of this tree's .ci")"
    return
  fi
  if [[ $1 == workflow ]] && ! grep -qxF -- "${2-}" <<<"$plan_presets"; then
    echo "names ${2-}, which is no workflow preset of CMakePresets.json"
  elif [[ $1 == release_chroot ]]; then
    local suite=${2-}
    [[ $suite != --arch=* ]] || suite=${3-}
    .ci/lib/suite-sources "$suite" 2>&1 >/dev/null | sed 's/^/names a suite that cannot be made: /'
  fi
}

# read_plan FILE: reads the plan FILE into the arrays above, and fails,
# saying why, where a row is not LANE ROW WHERE NEEDS COMMAND..., where two
# rows of a lane share a name, where a row needs a row that is not above
# it, or where its command cannot run in its place.
read_plan() {
  plan=$1
  local lane name where needs command need needed fault library word quoted
  declare -gA plan_functions
  for library in .ci/lib/checks.sh .ci/lib/release.sh .ci/lib/qa.sh; do
    plan_functions[$library]=$(functions_of "$library")
  done
  # The workflow presets of CMakePresets.json, a line each.
  plan_presets=$(cmake --workflow --list-presets 2>/dev/null | sed -n 's/^  "\([^"]*\)".*/\1/p')
  row_lane=() row_name=() row_where=() row_needs=() row_command=() row_index=()
  while read -r lane name where needs command; do
    [[ -n $lane && $lane != \#* ]] || continue
    [[ $lane =~ ^[a-z0-9][a-z0-9-]*$ && $name =~ ^[a-z0-9][a-z0-9-]*$ && -n $where && -n $needs && -n $command ]] ||
      plan_fail "\"$lane $name $where $needs $command\" is not LANE ROW WHERE NEEDS COMMAND..." || return
    [[ -z ${row_index[$lane/$name]:-} ]] || plan_fail "two rows $name in lane $lane" || return
    words "$command" || return
    fault=$(command_fault "$where" "${words[@]}")
    [[ -z $fault ]] || plan_fail "the row $lane/$name $fault" || return
    # What its place implies: the README's copy, the lane's chroot, the
    # QA's files.
    needed=()
    case $where in
    copy) needed+=(main/readme) ;;
    chroot) needed+=("$lane/chroot") ;;
    qa) [[ $lane/$name == qa/user ]] || needed+=(qa/user) ;;
    esac
    if [[ $needs != - ]]; then
      for need in ${needs//,/ }; do
        [[ $need == */* ]] || need=$lane/$need
        needed+=("$need")
      done
    fi
    for need in "${needed[@]}"; do
      [[ -n ${row_index[$need]:-} ]] ||
        plan_fail "the row $lane/$name needs $need, which is no row above it" || return
    done
    quoted=
    for word in "${words[@]}"; do
      word=$(printf '%q' "$word")
      quoted+=" ${word//\$/\$\$}"
    done
    row_index[$lane/$name]=${#row_lane[@]}
    row_lane+=("$lane") row_name+=("$name") row_where+=("$where")
    row_needs+=("${needed[*]}") row_command+=("${quoted# }")
  done <"$plan"
  ((${#row_lane[@]})) || plan_fail "no row" || return
}

# plan_goals GOAL...: the rows that a run of GOAL... runs itself, each
# GOAL a lane's name or a pattern of bash's for lanes (all their rows, one
# at a time, in order), or LANE/ROW (that row); none: every lane. Into the
# array goals, as LANE/ROW, and the lanes run whole into whole_lanes; fails
# where a goal names nothing.
plan_goals() {
  local goal i found
  goals=() whole_lanes=()
  (($#)) || set -- '*'
  for goal; do
    found=false
    for i in "${!row_lane[@]}"; do
      if [[ $goal == */* ]]; then
        [[ ${row_lane[i]}/${row_name[i]} == "$goal" ]] || continue
      else
        # shellcheck disable=SC2053 # a pattern, by design
        [[ ${row_lane[i]} == $goal ]] || continue
        [[ " ${whole_lanes[*]} " == *" ${row_lane[i]} "* ]] || whole_lanes+=("${row_lane[i]}")
      fi
      found=true
      [[ " ${goals[*]} " == *" ${row_lane[i]}/${row_name[i]} "* ]] || goals+=("${row_lane[i]}/${row_name[i]}")
    done
    $found || plan_fail "no lane or row matches $goal" || return
  done
}

# plan_makefile: the rules for make of a run of the goals of plan_goals:
# each row a target that needs its needs, and in a lane run whole the row
# before it too; each whole lane's end, which removes its files.
plan_makefile() {
  local i j target previous prerequisites recipe
  declare -A last_of
  echo 'SHELL := /bin/bash'
  echo ".PHONY: all $(for i in "${!row_lane[@]}"; do printf '%s ' "${row_lane[i]}/${row_name[i]}"; done)"
  printf 'all: %s' "${goals[*]}"
  for j in "${whole_lanes[@]}"; do printf ' %s' "$j/end"; done
  echo
  for i in "${!row_lane[@]}"; do
    target=${row_lane[i]}/${row_name[i]}
    prerequisites=${row_needs[i]}
    previous=${last_of[${row_lane[i]}]:-}
    if [[ -n $previous && " ${whole_lanes[*]} " == *" ${row_lane[i]} "* ]]; then
      prerequisites+=" $previous"
    fi
    last_of[${row_lane[i]}]=$target
    recipe="bash .ci/lib/row.sh ${row_lane[i]} ${row_name[i]} ${row_where[i]} ${row_command[i]}"
    # The other lanes yield the processors to main's rows.
    [[ ${row_lane[i]} == main ]] || recipe="nice -n \$(lanes_nice) $recipe"
    printf '%s:%s\n\t@%s\n' "$target" "${prerequisites:+ $prerequisites}" "$recipe"
  done
  for j in "${whole_lanes[@]}"; do
    # shellcheck disable=SC2016 # make's $$, the shell's $ of the recipe
    printf '%s/end: %s\n\t@rm -rf --one-file-system "$$TOTAL_REPORT_CI_SCRATCH/lanes/%s"\n' "$j" "${last_of[$j]}" "$j"
  done
}

# plan_run MAKEFILE: make runs MAKEFILE's goal all, side by side as its
# rules allow, in a process group of its own with all that it starts,
# which goes with it however the calling script ends: by plan_end, which
# its EXIT trap calls, or, where the script was killed at once (SIGKILL),
# by a watcher in the group. Its status is make's.
plan_runner=
plan_run() {
  local script=$$ status=0
  set -m
  (
    (
      while kill -0 "$script" 2>/dev/null; do sleep 1; done
      kill -TERM 0
    ) &
    watcher=$!
    status=0
    make -f "$1" -j -O --no-builtin-rules --no-print-directory all || status=$?
    kill "$watcher"
    exit "$status"
  ) </dev/null &
  plan_runner=$!
  set +m
  wait "$plan_runner" || status=$?
  plan_end
  return "$status"
}
# plan_end: ends what plan_run runs, if anything, and waits (a minute at
# most) until all of it has ended, and so removed what it made.
plan_end() {
  local tenths
  [[ -n $plan_runner ]] || return 0
  kill -TERM -- "-$plan_runner" 2>/dev/null || true
  for ((tenths = 0; tenths < 600; tenths++)); do
    kill -0 -- "-$plan_runner" 2>/dev/null || break
    sleep 0.1
  done
  plan_runner=
}

# The rows' records, which .ci/lib/step.sh leaves in build-lanes/LANE/:
# plan_passed fails, naming them, where a goal's row did not pass;
# plan_table shows each row that ran (left a ROW.result), how it ended,
# its seconds and its CPU seconds, in the plan's order.
plan_passed() {
  local goal missing=()
  for goal in "${goals[@]}"; do
    [[ $(cat "build-lanes/$goal.result" 2>/dev/null) == "passed "* ]] || missing+=("$goal")
  done
  ((${#missing[@]} == 0)) || { echo "these rows did not pass: ${missing[*]}"; return 1; }
}
plan_table() {
  local i file result
  echo
  echo "== the rows that ran: how they ended, their seconds, and their CPU seconds (user and system)"
  printf '%-16s %-20s %-7s %6s %6s\n' LANE ROW RESULT TIME CPU
  for i in "${!row_lane[@]}"; do
    file=build-lanes/${row_lane[i]}/${row_name[i]}.result
    [[ -e $file ]] || continue
    read -ra result <"$file"
    printf '%-16s %-20s %-7s %6s %6s\n' "${row_lane[i]}" "${row_name[i]}" "${result[@]:0:3}"
  done
}
