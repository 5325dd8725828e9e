#!/usr/bin/env bash
# The bash completion against the built ln48r: commands, options, option
# values, field names with "=", and the MACs of the last search's list.
#   completion_test.sh REPO LN48R
source "$1/scripts/errors"
repo=$1 ln48r=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/cache/ln48r" "$tmp/state/ln48r" "$tmp/files"
printf '02:48:52:00:00:01\n02:48:52:00:00:02\n' >"$tmp/cache/ln48r/units"
# The journal adds the MACs of its changes (one known already, one not).
printf '%s\n' '{"phase":"intent","action":"write","mac":"02:48:52:00:00:09"}' \
  '{"phase":"intent","action":"write","mac":"02:48:52:00:00:02"}' >"$tmp/state/ln48r/journal.jsonl"
touch "$tmp/files/image.bin"
export XDG_CACHE_HOME=$tmp/cache XDG_STATE_HOME=$tmp/state PATH=$(dirname "$ln48r"):$PATH
source "$repo/packaging/deb/ln48r.bash-completion"

# What bash offers for LINE (the cursor at its end): COMP_WORDS split as
# bash splits them, at blanks and at ':' and '=' (COMP_WORDBREAKS).
complete_line() {
  local COMP_LINE=$1 COMP_POINT=${#1} COMP_WORDS COMP_CWORD COMPREPLY=()
  read -ra COMP_WORDS <<<"$(sed 's/[:=]/ & /g' <<<"$1")"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _ln48r 2>/dev/null
  echo "${COMPREPLY[*]}"
}

failures=0
while IFS='|' read -r line expected; do
  got=$(cd "$tmp/files" && complete_line "$line")
  if [[ $got != "$expected" ]]; then
    echo "FAIL: '$line' completed to '$got', expected '$expected'" >&2
    failures=$((failures + 1))
  fi
done <<'CASES'
ln48r se|search set
ln48r search --quic|--quick
ln48r help fi|firmware fields
ln48r inventory --format |table wide csv json
ln48r inventory --format c|csv
ln48r get 02:48:52:00:00:0|01 02 09
ln48r get --mac 02:48:52:00:00:02|02
ln48r reset |02:48:52:00:00:01 02:48:52:00:00:02 02:48:52:00:00:09
ln48r undo 02:48:52:00:00:0|01 02 09
ln48r history |02:48:52:00:00:01 02:48:52:00:00:02 02:48:52:00:00:09
ln48r backup 02:48:52:00:00:0|01 02 09
ln48r set 02:48:52:00:00:01 parity=|none odd even
ln48r set 02:48:52:00:00:01 dhcp=|true false on off yes no
ln48r set 02:48:52:00:00:01 flow=c|cts/rts
ln48r set 02:48:52:00:00:01 opMode=tcp|tcp-client tcp-server
ln48r set 02:48:52:00:00:01 localPort=|
ln48r set 02:48:52:00:00:01 baud|baudCode= baud=
ln48r set 02:48:52:00:00:01 mas|mask=
ln48r set --mac 02:48:52:00:00:01 localP|localPort=
ln48r set --mac 02:48:52:00:00:01 macAdd|
ln48r firmware 02:48:52:00:00:01 ima|image.bin
ln48r apply --dry|--dry-run
ln48r doc|doctor
ln48r doctor --pass|--password --password-stdin
CASES

# No list and no journal yet: no MAC is offered, and nothing fails.
rm "$tmp/cache/ln48r/units" "$tmp/state/ln48r/journal.jsonl"
got=$(complete_line "ln48r get ")
[[ -z $got ]] || { echo "FAIL: with no list 'ln48r get ' completed to '$got'" >&2; failures=$((failures + 1)); }
((failures == 0)) || { echo "completion_test: $failures case(s) failed" >&2; exit 1; }
echo "completion_test: passed"
