#!/usr/bin/env bash
# Makes the Debian packages from a clean tree in one command: a Release build without tests and
# benchmarks in build/package, then CPack, which leaves there
#   quorvex_<version>_<arch>.deb      the dialog and quorvex-run
#   quorvex-mpi_<version>_<arch>.deb  quorvex-run-mpi (when an MPI is installed)
# Install them with: sudo apt install ./build/package/quorvex_*.deb
#   package.sh [--no-mpi]   leave out quorvex-mpi (otherwise an MPI is required)
#   QUORVEX_JOBS=N          N compilers at a time (default: the processor count)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mpi=ON
while (($#)); do
    case "$1" in
        --no-mpi) mpi=OFF; shift ;;
        *) echo "package.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
"$root/scripts/install-deps.sh" package
build="$root/build/package"
rm -rf "$build" # from a clean tree: nothing of an earlier configuration carries over
# Debian's hardening that costs the timed loop nothing: checked string and memory calls, and a
# read-only relocation table bound at start.
cppflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+fortify dpkg-buildflags --get CPPFLAGS)
ldflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+relro,+bindnow dpkg-buildflags --get LDFLAGS)
CXXFLAGS="$cppflags" LDFLAGS="$ldflags" \
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_BUILD_TESTS=OFF \
          -DQUORVEX_BUILD_BENCH=OFF -DQUORVEX_BUILD_MPI="$mpi" >/dev/null
cmake --build "$build" -j"${QUORVEX_JOBS:-$(nproc)}"
(cd "$build" && cpack -G DEB)
ls "$build"/*.deb
