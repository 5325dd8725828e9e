#!/usr/bin/env bash
# The man pages scripts/man-pages makes from the built programs: every
# section a reader looks for, each command, and no line wider than 80
# columns as man shows it at MANWIDTH=80.
#   man_page_test.sh REPO LN48R LN48R_SIM
source "$1/scripts/errors"
repo=$1
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
cp "$2" "$3" "$tmp/bin/"
"$repo/scripts/man-pages" "$tmp/bin" 0.0.0 "$tmp/out"
fail() { echo "man_page_test: $*" >&2; exit 1; }

for page in ln48r ln48r-sim; do
  MANWIDTH=80 man -l "$tmp/out/$page.1" >"$tmp/$page.txt" 2>"$tmp/$page.err" ||
    fail "man -l $page.1 failed: $(cat "$tmp/$page.err")"
  [ ! -s "$tmp/$page.err" ] || fail "man warns about $page.1: $(cat "$tmp/$page.err")"
  wide=$(LC_ALL=C.UTF-8 awk 'length($0) > 80 { print length($0) ": " $0 }' "$tmp/$page.txt")
  [ -z "$wide" ] || fail "$page.1 has lines wider than 80 columns:"$'\n'"$wide"
done
for section in NAME SYNOPSIS DESCRIPTION COMMANDS EXAMPLES ENVIRONMENT FILES "EXIT STATUS" "SEE ALSO"; do
  grep -qx "$section" "$tmp/ln48r.txt" || fail "ln48r.1 has no $section section"
done
# Every command, written out here; and every one the program's help lists
# (the completion's list), so a command added later needs its paragraph too.
source "$repo/packaging/deb/ln48r.bash-completion"
listed=$(_ln48r_commands "$tmp/bin/ln48r")
[ -n "$listed" ] || fail "the program's help lists no command"
for command in search get set apply inventory reset firmware monitor undo history doctor fields $listed; do
  grep -qx "   $command" "$tmp/ln48r.txt" || fail "COMMANDS has no $command"
done
# Options become tagged paragraphs that man wraps, not preformatted lines.
grep -qx '       --show-passwords' "$tmp/ln48r.txt" || fail "the options of the commands are not tagged paragraphs"
echo "man_page_test: passed"
