#!/bin/sh
# The report's line, as the checks expect it (tests/expected-report), is the
# line that README.md, the man page and debian/control show, with its byte
# count.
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
# The man page names the text before the total, and its example of a shell
# variable, run with a program that writes the line, prints the total.
text=$(printf '%s' "$report" | sed 's/-*[0-9]*$//')
total=${report#"$text"}
grep -qF ".RB \(lq \"$text\" \(rq" man/total-report.1.in ||
  differs "the man page's text of the line" "$(sed -n 's/^\.RB \\(lq "\(.*\)" \\(rq.*/\1/p' man/total-report.1.in)" "$text"
example=$(awk '/^\.SH EXAMPLES/ { e = 1 } e && /^\.EX/ { n++; next } e && /^\.EE/ && n == 2 { exit } e && n == 2' man/total-report.1.in)
# shellcheck disable=SC2016 # expanded by the example's sh
shown=$(sh -c 'total_report() { cat "$1"; }; eval "$(printf "%s\n" "$2" | sed "s/total-report/total_report \"\$1\"/g")"' sh "$expected" "$example" 2>&1)
[ "$shown" = "$total" ] || differs "the man page's example of a shell variable" "$shown" "$total"
# debian/control's descriptions quote it.
grep -qF "\"$report\"" debian/control ||
  differs "debian/control's description" "$(grep -o '"[^"]*" to standard output' debian/control | head -n 1)" "\"$report\""
[ $status = 0 ] && echo "README.md, the man page and debian/control show [$report], $bytes bytes"
exit $status
