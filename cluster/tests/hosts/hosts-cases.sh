#!/usr/bin/env bash
# The cases on the test cluster, run inside testcluster.sh (which gives QV_CLUSTER and the rest):
#   hosts-cases.sh CASE LAUNCHER BUILD_DIR
# CASE: job (three hosts over TCP, exact, named), cut (a host's link taken down mid-run), killed
# (a rank killed on one host mid-run), slowed (n2's link slowed: run with testcluster.sh
# --slow n2=20), save (--save on rank 0, read back with quorvex-run --show). LAUNCHER: mpiexec
# or srun, each started as the README says. Prints what it checks; exits non-zero on the first
# fault.
set -euo pipefail
case=$1 launcher=$2 build=$3
program=$build/cluster/quorvex-run-mpi
runner=$build/runner/quorvex-run
on=$QV_CLUSTER/on
work=$QV_CLUSTER/case
mkdir -p "$work"
barrier_timeout=10

fail() { echo "FAIL: $*" >&2; exit 1; }

# One rank per host, over TCP between the hosts.
launch() {
    if [[ $launcher == mpiexec ]]; then
        # shellcheck disable=SC2086 # the options are words
        "$on" n1 mpiexec $QV_MPI_ARGS "$@"
    else
        "$on" n1 env OMPI_MCA_pml=ob1 OMPI_MCA_btl=self,tcp OMPI_MCA_btl_tcp_if_include=eth0 \
            srun --mpi=pmix -N 3 --ntasks-per-node=1 --cpus-per-task=2 "$@"
    fi
}

# "host pid" of every rank of the program on the hosts.
ranks() { "$QV_CLUSTER/procs" | awk '$3 == "quorvex-run-mpi" { print $1, $2 }'; }

# Waits until every host's rank has spent a second of processor time: its workers are walking.
wait_until_working() {
    local deadline=$((SECONDS + 60)) host pid ticks working
    while ((SECONDS < deadline)); do
        working=0
        while read -r host pid; do
            ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)
            ((ticks >= 100)) && working=$((working + 1))
        done < <(ranks)
        ((working == 3)) && return 0
        sleep 0.1
    done
    fail "the ranks did not all start working within 60 s"
}

# Waits, until `deadline` (in SECONDS), for no rank to remain on any host.
expect_no_rank_left() {
    local deadline=$1
    while [[ -n $(ranks) ]] && ((SECONDS < deadline)); do sleep 0.2; done
    [[ -z $(ranks) ]] || fail "ranks still running: $(ranks | tr '\n' ' ')"
    echo "no rank left on any host"
}

check_job() { # check_job JSON_FILE: exact, three hosts named, the figures there
    python3 - "$1" <<'PY'
import json, math, sys
envelope = json.load(open(sys.argv[1]))
c, r = envelope["cluster"], envelope["result"]
assert c["ranks"] == 3 and c["nodes"] == 3, (c["ranks"], c["nodes"])
assert c["hosts"] == ["n1", "n2", "n3"], c["hosts"]
assert c["rangesExact"] is True
assert r["threads"] == 3 * c["threadsPerRank"]
assert [f["host"] for f in c["rankFigures"]] == ["n1", "n2", "n3"]
assert all(f["permutationsPerSecond"] > 0 for f in c["rankFigures"])
assert all(math.isfinite(run["skewUs"]) and run["skewUs"] >= 0 for run in c["runs"])
assert math.isfinite(c["clockUncertaintyUs"]) and c["clockUncertaintyUs"] >= 0
print("exact over", c["hosts"], "per-rank rates",
      [round(f["permutationsPerSecond"] / 1e9, 2) for f in c["rankFigures"]], "G/s; skew",
      [round(run["skewUs"] / 1000, 3) for run in c["runs"]], "ms; clocks within",
      round(c["clockUncertaintyUs"] / 1000, 3), "ms")
PY
}

