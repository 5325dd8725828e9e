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
here=$repo/tests/ansible
for tool in ansible-playbook ssh ssh-keygen /usr/sbin/sshd /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "sites_test: $tool is missing (scripts/packages installs it)" >&2; exit 1; }
done
sites=3
work=$(mktemp -d "${TMPDIR:-/tmp}/ln48r-sites.XXXXXX")
ctl="ln48r-$$-$RANDOM-ctl"
lan_pids=()

cleanup() {
  local status=$?
  trap - EXIT
  for pid in "${lan_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${lan_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  ip netns del "$ctl" 2>/dev/null || true
  if ((status != 0)); then
    for log in "$work"/site*/lan.log "$work"/site*/sshd.log; do
      [[ -s $log ]] && { echo "--- $log"; tail -n 20 "$log"; } >&2
    done
  fi
  [[ ${LN48R_SITES_KEEP:-0} == 1 ]] && echo "sites_test: kept $work" >&2 || rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

ip netns add "$ctl"
ip -n "$ctl" link set lo up
ssh-keygen -q -t ed25519 -N '' -C controller -f "$work/id"
cp "$work/id.pub" "$work/authorized_keys"

# Site i: units 02:48:52:0i:00:01 and :02 on network A. Site 1's answer the
# password "00" (given by password_file: as "password" Ansible would mask
# every "00" of the results); the others "ln48pw". Site 2's second unit
# resets the firmware stream.
for i in $(seq "$sites"); do
  site=$work/site$i
  mkdir -p "$site"
  password=ln48pw; [[ $i == 1 ]] && password=00
  fault=; [[ $i == 2 ]] && fault=', "tcp": "reset", "tcpResetAfter": 1000'
  cat >"$site/units.json" <<UNITS
{"generation": 1, "units": [
  {"mac": "02:48:52:0$i:00:01", "ip": "@A@.20", "password": "$password"},
  {"mac": "02:48:52:0$i:00:02", "ip": "@A@.21", "password": "$password"$fault}]}
UNITS
  "$repo/scripts/lan" --sim "$sim" -- "$here/site_host" "$i" "$ctl" "$site" "$site/units.json" \
    "$work/authorized_keys" >"$site/lan.log" 2>&1 &
  lan_pids+=($!)
done
# Each site ready (sshd listening), or the step that failed named.
: >"$work/known_hosts"
for i in $(seq "$sites"); do
  site=$work/site$i deadline=$((SECONDS + 180))
  until [[ -s $site/ready ]]; do
    if ! kill -0 "${lan_pids[i - 1]}" 2>/dev/null; then
      echo "sites_test: site $i could not be built:" >&2; cat "$site/lan.log" >&2; exit 1
    fi
    ((SECONDS < deadline)) || { echo "sites_test: site $i not ready within 180 s" >&2; exit 1; }
    sleep 0.1
  done
  echo "10.250.$i.2 $(cut -d' ' -f1-2 "$site/hostkey.pub")" >>"$work/known_hosts"
done

# The inventory: the sites, each with its units as host variables.
{
  echo "all:"
  echo "  children:"
  echo "    sites:"
  echo "      hosts:"
  for i in $(seq "$sites"); do
    echo "        site$i:"
    echo "          ansible_host: 10.250.$i.2"
    echo "          ansible_remote_tmp: $work/site$i/tmp"
    if [[ $i == 1 ]]; then
      printf '00\n' >"$work/site1/password"
      echo "          ln48r_password_file: $work/site1/password"
    else
      echo "          ln48r_password: ln48pw"
    fi
    echo "          ln48r_units:"
    echo "            - {mac: \"02:48:52:0$i:00:01\", fields: {localPort: 400$i, baudCode: \"115200\"}}"
    echo "            - {mac: \"02-48-52-0$i-00-02\", fields: {localPort: 410$i, parity: even}}"
  done
  echo "  vars:"
  echo "    ansible_user: root"
  echo "    ansible_python_interpreter: /usr/bin/python3"
  echo "    ln48r_executable: $ln48r"
  echo "    ln48r_image: $work/ln48R_1.9.bin"
  echo "    ln48r_drop_site: $here/drop_site $work"
} >"$work/inventory.yml"
cat >"$work/ansible.cfg" <<CFG
[defaults]
inventory = $work/inventory.yml
collections_path = $repo/ansible
local_tmp = $work/controller/tmp
host_key_checking = True
forks = 10
timeout = 10
gathering = explicit
callback_plugins = $here/callback_plugins
callbacks_enabled = record
retry_files_enabled = False
interpreter_python = /usr/bin/python3

[ssh_connection]
pipelining = True
control_path_dir = $work/controller/cp
ssh_args = -F /dev/null -o ControlMaster=auto -o ControlPersist=60s -o ServerAliveInterval=2 -o ServerAliveCountMax=2 -o StrictHostKeyChecking=yes -o UserKnownHostsFile=$work/known_hosts -o IdentityFile=$work/id -o IdentitiesOnly=yes -o BatchMode=yes
CFG
mkdir -p "$work/controller/home" "$work/controller/tmp" "$work/controller/cp"
{ printf 'S334'; head -c 6000 /dev/zero | tr '\0' 'F'; } >"$work/ln48R_1.9.bin"

# ansible-playbook in the controller's namespace: its record (the results)
# in WORK/NAME.json, its output in WORK/NAME.log, its exit status in
# WORK/NAME.status.
play() {
  local name=$1 status=0
  ip netns exec "$ctl" env HOME="$work/controller/home" ANSIBLE_CONFIG="$work/ansible.cfg" \
    LN48R_PLAY_RECORD="$work/$name.json" timeout 300 ansible-playbook "$here/playbooks/$name.yml" \
    >"$work/$name.log" 2>&1 || status=$?
  echo "$status" >"$work/$name.status"
  echo "sites_test: $name.yml ended with exit status $status" >&2
  if ((status == 124)) || [[ ! -s $work/$name.json ]]; then
    cat "$work/$name.log" >&2
    echo "sites_test: $name.yml $( ((status == 124)) && echo "hung (stopped after 300 s)" || echo "left no record")" >&2
    exit 1
  fi
}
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
  play "$name"
  /usr/bin/python3 "$here/check_sites.py" "$work" "$sites" "$name" || { cat "$work/$name.log" >&2; exit 1; }
done
echo "sites_test: passed"
