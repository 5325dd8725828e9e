#!/usr/bin/env bash
# ln48r.exe under Wine sends one image to three units on both networks at
# once: each reported done with every byte taken, and each unit's stream
# at the sim is the image's payload byte for byte. Runs inside scripts/lan.
#   wine_firmware_lan_test.sh REPO LN48R_EXE
source "$1/scripts/errors"
repo=$1 exe=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "wine_firmware_lan_test: $*" >&2; exit 1; }

# The units, as the sims take them: a units file with a new generation, then
# (bounded) the sim's word that it applied it.
play() {  # SIM_DIR GENERATION UNITS_JSON
  printf '{"generation": %s, "units": %s, "push": []}\n' "$2" "$3" >"$1/units.json.tmp"
  mv "$1/units.json.tmp" "$1/units.json"
  for _ in $(seq 300); do
    [ "$(tr -d '[:space:]' <"$1/applied" 2>/dev/null)" = "$2" ] && return 0
    [ -s "$1/error" ] && fail "the sim in $1 refused the units: $(cat "$1/error")"
    sleep 0.1
  done
  fail "the sim in $1 did not apply generation $2 within 30 s"
}
generation=$(( $(cat "$LN48R_SIM_DIR_A/applied" 2>/dev/null || echo 0) + 100 ))
play "$LN48R_SIM_DIR_A" "$generation" "[{\"mac\":\"02:00:00:00:0A:01\",\"ip\":\"$LN48R_UNIT_POOL_A.10\"},{\"mac\":\"02:00:00:00:0A:02\",\"ip\":\"$LN48R_UNIT_POOL_A.11\"}]"
generation=$(( $(cat "$LN48R_SIM_DIR_B/applied" 2>/dev/null || echo 0) + 100 ))
play "$LN48R_SIM_DIR_B" "$generation" "[{\"mac\":\"02:00:00:00:0B:01\",\"ip\":\"$LN48R_UNIT_POOL_B.10\"}]"

# 12,000 bytes of payload in three blocks after the marker.
head -c 12000 /dev/urandom >"$tmp/payload"
{ printf 'S334'; cat "$tmp/payload"; } >"$tmp/ln48R_wine.bin"
out=$("$repo/scripts/wine-exec" "$exe" firmware "Z:$tmp/ln48R_wine.bin" \
  --mac 02:00:00:00:0A:01 --mac 02:00:00:00:0A:02 --mac 02:00:00:00:0B:01 --yes --json --password "" --no-journal) ||
  fail "ln48r.exe firmware ended with exit status $?: $out"
for mac in 02:00:00:00:0A:01 02:00:00:00:0A:02 02:00:00:00:0B:01; do
  grep -qE "\{\"mac\":\"$mac\",\"unitIp\":\"[0-9.]+\",\"result\":\"done\",\"bytesSent\":12000,\"bytesTaken\":12000,\"firmware\":\"1\.4\",\"code\":0\}" <<<"$out" ||
    fail "$mac is not reported done with 12000 bytes taken: $out"
  dir=$LN48R_SIM_DIR_A; [[ $mac == *:0B:* ]] && dir=$LN48R_SIM_DIR_B
  stream=$dir/firmware-${mac//:/}.bin
  # The sim writes the stream once it has read it to its end: bounded wait.
  for _ in $(seq 300); do grep -q '"complete": *true' "${stream%.bin}.json" 2>/dev/null && break; sleep 0.1; done
  cmp -s "$stream" "$tmp/payload" || fail "the stream $mac's sim received is not the payload ($(ls "$dir"))"
done
echo "wine_firmware_lan_test: passed"