case $case in
job)
    launch "$program" -n 12 -t 2 -r 3 --json >"$work/out.json" 2>"$work/err" ||
        fail "the job failed: $(cat "$work/err")"
    check_job "$work/out.json"
    launch "$program" -n 12 -t 2 -r 2 >"$work/out.txt" 2>"$work/err" || fail "$(cat "$work/err")"
    grep -qx "Cluster: 3 ranks on 3 nodes, 2 threads per rank (6 workers)" "$work/out.txt" ||
        fail "no cluster line: $(cat "$work/out.txt")"
    grep -qx "Hosts: n1, n2, n3" "$work/out.txt" || fail "hosts not named: $(cat "$work/out.txt")"
    grep -q "^Ranges exact: yes" "$work/out.txt" || fail "ranges not exact"
    grep -E "^(Cluster|Hosts|Ranges)" "$work/out.txt"
    ;;
cut | killed)
    launch "$program" -n 14 -t 2 -r 8 --barrier-timeout "$barrier_timeout" \
        >"$work/out" 2>"$work/err" &
    launched=$!
    wait_until_working
    start=$SECONDS
    if [[ $case == cut ]]; then
        "$QV_CLUSTER/cut" n2
        echo "n2 cut off"
    else
        read -r _ pid < <(ranks | awk '$1 == "n2"')
        kill -KILL "$pid"
        echo "n2's rank (pid $pid) killed"
    fi
    set +e
    wait "$launched"
    status=$?
    set -e
    took=$((SECONDS - start))
    limit=$((barrier_timeout + 30))
    echo "the launch ended with status $status after $took s (limit $limit s); it said:"
    sed 's/^/    /' "$work/err"
    ((status != 0)) || fail "the launch reported success"
    ((took <= limit)) || fail "the launch took $took s"
    grep -qE 'rank 1 \(n2\)|node n2|n2: task 1' "$work/err" || fail "neither rank 1 nor n2 named"
    expect_no_rank_left $((start + limit))
    ;;
slowed)
    rtt=$("$on" n1 ping -c 3 -q n2 | awk -F/ '/^rtt/ { print $5 }')
    echo "round trip n1 to n2: $rtt ms"
    python3 -c "import sys; sys.exit(0 if float('$rtt') >= 30 else 1)" ||
        fail "the link is not slowed"
    launch "$program" -n 12 -t 2 -r 3 --json >"$work/out.json" 2>"$work/err" ||
        fail "the job failed: $(cat "$work/err")"
    check_job "$work/out.json"
    # The clocks are matched by round trips: the match is no better than the link allows, and
    # no worse than its round trip; every run's skew stays within a few round trips.
    python3 - "$work/out.json" "$rtt" <<'PY'
import json, sys
c = json.load(open(sys.argv[1]))["cluster"]
rtt_us = float(sys.argv[2]) * 1000
assert 0.2 * rtt_us <= c["clockUncertaintyUs"] <= 1.5 * rtt_us, (c["clockUncertaintyUs"], rtt_us)
assert all(run["skewUs"] <= 4 * rtt_us for run in c["runs"]), c["runs"]
PY
    ;;
save)
    history=$work/history.sqlite
    if [[ $launcher == mpiexec ]]; then
        QUORVEX_HISTORY=$history launch -x QUORVEX_HISTORY "$program" -n 12 -t 2 -r 2 --json \
            --save --label hosts >"$work/out.json" 2>"$work/err" || fail "$(cat "$work/err")"
    else
        QUORVEX_HISTORY=$history launch "$program" -n 12 -t 2 -r 2 --json --save \
            --label hosts >"$work/out.json" 2>"$work/err" || fail "$(cat "$work/err")"
    fi
    grep -F "saved as result 1 in \"$history\"" "$work/err" || fail "not saved: $(cat "$work/err")"
    QUORVEX_HISTORY=$history "$on" n1 "$runner" --show hosts --json >"$work/shown.json"
    python3 - "$work/out.json" "$work/shown.json" <<'PY'
import json, sys
envelope = json.load(open(sys.argv[1]))
expected = dict(envelope["result"])
expected["cluster"] = envelope["cluster"]
shown = json.load(open(sys.argv[2]))
assert shown == expected and list(shown) == list(expected), list(shown)
print("--show gives back the job saved on n1, cluster part and all")
PY
    ;;
*) fail "unknown case $case" ;;
esac
echo "PASS: $case through $launcher"
