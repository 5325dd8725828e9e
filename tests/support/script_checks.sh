# Sourced by the shell checks of the test tooling (after scripts/errors): a
# scratch folder, an Xvfb that refuses to start, and checks of one command's
# exit status and output.
#   run COMMAND...              runs it, keeping its status, stdout and stderr
#   expect_status WANT          a number, or nz for any but 0
#   expect_line STREAM PATTERN  out or err matches PATTERN (grep -E); a
#                               leading ! means it must not
#   finish                      the checker's status: 1 when any check failed
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# An Xvfb that refuses to start, as one does when its display was taken.
mkdir "$work/bin"
printf '#!/bin/sh\necho "(EE) Fatal server error: cannot establish any listening sockets" >&2\nexit 1\n' >"$work/bin/Xvfb"
chmod +x "$work/bin/Xvfb"
failures=0

run() {
  ran="$*" status=0
  "$@" >"$work/out" 2>"$work/err" || status=$?
}

check_failed() {  # WHAT
  echo "FAILED: '$ran' (exit status $status): $1" >&2
  for stream in out err; do echo "  --- std$stream:" >&2; sed 's/^/  /' "$work/$stream" | tail -n 40 >&2; done
  failures=$((failures + 1))
}

expect_status() {  # WANT
  local ok=0
  if [ "$1" = nz ]; then [ "$status" -ne 0 ] && ok=1; else [ "$status" -eq "$1" ] && ok=1; fi
  if [ $ok -eq 1 ]; then echo "ok: '$ran' -> exit status $status"; else check_failed "expected exit status $1"; fi
}

expect_line() {  # STREAM PATTERN
  local stream=$1 pattern=$2 negate=0 found=0 should=""
  [ "${pattern:0:1}" = '!' ] && { negate=1; pattern=${pattern:1}; should=" not"; }
  grep -Eq -- "$pattern" "$work/$stream" && found=1
  if [ $found -ne $negate ]; then echo "ok: std$stream should$should match /$pattern/"
  else check_failed "std$stream should$should match /$pattern/"; fi
}

finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
}
