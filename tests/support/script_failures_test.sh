#!/usr/bin/env bash
# The test tooling's failures are said, with their step and status:
#   script_failures_test.sh REPO SIM
# Each case runs a script with one piece broken and expects its exit status
# and the line that names the failure on stderr.
source "$1/scripts/errors"
repo=$1 sim=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# An Xvfb that refuses to start, as one does when its display was taken.
mkdir "$work/bin"
printf '#!/bin/sh\necho "(EE) Fatal server error: cannot establish any listening sockets" >&2\nexit 1\n' >"$work/bin/Xvfb"
chmod +x "$work/bin/Xvfb"

failures=0
# expect STATUS PATTERN COMMAND...: runs COMMAND, checks its status and that
# its stderr matches PATTERN (grep -E).
expect() {
  local want=$1 pattern=$2 status=0
  shift 2
  "$@" >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -ne "$want" ] || ! grep -Eq -- "$pattern" "$work/err"; then
    echo "FAILED: '$*' gave exit status $status (expected $want); stderr (expected /$pattern/):" >&2
    sed 's/^/  /' "$work/err" >&2
    failures=$((failures + 1))
  else
    echo "ok: '$*' -> $status, stderr has /$pattern/"
  fi
}

expect 3 "lan: the sim '/nonexistent' is not an executable file" "$repo/scripts/lan" --sim /nonexistent -- true
expect 3 "lan: '/bin/false --control .*' ended with exit status 1 before it was ready" \
  "$repo/scripts/lan" --sim /bin/false -- true
expect 7 "lan: 'sh -c exit 7' ended with exit status 7" "$repo/scripts/lan" --sim "$sim" -- sh -c 'exit 7'
expect 1 "ended with exit status 1 before its display was ready \(attempt 3 of 3\)" \
  env PATH="$work/bin:$PATH" "$repo/scripts/xvfb-start"
expect 1 "Xvfb: \(EE\) Fatal server error" env PATH="$work/bin:$PATH" "$repo/scripts/xvfb-start"
# A script stopped by `set -e` names its line, command and status.
printf 'source "%s/scripts/errors"\ntrue\nfalse\necho not reached\n' "$repo" >"$work/stops.sh"
expect 1 "stops.sh: line 3: 'false' failed with exit status 1" bash "$work/stops.sh"
[ "$failures" -eq 0 ]
