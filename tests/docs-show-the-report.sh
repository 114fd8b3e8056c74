#!/bin/sh
# The report's line, as the checks expect it (tests/expected-report), is the
# line that README.md and the man page show, with its byte count.
#
# usage: docs-show-the-report.sh SOURCE_DIR [EXPECTED]
#   EXPECTED  the file that holds the line, tests/expected-report unless
#             given (another, to see the check fail)
set -u
expected=$(realpath "${2:-$1/tests/expected-report}") || exit 99
cd "$1" || exit 99
report=$(cat "$expected")
bytes=$(wc -c <"$expected")
status=0
differs() {
  echo "FAILED: $1 shows [$2], not [$3] as $expected has it"
  status=1
}
# The line after the example's command, in README.md and the man page's
# EXAMPLES.
for doc in README.md man/total-report.1.in; do
  shown=$(awk '$0 == "$ total-report" { getline; print; exit }' "$doc")
  [ "$shown" = "$report" ] || differs "$doc's example" "$shown" "$report"
done
# The man page's DESCRIPTION shows the line alone, and its size.
shown=$(awk '/^\.SH DESCRIPTION/ { d = 1 } d && /^\.EX/ { getline; print; exit }' man/total-report.1.in)
[ "$shown" = "$report" ] || differs "the man page's DESCRIPTION" "$shown" "$report"
grep -qF "and a newline: $bytes bytes in all." man/total-report.1.in ||
  differs "the man page's byte count" "$(grep -o '[0-9]* bytes in all' man/total-report.1.in)" "$bytes bytes in all"
# README.md says it in words, and in the Behaviour table.
grep -qF "\`$report\` and a newline, $bytes bytes" README.md ||
  differs "README.md's line and byte count" "$(grep -o '^That is the whole output: .* bytes' README.md)" "\`$report\` and a newline, $bytes bytes"
# shellcheck disable=SC2016 # the backquotes are README.md's
grep -qF "| \`$report\` and a newline |" README.md ||
  differs "README.md's Behaviour table" "$(grep -o '| `[^`]*` and a newline |' README.md)" "| \`$report\` and a newline |"
[ $status = 0 ] && echo "README.md and the man page show [$report], $bytes bytes"
exit $status
