#!/usr/bin/env bash
# The cluster program's cost on one machine: quorvex-run-mpi with RANKS ranks of T threads
# against quorvex-run with RANKS x T threads, the same CPUs for both (taskset), alternated,
# ROUNDS rounds of R runs each. Prints each round's ratios cluster / runner of the median and of
# the fastest run, then the median and extremes of each ratio over the rounds.
#   overhead.sh BUILD_DIR [N=12] [RANKS=2] [T=2] [R=5] [ROUNDS=7] [CPUS=0-3]
# Run inside cluster/tests/hosts/testcluster.sh (QV_CLUSTER set), the ranks are one per test
# host, over TCP between the hosts (RANKS must then be the hosts' count), and both sides start
# on host n1.
set -euo pipefail
build=$1 n=${2:-12} ranks=${3:-2} threads=${4:-2} runs=${5:-5} rounds=${6:-7} cpus=${7:-0-3}
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
if [[ -n ${QV_CLUSTER:-} ]]; then
    on=("$QV_CLUSTER/on" n1)
    # shellcheck disable=SC2206 # the options are words
    mpiexec=("${on[@]}" mpiexec -n "$ranks" $QV_MPI_ARGS)
else
    on=()
    mpiexec=(mpiexec -n "$ranks" --oversubscribe --bind-to none --mca pml ob1 --mca btl self,vader
             --mca oob_tcp_if_include lo)
fi
# The median and the fastest run of a job's JSON, in microseconds.
run_times() { python3 -c 'import json,sys; d=json.load(sys.stdin); d=d.get("result",d)["stats"]["runTimeUs"]; print(d["median"], d["min"])'; }

ratios=() fastest=()
for ((round = 0; round < rounds; ++round)); do
    # Alternate which side goes first, so that a drift in the machine's load favours neither.
    if ((round % 2 == 0)); then order=(cluster runner); else order=(runner cluster); fi
    for side in "${order[@]}"; do
        if [[ $side == cluster ]]; then
            cluster=$(taskset -c "$cpus" "${mpiexec[@]}" "$build/cluster/quorvex-run-mpi" \
                      -n "$n" -t "$threads" -r "$runs" --warmup 1 --json | run_times)
        else
            runner=$(taskset -c "$cpus" "${on[@]}" "$build/runner/quorvex-run" -n "$n" \
                     -t $((ranks * threads)) -r "$runs" --warmup 1 --json | run_times)
        fi
    done
    read -r cluster_median cluster_min <<<"$cluster"
    read -r runner_median runner_min <<<"$runner"
    ratio=$(python3 -c "print($cluster_median / $runner_median)")
    ratios+=("$ratio")
    fastest+=("$(python3 -c "print($cluster_min / $runner_min)")")
    printf 'round %d: median run: cluster %.0f us, runner %.0f us, ratio %.4f; fastest run ratio %.4f\n' \
           "$round" "$cluster_median" "$runner_median" "$ratio" "${fastest[-1]}"
done
summary() {
    python3 - "$@" <<'PY'
import statistics, sys
name, r = sys.argv[1], sorted(float(x) for x in sys.argv[2:])
print(f"{name}: median {statistics.median(r):.4f}, min {r[0]:.4f}, max {r[-1]:.4f} "
      f"over {len(r)} rounds")
PY
}
summary "cluster / runner, median runs" "${ratios[@]}"
summary "cluster / runner, fastest runs" "${fastest[@]}"
