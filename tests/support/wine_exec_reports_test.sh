#!/usr/bin/env bash
# scripts/wine-exec says how a Windows program ended:
#   wine_exec_reports_test.sh REPO CRASH_FIXTURE.exe START_FAILURE_FIXTURE.exe
# A crash names its exception and the case that was running (and the case's
# start line reached the output before the crash), a test program that ends
# before its cases is reported as that, a program whose DLL is missing shows
# Wine's own error lines, a run without a display is not started, and a
# clean run adds no report.
source "$1/scripts/errors"
repo=$1 fixture=$2 start_failure=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\necho "(EE) Fatal server error: cannot establish any listening sockets" >&2\nexit 1\n' >"$work/bin/Xvfb"
chmod +x "$work/bin/Xvfb"

failures=0
# expect STATUS STREAM PATTERN COMMAND...: STREAM out or err must match PATTERN
# (grep -E; a leading ! means must not match). STATUS nz: any but 0 (Wine
# ends a crashed program with the code's low byte, or at times with 0).
expect() {
  local want=$1 stream=$2 pattern=$3 status=0 negate=0
  shift 3
  [ "${pattern:0:1}" = '!' ] && { negate=1; pattern=${pattern:1}; }
  "$@" >"$work/out" 2>"$work/err" || status=$?
  local found=0
  grep -Eq -- "$pattern" "$work/$stream" && found=1
  local status_ok=0
  if [ "$want" = nz ]; then [ "$status" -ne 0 ] && status_ok=1; else [ "$status" -eq "$want" ] && status_ok=1; fi
  if [ $status_ok -eq 0 ] || [ $found -eq $negate ]; then
    echo "FAILED: '$*' gave exit status $status (expected $want); $stream should$([ $negate -eq 1 ] && echo ' not') match /$pattern/" >&2
    for s in out err; do echo "  --- std$s:" >&2; sed 's/^/  /' "$work/$s" | tail -n 40 >&2; done
    failures=$((failures + 1))
  else
    echo "ok: $* -> $status, std$stream $([ $negate -eq 1 ] && echo 'has no' || echo has) /$pattern/"
  fi
}

crash=(--gtest_filter=CrashFixture.DiesOfAnAccessViolation)
expect nz err "wine-exec: the test program died of an unhandled exception 0xC0000005 in CrashFixture.DiesOfAnAccessViolation" \
  "$repo/scripts/wine-exec" "$fixture" "${crash[@]}"
expect nz err "test program: unhandled exception 0xC0000005 at .* while running CrashFixture.DiesOfAnAccessViolation" \
  "$repo/scripts/wine-exec" "$fixture" "${crash[@]}"
expect nz out "\[ RUN      \] CrashFixture.DiesOfAnAccessViolation" "$repo/scripts/wine-exec" "$fixture" "${crash[@]}"
expect 4 err "wine-exec: the test program ended before running its cases \(exit status 4\)" \
  "$repo/scripts/wine-exec" "$fixture" --end-before-cases
# Alone in a folder, also its working folder (Windows looks for DLLs there
# too), without the DLL it imports.
mkdir "$work/alone"
cp "$start_failure" "$work/alone/"
alone=(env -C "$work/alone" "$repo/scripts/wine-exec" "$work/alone/$(basename "$start_failure")")
expect 53 err "err:module:import_dll Library .*absent_dll.dll.* not found" "${alone[@]}"
expect 53 err "wine-exec: .* ended with exit status 53 \(perhaps start failure 0xC0000135" "${alone[@]}"
expect 0 err '!wine-exec:' "$repo/scripts/wine-exec" "$fixture" --gtest_filter=CrashFixture.Passes
expect 125 err "wine-exec: no display: scripts/xvfb-start failed with exit status 1; .* not started" \
  env -u DISPLAY PATH="$work/bin:$PATH" "$repo/scripts/wine-exec" "$fixture"
[ "$failures" -eq 0 ]
