#!/usr/bin/env bash
# Start-up benchmark: builds total-report with the default preset (a static
# PIE) and the dynamic one, and a static C program that makes one write(2),
# then measures, for each of them and for other ways to print the same line:
#   - user-space instructions per run (valgrind --tool=callgrind),
#   - wall time per run (hyperfine): the median over interleaved rounds, so
#     that drift in the machine's speed falls on every command alike,
#   - peak resident memory (/usr/bin/time -f %M), the median of a few runs.
# It prints one table, each figure with its ratio to total-report's, then
# total-report's ratios to the start-up targets; a full run fails when one
# misses its target.
#
# usage: bench/startup.sh [--quick]
#   --quick  few runs: checks that the benchmark works, and holds to its
#            target only the instruction count, which repeats exactly from
#            run to run; the wall times and memory of so few runs mean
#            nothing
set -euo pipefail

rounds=100 runs_per_round=10 memory_runs=5 quick=false
if [[ ${1:-} == --quick ]]; then
  rounds=2 runs_per_round=3 memory_runs=1 quick=true
elif [[ $# -gt 0 ]]; then
  echo "usage: $0 [--quick]" >&2
  exit 2
fi

cd "$(dirname "$0")/.."
for tool in valgrind hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool" >&2; exit 1; }
done

for preset in default dynamic; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target total-report >/dev/null
done
# The libc++ build, where clang++ and libc++ are installed.
libcxx=
if cmake --preset libcxx >/dev/null 2>&1 &&
  cmake --build --preset libcxx --target total-report >/dev/null 2>&1; then
  libcxx=build-libcxx/total-report
else
  echo "$0: no libc++ build (the libcxx preset; its packages are in .ci/data/packages): its row is left out" >&2
fi
work=build/bench
mkdir -p "$work"
# The report's line, which every row must print, and the floor writes.
report=$(cat tests/expected-report)
"${CC:-cc}" -O2 -static-pie -DREPORT="\"$report\\n\"" -o "$work/one-write" bench/one_write.c

# The table of commands: one row each, its name and then its words, which
# are run as they are, without a shell in front of them. The rows that the
# targets below compare have keys.
sep=$'\x1f'
table=()
declare -A row_of
row() { # row KEY NAME WORD...
  local key=$1 IFS=$sep
  shift
  [[ -n $key ]] && row_of[$key]=${#table[@]}
  table+=("$*")
}
row self total-report build/total-report
row "" "total-report, dynamic build" build-dynamic/total-report
row echo "/bin/echo '$report'" /bin/echo "$report"
# shellcheck disable=SC2016 # the shell that runs it expands it
row "" "sh -c 'echo \"\$1\"' sh '$report'" sh -c 'echo "$1"' sh "$report"
python=$(command -v /usr/bin/python3 python3 | head -n 1 || true)
if [[ -n $python ]]; then
  row "" "python3 -c 'import sys; print(sys.argv[1])' '$report'" "$python" -c 'import sys; print(sys.argv[1])' "$report"
fi
if [[ -n $libcxx ]]; then
  row "" "total-report, libc++ build" "$libcxx"
fi
row floor "static C, one write()" "$work/one-write"

# Row i's name and words, in name and words.
name='' words=()
read_row() {
  local fields
  IFS=$sep read -ra fields <<<"${table[$1]}"
  name=${fields[0]} words=("${fields[@]:1}")
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Per row: that it prints the line, its instructions and its peak memory.
# hyperfine -N splits a command line into words as a shell would.
instructions=() memory=() command_lines=()
for i in "${!table[@]}"; do
  read_row "$i"
  if ! "${words[@]}" | cmp -s - tests/expected-report; then
    echo "$0: $name does not print the report line" >&2
    exit 1
  fi
  instructions+=("$(valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    "${words[@]}" 2>&1 >/dev/null | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p')")
  memory+=("$(for ((r = 0; r < memory_runs; r++)); do
    /usr/bin/time -f %M -o "$work/time.out" "${words[@]}" >/dev/null
    cat "$work/time.out"
  done | median)")
  command_lines+=("$(printf '%q ' "${words[@]}")")
  : >"$work/wall.$i"
done

# Wall time in microseconds per run, one file of samples per command.
# The timed runs share one CPU, the last this script may use: a process that
# the scheduler moves to another core, cold or clocked otherwise, can take
# twice as long, and that noise would swamp the differences measured here.
pinned=
if command -v taskset >/dev/null; then
  cpu=$(taskset -cp $$ | sed 's/.*[,: -]//')
  taskset -cp "$cpu" $$ >/dev/null && pinned=", on CPU $cpu"
fi
timer="hyperfine -N, median of $((rounds * runs_per_round)) runs in $rounds interleaved rounds$pinned"
for ((r = 0; r < rounds; r++)); do
  for i in "${!table[@]}"; do
    hyperfine -N --style none --warmup 3 --runs "$runs_per_round" \
      --export-json "$work/round.json" "${command_lines[i]}" >/dev/null 2>&1
    # Every run's time, in seconds, from the "times" array.
    tr -d ' \n' <"$work/round.json" | sed 's/.*"times":\[\([^]]*\)\].*/\1/' |
      tr ',' '\n' | awk '{ printf "%.1f\n", $1 * 1e6 }' >>"$work/wall.$i"
  done
done
wall=()
for i in "${!table[@]}"; do
  wall+=("$(median <"$work/wall.$i" | awk '{ printf "%.1f", $1 }')")
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-40s %14s %6s %11s %6s %10s %6s\n' command "instructions" ratio \
  "wall (us)" ratio "peak (KB)" ratio
self=${row_of[self]} echo=${row_of[echo]} floor=${row_of[floor]}
for i in "${!table[@]}"; do
  read_row "$i"
  printf '%-40s %14s %6s %11s %6s %10s %6s\n' "$name" \
    "${instructions[i]}" "$(ratio "${instructions[i]}" "${instructions[self]}")" \
    "${wall[i]}" "$(ratio "${wall[i]}" "${wall[self]}")" \
    "${memory[i]}" "$(ratio "${memory[i]}" "${memory[self]}")"
done
echo "instructions: valgrind --tool=callgrind; wall: $timer; peak: /usr/bin/time -f %M"
echo "ratio: the command's figure over total-report's"

# The start-up targets: total-report against /bin/echo and against the
# one-write() C program.
# Only the exact ones hold in quick mode.
missed=()
target() { # target WHAT FIGURE BASE MOST [exact]: FIGURE/BASE, at most MOST
  local value
  value=$(ratio "$2" "$3")
  echo "total-report $1: $value (target <= $4)"
  if ! awk -v v="$value" -v m="$4" 'BEGIN { exit !(v <= m) }' &&
    { [[ $quick == false ]] || [[ ${5:-} == exact ]]; }; then
    missed+=("$1")
  fi
}
target "instructions over /bin/echo" "${instructions[self]}" "${instructions[echo]}" 0.45 exact
target "wall over /bin/echo" "${wall[self]}" "${wall[echo]}" 0.80
target "peak memory over /bin/echo" "${memory[self]}" "${memory[echo]}" 1.00
target "wall over static C" "${wall[self]}" "${wall[floor]}" 1.25
if [[ $quick == true ]]; then
  echo "quick mode: too few runs for the wall times and memory to mean anything; only the instruction count is held to its target"
fi
if ((${#missed[@]})); then
  printf '%s: missed its target: %s\n' "$0" "${missed[@]}" >&2
  exit 1
fi
