#!/usr/bin/env bash
# Installs a build into a scratch directory, as `cmake --install build/release` does after
# ./scripts/run.sh, and checks what a desktop needs of it: both programs, the icon at every size
# and as SVG, and a .desktop entry that validates. The installed dialog answers --version
# without a display.
#   install_test.sh BUILD_DIR VERSION ICON_SIZE...
set -euo pipefail
build=$1 expected_version=$2
shift 2
sizes=("$@")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$stage/install.log" 2>&1 || {
    cat "$stage/install.log" >&2
    echo "install_test: cmake --install failed" >&2
    exit 1
}
root="$stage/usr"
fail() { echo "install_test: $*" >&2; exit 1; }

for program in quorvex quorvex-run; do
    [[ -x "$root/bin/$program" ]] || fail "bin/$program is missing"
done
for size in "${sizes[@]}"; do
    icon="$root/share/icons/hicolor/${size}x${size}/apps/org.quorvex.Quorvex.png"
    [[ -f "$icon" ]] || fail "no ${size}px icon"
done
[[ -f "$root/share/icons/hicolor/scalable/apps/org.quorvex.Quorvex.svg" ]] || fail "no scalable icon"
entry="$root/share/applications/org.quorvex.Quorvex.desktop"
[[ -f "$entry" ]] || fail "no .desktop entry"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "the .desktop entry does not validate"
fi
grep -q '^Keywords=' "$entry" || fail "the .desktop entry has no Keywords"
grep -qx 'Icon=org.quorvex.Quorvex' "$entry" || fail "the .desktop entry names another icon"
metainfo="$root/share/metainfo/org.quorvex.Quorvex.metainfo.xml"
[[ -f "$metainfo" ]] || fail "no AppStream metainfo"
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >"$stage/metainfo.log" 2>&1 ||
        { cat "$stage/metainfo.log" >&2; fail "the metainfo does not validate"; }
fi

version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/quorvex" --version)
[[ "$version" == "quorvex $expected_version" ]] || fail "--version gave \"$version\""
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/quorvex" --help |
    grep -q '^Usage: quorvex' || fail "--help gave no usage"
echo "install_test: ok"
