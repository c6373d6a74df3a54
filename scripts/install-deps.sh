#!/usr/bin/env bash
# Installs the Debian packages that a build needs, only when some are missing.
#   install-deps.sh run    what building and starting the program needs
#   install-deps.sh test   that plus the test, benchmark, display-test and package-test tools
#   install-deps.sh package what making the Debian packages needs (scripts/package.sh)
set -euo pipefail

run_packages=(g++ cmake make pkg-config fonts-dejavu-core
              qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libqt6svg6
              libcli11-dev nlohmann-json3-dev libsqlite3-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libgmp-dev openmpi-bin libopenmpi-dev
               xvfb xauth xdotool xclip x11-utils imagemagick desktop-file-utils librsvg2-bin
               dpkg-dev file lintian appstream bash-completion man-db python3 chromium
               iproute2 iputils-ping vde2 slurm-wlm munge)
# dpkg-shlibdeps (dpkg-dev) computes the packages' dependencies; Open MPI for quorvex-mpi.
package_packages=(dpkg-dev file openmpi-bin libopenmpi-dev)

packages=("${run_packages[@]}")
case "${1:-run}" in
    test) packages+=("${test_packages[@]}") ;;
    package) packages+=("${package_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
