#!/usr/bin/env bash
# testcluster.sh leaves nothing behind when it is ended by a signal mid-command, nor when its
# command fails: no namespace, link, /etc/netns entry, state folder or process, neither on the
# hosts (a daemon, a process on n2) nor in this namespace (the command's own child).
#   teardown-check.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
marks=$(mktemp -d)
trap 'rm -rf "$marks"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check_gone() { # check_gone STATE_DIR
    local state=$1 prefix
    prefix=$(basename "$state" | sed 's/^quorvex-cluster\.\(.*\)\.[^.]*$/\1/')
    [[ -z $(ip netns list | grep -F "$prefix-") ]] || fail "namespaces left: $(ip netns list)"
    [[ -z $(ls /etc/netns 2>/dev/null | grep -F "$prefix-") ]] || fail "/etc/netns entries left"
    [[ ! -e $state ]] || fail "$state left"
    for pid in $(cat "$marks/pids"); do
        [[ ! -e /proc/$pid ]] || [[ $(awk '{ print $3 }' "/proc/$pid/stat") == Z ]] ||
            fail "process $pid ($(cat "/proc/$pid/comm")) left"
    done
    grep -qF "$prefix" /etc/hosts && fail "/etc/hosts names the cluster"
    echo "nothing left of $prefix"
}

# Ended by TERM while its command runs, with Slurm up when it can be.
slurm=()
command -v slurmctld >/dev/null && command -v munged >/dev/null && slurm=(--slurm)
"$here/testcluster.sh" "${slurm[@]}" -- sh -c '
    "$QV_CLUSTER/on" n2 sleep 300 & sleep 300 &
    echo $! >"$0/pids"
    until [ -n "$(ip netns pids "$(basename "$QV_CLUSTER" | sed "s/^quorvex-cluster\.\(.*\)\.[^.]*$/\1/")-n2")" ]; do sleep 0.1; done
    for n in n1 n2 n3; do ip netns pids "$(basename "$QV_CLUSTER" | sed "s/^quorvex-cluster\.\(.*\)\.[^.]*$/\1/")-$n"; done >>"$0/pids"
    echo "$QV_CLUSTER" >"$0/state"
    wait' "$marks" &
cluster=$!
for _ in $(seq 600); do [[ -s $marks/state ]] && break; sleep 0.1; done
[[ -s $marks/state ]] || fail "the cluster did not come up"
echo "up: $(wc -l <"$marks/pids") processes, among them slurmd and a sleep on n2"
kill -TERM "$cluster"
status=0
wait "$cluster" || status=$?
((status == 143)) || fail "ended by TERM, the script exited with $status"
check_gone "$(cat "$marks/state")"

# A command that fails: its status comes back, and the cluster goes all the same.
: >"$marks/pids"
status=0
"$here/testcluster.sh" -- sh -c 'echo "$QV_CLUSTER" >"$0/state"; exit 3' "$marks" || status=$?
((status == 3)) || fail "a failing command's status 3 came back as $status"
check_gone "$(cat "$marks/state")"
echo "PASS: teardown"
