#!/usr/bin/env bash
# A fleet of 1,000 simulated controllers in one kordex-sim, measured from the outside:
#   - kordexctl fleet status over every unit with 32 jobs (goal: at most 1 s),
#   - an Ansible play of kordex.classroom.facts over 1,000 hosts, against a play whose task
#     does nothing on the control node (meta: noop) and one that runs a module per host
#     (ansible.builtin.ping), so that Ansible's own overhead shows,
# with the machine's load and the simulator's memory.
#
# usage: bench/fleet/fleet1000.sh [BUILD_DIR] [UNITS] [FORKS]
# Everything it writes stays in a temporary folder; it talks to 127.0.0.1 only.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
units=${2:-1000}
forks=${3:-32}
sim=$build/tools/kordex-sim/kordex-sim
ctl=$build/tools/kordexctl/kordexctl

tmp=$(mktemp -d /tmp/kordex-fleet-bench.XXXXXX)
simpid=""
cleanup() {
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
export HOME=$tmp/home ANSIBLE_HOME=$tmp/home/.ansible ANSIBLE_LOCAL_TEMP=$tmp/home/.ansible/tmp
export ANSIBLE_COLLECTIONS_PATH=$here ANSIBLE_NOCOLOR=1 ANSIBLE_CONFIG=$tmp/ansible.cfg
export ORVENT_DATA_DIR=$tmp/data XDG_RUNTIME_DIR=$tmp/run XDG_CONFIG_HOME=$tmp/config
export PATH=$(dirname "$ctl"):$PATH
mkdir -p "$HOME/.ansible/tmp" "$ORVENT_DATA_DIR" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
printf '[defaults]\nforks = %s\n' "$forks" > "$ANSIBLE_CONFIG"

mkfifo "$tmp/sim.in"
"$sim" --units "$units" --per-place 25 --list-out "$tmp/ORVENT-LIST.csv" <"$tmp/sim.in" >"$tmp/sim.out" 2>&1 &
simpid=$!
exec 3>"$tmp/sim.in"
for _ in $(seq 200); do grep -q "fleet $units units" "$tmp/sim.out" 2>/dev/null && break; sleep 0.05; done
grep -q "fleet $units units" "$tmp/sim.out" || { cat "$tmp/sim.out"; exit 1; }
echo "plugin: kordex.classroom.orvent_list" > "$tmp/fleet.kordex.yml"

load() { cut -d' ' -f1-3 /proc/loadavg; }
memory() { awk '/VmRSS|Threads/ {printf "%s %s%s ", $1, $2, $3}' "/proc/$simpid/status"; }
seconds() { # command... -> wall seconds
  local t0 t1
  t0=$(date +%s.%N); "$@" >"$tmp/last.out" 2>"$tmp/last.err" || { cat "$tmp/last.err" >&2; return 1; }
  t1=$(date +%s.%N); awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }'
}

echo "machine: $(nproc) cores, load $(load); kordex-sim with $units units: $(memory)"
for n in 1 2 3; do
  echo "fleet status, $units units, 32 jobs, run $n: $(seconds "$ctl" --list "$tmp/ORVENT-LIST.csv" --jobs 32 fleet status) s (load $(load))"
done
tail -1 "$tmp/last.out"
echo "kordex-sim after the runs: $(memory)"

play() { # name task
  printf -- '- hosts: kordex\n  gather_facts: false\n  tasks:\n    - %s\n' "$2" > "$tmp/$1.yml"
  echo "ansible-playbook $1 ($2), $units hosts, $forks forks: $(seconds ansible-playbook -i "$tmp/fleet.kordex.yml" "$tmp/$1.yml") s (load $(load))"
  echo "  hosts in the recap: $(grep -c ' : ok=' "$tmp/last.out" || true), failed: $(grep -c 'failed=[1-9]' "$tmp/last.out" || true)"
  grep -q ' : ok=' "$tmp/last.out" || head -20 "$tmp/last.out" "$tmp/last.err"
}
play noop 'ansible.builtin.meta: noop'
play ping 'ansible.builtin.ping:'
play facts 'kordex.classroom.facts:'
echo "kordex-sim at the end: $(memory)"
