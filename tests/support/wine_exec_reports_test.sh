#!/usr/bin/env bash
# scripts/wine-exec says how a Windows program ended:
#   wine_exec_reports_test.sh REPO CRASH_FIXTURE.exe START_FAILURE_FIXTURE.exe
# A crash names its exception and the case that was running (and the case's
# start line reached the output before the crash), a test program that ends
# before its cases is reported as that, a program whose DLL is missing shows
# Wine's own error lines, a run without a display is not started, and a
# clean run adds no report.
source "$1/scripts/errors"
source "$(dirname "${BASH_SOURCE[0]}")/script_checks.sh"
repo=$1 fixture=$2 start_failure=$3

# Wine ends a crashed program with the code's low byte, or at times with 0:
# wine-exec must make it non-zero.
run "$repo/scripts/wine-exec" "$fixture" --gtest_filter=CrashFixture.DiesOfAnAccessViolation
expect_status nz
expect_line err "wine-exec: the test program died of an unhandled exception 0xC0000005 in CrashFixture.DiesOfAnAccessViolation"
expect_line err "test program: unhandled exception 0xC0000005 at .* while running CrashFixture.DiesOfAnAccessViolation"
expect_line out "\[ RUN      \] CrashFixture.DiesOfAnAccessViolation"
run "$repo/scripts/wine-exec" "$fixture" --end-before-cases
expect_status 4
expect_line err "wine-exec: the test program ended before running its cases \(exit status 4\)"
# Alone in a folder, also its working folder (Windows looks for DLLs there
# too), without the DLL it imports.
mkdir "$work/alone"
cp "$start_failure" "$work/alone/"
run env -C "$work/alone" "$repo/scripts/wine-exec" "$work/alone/$(basename "$start_failure")"
expect_status 53
expect_line err "err:module:import_dll Library .*absent_dll.dll.* not found"
expect_line err "wine-exec: .* ended with exit status 53 \(perhaps start failure 0xC0000135"
run "$repo/scripts/wine-exec" "$fixture" --gtest_filter=CrashFixture.Passes
expect_status 0
expect_line err '!wine-exec:'
run env -u DISPLAY PATH="$work/bin:$PATH" "$repo/scripts/wine-exec" "$fixture"
expect_status 125
expect_line err "wine-exec: no display: scripts/xvfb-start failed with exit status 1; .* not started"
finish
