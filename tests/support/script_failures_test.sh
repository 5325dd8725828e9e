#!/usr/bin/env bash
# The test tooling's failures are said, with their step and status:
#   script_failures_test.sh REPO SIM
# Each case runs a script with one piece broken and expects its exit status
# and the line that names the failure on stderr.
source "$1/scripts/errors"
source "$(dirname "${BASH_SOURCE[0]}")/script_checks.sh"
repo=$1 sim=$2

run "$repo/scripts/lan" --sim /nonexistent -- true
expect_status 3
expect_line err "lan: the sim '/nonexistent' is not an executable file"
run "$repo/scripts/lan" --sim /bin/false -- true
expect_status 3
expect_line err "lan: '/bin/false --control .*' ended with exit status 1 before it was ready"
run "$repo/scripts/lan" --sim "$sim" -- sh -c 'exit 7'
expect_status 7
expect_line err "lan: 'sh -c exit 7' ended with exit status 7"
run env PATH="$work/bin:$PATH" "$repo/scripts/xvfb-start"
expect_status 1
expect_line err "ended with exit status 1 before its display was ready \(attempt 3 of 3\)"
expect_line err "Xvfb: \(EE\) Fatal server error"
# A script stopped by `set -e` names its line, command and status.
printf 'source "%s/scripts/errors"\ntrue\nfalse\necho not reached\n' "$repo" >"$work/stops.sh"
run bash "$work/stops.sh"
expect_status 1
expect_line err "stops.sh: line 3: 'false' failed with exit status 1"
finish
