#!/usr/bin/env bash
# Renders a manual page as Debian's man shows it on a screen of 80 columns
# (man -l, which formats with groff) and checks the result: no warning, no
# line wider than the screen, no continuation line pushed far to the right
# (a two-column list that groff mislays starts them at column 50 and more),
# and the lines given, each of which must be in the page as it stands.
# Usage: render_test.sh MAN PAGE LINE...
set -uo pipefail
man=$1
page=$2
shift 2

export LC_ALL=C.UTF-8 MANWIDTH=80
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
rendered=$("$man" -l "$page" 2>"$errors")
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
[ -s "$errors" ] && fail "man -l $page warns: $(cat "$errors")"
[ -n "$rendered" ] || fail "man -l $page shows nothing"

number=0
while IFS= read -r line; do
  number=$((number + 1))
  [ "${#line}" -le 80 ] || fail "line $number is ${#line} columns wide: $line"
  [[ $line =~ ^\ {45} ]] && fail "line $number starts at column 46 or later: $line"
done <<<"$rendered"

for wanted in "$@"; do
  grep -qxF -- "$wanted" <<<"$rendered" || fail "no line '$wanted' in the rendered page"
done

if [ "$failures" -ne 0 ]; then
  echo "--- man -l $page at 80 columns:" >&2
  echo "$rendered" >&2
  exit 1
fi
echo "$page renders at 80 columns as it should"
