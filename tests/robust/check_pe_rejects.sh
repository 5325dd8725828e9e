#!/usr/bin/env bash
# scripts/check-pe must refuse a program built without ASLR, DEP and
# relocations and with a writable code section, naming every fault.
set -u
check_pe=$1 file=$2
out=$("$check_pe" "$file") && { echo "check-pe passed an unhardened file:"; echo "$out"; exit 1; }
echo "$out"
for want in "no ASLR" "no high-entropy ASLR" "no DEP" "relocations stripped" "section .wxsec is writable and executable"; do
  grep -qF "$want" <<<"$out" || { echo "missing complaint: $want"; exit 1; }
done
