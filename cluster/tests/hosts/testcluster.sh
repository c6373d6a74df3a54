#!/usr/bin/env bash
# A cluster of K hosts on this machine, for trying quorvex-run-mpi across hosts: each host is a
# network namespace with an address of its own on a bridge, its own host name (a UTS namespace
# for every command started in it) and its own /etc/hosts (/etc/netns/NS/hosts, which
# `ip netns exec` mounts over /etc/hosts), the system's /etc/hosts untouched. The bridge, the
# hosts' links and whatever slows a link live in one more namespace, the switch, so that deleting
# it takes them all. Runs COMMAND with the cluster up, then takes everything down again, also
# after a failure or a signal: every process in the namespaces, the namespaces, their links and
# /etc/netns entries, the state folder.
#
#   testcluster.sh [--hosts K] [--slurm] [--cpus C] [--slow HOST=MS]... -- COMMAND [ARG...]
#
#   --hosts K      K hosts n1 ... nK (default 3)
#   --slurm        also start Slurm: munged and slurmctld on n1, a slurmd on every host, from a
#                  generated slurm.conf with per-host spool, pid and log files
#   --cpus C       the processors each host declares to Slurm (default 2)
#   --slow H=MS    delay every packet to and from host H by MS ms (vde_switch and wirefilter on
#                  its link, since this kernel's tc has no netem)
#
# COMMAND runs in this (the root) namespace with, in its environment:
#   QV_CLUSTER     the state folder; QV_CLUSTER/on HOST CMD... runs CMD on a host
#   QV_HOSTS       the host names, "n1 n2 n3"
#   QV_HOSTFILE    an Open MPI hostfile with one slot per host
#   QV_AGENT       the launch agent for Open MPI (plm_rsh_agent): `agent HOST COMMAND-TEXT...`
#                  runs the text with sh on HOST, as ssh would
#   QV_MPI_ARGS    the mpiexec options of a job with one rank per host over TCP on the hosts'
#                  links, with the TCP keepalive short enough to notice a lost host
#   SLURM_CONF     with --slurm: the generated slurm.conf
# and the helpers QV_CLUSTER/cut HOST (takes the host's link down), QV_CLUSTER/uncut HOST and
# QV_CLUSTER/procs (lists "host pid name" of every process in the hosts).
# Exits with COMMAND's status, or 77 (with the reason on standard error) when the machine does
# not allow such a cluster (not root, no `ip`, no namespaces).
set -euo pipefail

hosts=3 slurm=0 cpus=2
declare -A slow=()
while (($#)); do
    case "$1" in
        --hosts) hosts=$2; shift 2 ;;
        --slurm) slurm=1; shift ;;
        --cpus) cpus=$2; shift 2 ;;
        --slow) slow[${2%%=*}]=${2#*=}; shift 2 ;;
        --) shift; break ;;
        *) echo "testcluster.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
