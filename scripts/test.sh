#!/usr/bin/env bash
# Builds everything and runs all the tests.
#   test.sh                          Release build in build/test, every test
#   test.sh --sanitize SAN [--label REGEX] [--build-dir DIR]
#                                    the same under sanitizers (e.g. address,undefined or thread)
#   test.sh ... --no-app             leave out the Qt application and its tests
#   test.sh ... --werror             treat compiler warnings as errors
#   test.sh ... --no-mpi             leave out quorvex-run-mpi and its tests (otherwise an MPI
#                                    is required, so that they cannot silently go missing)
#   test.sh ... --asserts            keep assert() on in the optimised build
#   test.sh ... --jobs N             N compilers and tests at a time (also QUORVEX_JOBS=N); by
#                                    default the processors, but no more than 1.5 GiB of the
#                                    memory available each, since a compiler of the big tests takes
#                                    about that much
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize="" label="" build="" app=ON werror=OFF asserts=OFF mpi=ON jobs=${QUORVEX_JOBS:-}
while (($#)); do
    case "$1" in
        --jobs) jobs=$2; shift 2 ;;
        --asserts) asserts=ON; shift ;;
        --sanitize) sanitize=$2; shift 2 ;;
        --label) label=$2; shift 2 ;;
        --build-dir) build=$2; shift 2 ;;
        --no-app) app=OFF; shift ;;
        --werror) werror=ON; shift ;;
        --no-mpi) mpi=OFF; shift ;;
        *) echo "test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
[[ -n "$build" ]] || build="$root/build/test${sanitize:+-${sanitize//,/-}}"

"$root/scripts/install-deps.sh" test
if [[ -z "$jobs" ]]; then
    available_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
    jobs=$(( available_kib / (1536 * 1024) ))
    if (( jobs > $(nproc) )); then jobs=$(nproc); fi
    if (( jobs < 1 )); then jobs=1; fi
fi
build_type=Release
[[ -n "$sanitize" ]] && build_type=RelWithDebInfo
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$build_type" -DQUORVEX_SANITIZE="$sanitize" -DQUORVEX_BUILD_APP="$app" -DQUORVEX_WERROR="$werror" -DQUORVEX_ASSERTS="$asserts" \
      -DQUORVEX_BUILD_MPI="$mpi" \
      -DQUORVEX_BUILD_BENCH="$([[ -n "$sanitize" ]] && echo OFF || echo ON)" >/dev/null
cmake --build "$build" -j"$jobs"
ctest_args=(--test-dir "$build" --output-on-failure -j"$jobs")
[[ -n "$label" ]] && ctest_args+=(-L "$label")
ctest "${ctest_args[@]}"
