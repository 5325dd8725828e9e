#!/usr/bin/env bash
# scripts/lan --demo: the three demo units answer with their passwords, the
# built ln48r is on PATH, and a full search leaves its MACs (and nothing
# else) for the completion.
#   demo_lan_test.sh REPO LN48R_SIM
source "$1/scripts/errors"
repo=$1 sim=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "demo_lan_test: $*" >&2; exit 1; }

found=$(XDG_CACHE_HOME=$tmp/cache LN48R_PASSWORD=ln48 "$repo/scripts/lan" --demo --sim "$sim" -- ln48r search --json)
for mac in 02:48:52:00:00:02 02:48:52:00:00:03; do
  grep -q "\"mac\":\"$mac\"" <<<"$found" || fail "the search with \"ln48\" did not find $mac: $found"
done
! grep -q '02:48:52:00:00:01' <<<"$found" || fail "the unit without a password answered \"ln48\": $found"
[ "$(cat "$tmp/cache/ln48r/units")" = $'02:48:52:00:00:02\n02:48:52:00:00:03' ] ||
  fail "the search left this list: $(cat "$tmp/cache/ln48r/units")"

found=$(LN48R_PASSWORD= "$repo/scripts/lan" --demo --sim "$sim" -- ln48r search --json)
grep -q '"mac":"02:48:52:00:00:01"' <<<"$found" || fail "the search with no password did not find 02:48:52:00:00:01: $found"
echo "demo_lan_test: passed"