(($#)) || { echo "testcluster.sh: no command given" >&2; exit 2; }
[[ $hosts =~ ^[1-9][0-9]?$ ]] || { echo "testcluster.sh: --hosts takes 1 to 99" >&2; exit 2; }

skip() { echo "testcluster.sh: skipped: $*" >&2; exit 77; }
((EUID == 0)) || skip "network namespaces need root"
command -v ip >/dev/null || skip "no 'ip' command (iproute2)"
command -v unshare >/dev/null || skip "no 'unshare' command (util-linux)"
if ((slurm)); then
    for tool in slurmctld slurmd srun munged; do
        command -v "$tool" >/dev/null || skip "no '$tool' (slurm-wlm, munge)"
    done
fi
if ((${#slow[@]})); then
    for tool in vde_switch wirefilter; do
        command -v "$tool" >/dev/null || skip "no '$tool' (vde2)"
    done
fi

# A name and a subnet of this cluster's own, so that clusters of parallel runs never meet.
id=$(( ($$ % 200) + 20 ))
prefix="qv$id-$$"
# Outside /tmp, which every host has its own of.
state=$(mktemp -d "/run/quorvex-cluster.$prefix.XXXX")
switch="$prefix-sw"
names=()
for ((i = 1; i <= hosts; ++i)); do names+=("n$i"); done
ns() { echo "$prefix-$1"; }
address() { echo "10.250.$id.${1#n}"; }

teardown() {
    local status=$?
    trap - EXIT INT TERM
    set +e
    # Every process in the hosts and the switch, Slurm's and munged's with them: a polite
    # signal, then, for whatever is still there, a sure one.
    local all=("$switch") n pids
    [[ -n ${command_pid:-} ]] && kill -KILL -- "-$command_pid" 2>/dev/null
    for n in "${names[@]}"; do all+=("$(ns "$n")"); done
    for signal in TERM KILL; do
        for n in "${all[@]}"; do
            pids=$(ip netns pids "$n" 2>/dev/null)
            [[ -n $pids ]] && kill -"$signal" $pids 2>/dev/null
        done
        for _ in $(seq 50); do
            pids=""
            for n in "${all[@]}"; do pids+=$(ip netns pids "$n" 2>/dev/null); done
            [[ -z $pids ]] && break
            sleep 0.1
        done
    done
    for n in "${all[@]}"; do
        ip netns delete "$n" 2>/dev/null
        rm -rf "/etc/netns/$n"
    done
    # Never through a mount that a host may have left behind: only this folder's own files.
    rm -rf --one-file-system "$state"
    exit "$status"
}
trap teardown EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

ip netns add "$switch" || skip "could not make a network namespace"
ip -n "$switch" link set lo up
ip -n "$switch" link add br0 type bridge
ip -n "$switch" link set br0 up
for n in "${names[@]}"; do
    host=$(ns "$n")
    ip netns add "$host"
    ip -n "$host" link set lo up
    # The host's end is eth0; the switch's end, v<host>, goes on the bridge (or on the host's
    # own bridge to its wirefilter, when slowed).
    ip -n "$switch" link add "v$n" type veth peer name eth0 netns "$host"
    ip -n "$host" addr add "$(address "$n")/24" dev eth0
    ip -n "$host" link set eth0 up
    if [[ -n ${slow[$n]:-} ]]; then
        # v<n> with tap a<n> on bridge b<n>; vde_switch carries a<n>'s frames, wirefilter
        # delays them both ways on to tap t<n>, which is on the network's bridge.
        ip -n "$switch" link add "b$n" type bridge
        ip -n "$switch" tuntap add "a$n" mode tap
        ip -n "$switch" tuntap add "t$n" mode tap
        ip -n "$switch" link set "v$n" master "b$n"
        ip -n "$switch" link set "a$n" master "b$n"
        ip -n "$switch" link set "t$n" master br0
        for link in "b$n" "a$n" "t$n"; do ip -n "$switch" link set "$link" up; done
        ip netns exec "$switch" vde_switch --daemon --hub --tap "a$n" --sock "$state/vde-$n" \
            --pidfile "$state/vde-$n.pid" </dev/null >"$state/vde-$n.log" 2>&1
        ip netns exec "$switch" setsid -f sh -c \
            "sleep infinity | wirefilter -v '$state/vde-$n:tap://t$n' -d '${slow[$n]}'" \
            </dev/null >"$state/wirefilter-$n.log" 2>&1
    else
        ip -n "$switch" link set "v$n" master br0
    fi
    ip -n "$switch" link set "v$n" up
done

# Every host knows every other by name; the system's /etc/hosts is left as it is.
hosts_text="127.0.0.1 localhost"$'\n'
for n in "${names[@]}"; do hosts_text+="$(address "$n") $n"$'\n'; done
for n in "${names[@]}"; do
    mkdir -m 1777 "$state/tmp-$n"
    mkdir -p "/etc/netns/$(ns "$n")"
    printf '%s' "$hosts_text" >"/etc/netns/$(ns "$n")/hosts"
done

# A checkout or a build that lies under /tmp (a CI clone, say) stays in sight on every host:
# the top folder under /tmp of this script's and of the working folder is bound again into each
# host's own /tmp.
kept=()
for path in "$PWD" "$(cd "$(dirname "$0")" && pwd)"; do
    case "$path" in
        /tmp/?*) rest=${path#/tmp/}; kept+=("/tmp/${rest%%/*}") ;;
    esac
done
printf '%s\n' "${kept[@]}" | sort -u | sed '/^$/d' >"$state/kept"

# on HOST CMD...: CMD in the host's network namespace, under its host name, with a /tmp of the
# host's own (Slurm's PMIx and Open MPI keep per-job files there under names that clash across
# hosts), mounted in the mount namespace that `ip netns exec` makes.
cat >"$state/on" <<EOF
#!/bin/sh
host=\$1; shift
exec ip netns exec "$prefix-\$host" unshare --uts sh -c '
    hostname "\$0" || exit 1
    while IFS= read -r kept; do
        inside="$state/tmp-\$0/\${kept#/tmp/}"
        mkdir -p "\$inside" && mount --bind "\$kept" "\$inside" || exit 1
    done <"$state/kept"
    mount --rbind "$state/tmp-\$0" /tmp && exec "\$@"' "\$host" "\$@"
EOF
# The launch agent: Open MPI hands it the host and the daemon's command as words for a remote
# shell, as it would to ssh.
cat >"$state/agent" <<EOF
#!/bin/sh
host=\$1; shift
exec "$state/on" "\$host" sh -c "\$*"
EOF
cat >"$state/cut" <<EOF
#!/bin/sh
exec ip -n "$switch" link set "v\$1" down
EOF
cat >"$state/uncut" <<EOF
#!/bin/sh
exec ip -n "$switch" link set "v\$1" up
EOF
{
    echo '#!/bin/sh'
    for n in "${names[@]}"; do
        echo "for p in \$(ip netns pids $(ns "$n")); do echo \"$n \$p \$(cat /proc/\$p/comm 2>/dev/null)\"; done"
    done
} >"$state/procs"
chmod +x "$state/on" "$state/agent" "$state/cut" "$state/uncut" "$state/procs"
for n in "${names[@]}"; do echo "$n slots=1"; done >"$state/hostfile"

export QV_CLUSTER=$state QV_HOSTS="${names[*]}" QV_HOSTFILE=$state/hostfile QV_AGENT=$state/agent
export QV_MPI_ARGS="--hostfile $state/hostfile --map-by ppr:1:node --bind-to none \
--mca plm_rsh_agent $state/agent --mca pml ob1 --mca btl self,tcp \
--mca btl_tcp_if_include eth0 --mca oob_tcp_if_include eth0 \
--mca oob_tcp_keepalive_time 5 --mca oob_tcp_keepalive_intvl 2 --mca oob_tcp_keepalive_probes 3"
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

# Wait until every host answers the first one: the links are up and, slowed, carried.
for n in "${names[@]}"; do
    for _ in $(seq 100); do
        "$state/on" n1 ping -c 1 -W 1 "$n" >/dev/null 2>&1 && break
        sleep 0.1
    done
done

if ((slurm)); then
    mkdir -p "$state/munge" "$state/slurm/ctld"
    chmod 700 "$state/munge"
    dd if=/dev/urandom of="$state/munge/munge.key" bs=1024 count=1 status=none
    chmod 400 "$state/munge/munge.key"
    "$state/on" n1 munged --force --socket="$state/munge/munge.socket" \
        --key-file="$state/munge/munge.key" --pid-file="$state/munge/munged.pid" \
        --log-file="$state/munge/munged.log" --seed-file="$state/munge/munged.seed"
    export SLURM_CONF=$state/slurm/slurm.conf
    {
        cat <<EOF
ClusterName=quorvex$id
SlurmctldHost=n1
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$state/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$state/slurm/ctld
SlurmctldPidFile=$state/slurm/ctld/slurmctld.pid
SlurmctldLogFile=$state/slurm/ctld/slurmctld.log
SlurmdSpoolDir=$state/slurm/%n
SlurmdPidFile=$state/slurm/%n/slurmd.pid
SlurmdLogFile=$state/slurm/%n/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
MpiDefault=none
MessageTimeout=5
SlurmdTimeout=20
KillWait=5
InactiveLimit=0
EOF
        for n in "${names[@]}"; do
            echo "NodeName=$n NodeAddr=$(address "$n") CPUs=$cpus State=UNKNOWN"
        done
        echo "PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP"
    } >"$SLURM_CONF"
    for n in "${names[@]}"; do mkdir -p "$state/slurm/$n"; done
    "$state/on" n1 slurmctld -f "$SLURM_CONF"
    # slurmd wants a cgroup file system even when it tracks processes without one: an empty
    # tmpfs in the host's own mount namespace (which `ip netns exec` made) is enough.
    echo "CgroupPlugin=cgroup/v1" >"$state/slurm/cgroup.conf"
    for n in "${names[@]}"; do
        "$state/on" "$n" sh -c 'mount -t tmpfs cgroup /sys/fs/cgroup && exec slurmd -f "$0"' \
            "$SLURM_CONF"
    done
    # Up when every node is idle.
    for _ in $(seq 150); do
        idle=$("$state/on" n1 sinfo -h -N -t idle -o %N 2>/dev/null | sort -u | wc -l)
        ((idle == hosts)) && break
        sleep 0.2
    done
    ((idle == hosts)) || { echo "testcluster.sh: Slurm's nodes did not come up" >&2;
                           "$state/on" n1 sinfo -N >&2 || true; exit 1; }
fi

# In the background, so that a signal reaches the trap at once rather than when COMMAND ends,
# and in a session of its own, so that the teardown ends whatever it started here too.
set +e
setsid "$@" &
command_pid=$!
wait "$command_pid"
