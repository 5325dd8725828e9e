#!/usr/bin/env bash
# The ln48r.fleet collection with the real engine against three SSH sites:
#   sites_test.sh REPO LN48R LN48R_SIM
# Each site is a scripts/lan LAN whose host namespace runs an sshd of its own
# (tests/ansible/site_host) with two simulated units on network A; the
# controller is another namespace, linked to each site, that runs
# ansible-playbook with strict host key checking against a known_hosts this
# test writes, and SSH keep-alives. Plays (tests/ansible/playbooks):
#   main.yml      unit_info; settings in check mode with diff; applied;
#                 applied again; unit_info; journal_info
#   firmware.yml  a rollout with a canary (serial [1, "50%"]: batches of
#                 site 1, site 2, site 3; no failure allowed) in which one
#                 unit of site 2 fails, so site 3 is never sent the image
#   dead.yml      site 3 drops off (link down, sshd killed) while Ansible
#                 holds its connection: unreachable, the others finish
# check_sites.py checks what the plays returned and what the sims heard
# (after a barrier at each site). Needs root. Ends with "sites_test: passed".
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/errors"
[[ $# -eq 3 ]] || { echo "usage: sites_test.sh REPO LN48R LN48R_SIM" >&2; exit 2; }
repo=$(cd "$1" && pwd) ln48r=$(realpath "$2") sim=$(realpath "$3")
source "$(dirname "${BASH_SOURCE[0]}")/sites_lib.sh"

# Site i: units 02:48:52:0i:00:01 and :02 on network A. Site 1's answer the
# password "00" (given by password_file: as "password" Ansible would mask
# every "00" of the results); the others "ln48pw". Site 2's second unit
# resets the firmware stream.
site_units() {
  local i=$1 password=ln48pw fault=
  [[ $i == 1 ]] && password=00
  [[ $i == 2 ]] && fault=', "tcp": "reset", "tcpResetAfter": 1000'
  cat >"$2" <<UNITS
{"generation": 1, "units": [
  {"mac": "02:48:52:0$i:00:01", "ip": "@A@.20", "password": "$password"},
  {"mac": "02:48:52:0$i:00:02", "ip": "@A@.21", "password": "$password"$fault}]}
UNITS
}
site_vars() {
  local i=$1
  if [[ $i == 1 ]]; then
    printf '00\n' >"$work/site1/password"
    echo "          ln48r_password_file: $work/site1/password"
  else
    echo "          ln48r_password: ln48pw"
  fi
  echo "          ln48r_units:"
  echo "            - {mac: \"02:48:52:0$i:00:01\", fields: {localPort: 400$i, baudCode: \"115200\"}}"
  echo "            - {mac: \"02-48-52-0$i-00-02\", fields: {localPort: 410$i, parity: even}}"
  echo "          ln48r_image: $work/ln48R_1.9.bin"
  echo "          ln48r_drop_site: $here/drop_site $work"
}
sites_start 3
sites_config
{ printf 'S334'; head -c 6000 /dev/zero | tr '\0' 'F'; } >"$work/ln48R_1.9.bin"

# The datagrams each site's sim has logged so far, before a play.
marks() {
  for i in $(seq "$sites"); do
    read -r _ _ simdir <"$work/site$i/ready"
    echo "site$i $(wc -l <"$simdir/received.jsonl" 2>/dev/null || echo 0)"
  done >"$work/$1.marks"
}

# Each play's checks before the next play (the last one ends site 3's LAN).
for name in main firmware dead; do
  marks "$name"
  play "$name" "$here/playbooks/$name.yml"
  echo "sites_test: $name.yml ended with exit status $(cat "$work/$name.status")" >&2
  /usr/bin/python3 "$here/check_sites.py" "$work" "$sites" "$name" || { cat "$work/$name.log" >&2; exit 1; }
done
echo "sites_test: passed"
