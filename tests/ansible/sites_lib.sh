# Sourced by sites_test.sh and bench/sites: SSH sites for Ansible, each a
# scripts/lan LAN whose host namespace runs its own sshd (site_host), and a
# controller namespace linked to every site. The caller sets
#   repo, ln48r, sim          the repository and the programs (absolute)
#   site_units I FILE         a function writing site I's units file (@A@: the pool)
#   site_vars I               a function printing site I's host variables (YAML, 10 spaces in)
# then calls sites_start N and sites_config; play NAME PLAYBOOK [ARGS] runs
# ansible-playbook in the controller. Everything is torn down at exit.
here=$repo/tests/ansible
for tool in ansible-playbook ssh ssh-keygen /usr/sbin/sshd /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "sites: $tool is missing (scripts/packages installs it)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/ln48r-sites.XXXXXX")
ctl="ln48r-$$-$RANDOM-ctl"
lan_pids=()

sites_cleanup() {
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
  [[ ${LN48R_SITES_KEEP:-0} == 1 ]] && echo "sites: kept $work" >&2 || rm -rf "$work"
  exit "$status"
}
trap sites_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# N sites, each ready (sshd listening) or the step that failed named; their
# host keys in WORK/known_hosts.
sites_start() {
  local count=$1 i site deadline
  ip netns add "$ctl"
  ip -n "$ctl" link set lo up
  ssh-keygen -q -t ed25519 -N '' -C controller -f "$work/id"
  cp "$work/id.pub" "$work/authorized_keys"
  for i in $(seq "$count"); do
    site=$work/site$i
    mkdir -p "$site"
    site_units "$i" "$site/units.json"
    "$repo/scripts/lan" --sim "$sim" -- "$here/site_host" "$i" "$ctl" "$site" "$site/units.json" \
      "$work/authorized_keys" >"$site/lan.log" 2>&1 &
    lan_pids+=($!)
  done
  : >"$work/known_hosts"
  for i in $(seq "$count"); do
    site=$work/site$i deadline=$((SECONDS + 300))
    until [[ -s $site/ready ]]; do
      if ! kill -0 "${lan_pids[i - 1]}" 2>/dev/null; then
        echo "sites: site $i could not be built:" >&2; cat "$site/lan.log" >&2; exit 1
      fi
      ((SECONDS < deadline)) || { echo "sites: site $i not ready within 300 s" >&2; exit 1; }
      sleep 0.1
    done
    echo "10.250.$i.2 $(cut -d' ' -f1-2 "$site/hostkey.pub")" >>"$work/known_hosts"
  done
  sites=$count
}

# The inventory (group `sites`, each site's variables from site_vars) and an
# ansible.cfg with strict host key checking and SSH keep-alives.
sites_config() {
  local i
  {
    echo "all:"
    echo "  children:"
    echo "    sites:"
    echo "      hosts:"
    for i in $(seq "$sites"); do
      echo "        site$i:"
      echo "          ansible_host: 10.250.$i.2"
      echo "          ansible_remote_tmp: $work/site$i/tmp"
      site_vars "$i"
    done
    echo "  vars:"
    echo "    ansible_user: root"
    echo "    ansible_python_interpreter: /usr/bin/python3"
    echo "    ln48r_executable: $ln48r"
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
internal_poll_interval = 0.05

[ssh_connection]
pipelining = True
control_path_dir = $work/controller/cp
ssh_args = -F /dev/null -o ControlMaster=auto -o ControlPersist=60s -o ServerAliveInterval=2 -o ServerAliveCountMax=2 -o StrictHostKeyChecking=yes -o UserKnownHostsFile=$work/known_hosts -o IdentityFile=$work/id -o IdentitiesOnly=yes -o BatchMode=yes
CFG
  mkdir -p "$work/controller/home" "$work/controller/tmp" "$work/controller/cp"
}

# play NAME PLAYBOOK [ANSIBLE-PLAYBOOK ARGS...]: ansible-playbook in the
# controller's namespace; its record (the results) in WORK/NAME.json, its
# output in WORK/NAME.log, its exit status in WORK/NAME.status. A play that
# hangs (play_timeout, default 900 s: a busy machine is slow, a hang is endless)
# or leaves no record ends the caller.
play() {
  local name=$1 playbook=$2 status=0
  shift 2
  ip netns exec "$ctl" env HOME="$work/controller/home" ANSIBLE_CONFIG="$work/ansible.cfg" \
    LN48R_PLAY_RECORD="$work/$name.json" timeout "${play_timeout:-900}" ansible-playbook "$playbook" "$@" \
    >"$work/$name.log" 2>&1 || status=$?
  echo "$status" >"$work/$name.status"
  if ((status == 124)) || [[ ! -s $work/$name.json ]]; then
    cat "$work/$name.log" >&2
    echo "sites: $name $( ((status == 124)) && echo "hung (stopped after ${play_timeout:-900} s)" || echo "left no record")" >&2
    exit 1
  fi
}
