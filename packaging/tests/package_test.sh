#!/usr/bin/env bash
# Makes the Debian packages of a build with CPack into a scratch folder, has lintian check them,
# unpacks them into a scratch root and checks what is there as an installed system would use it:
# the programs answer --version, the man pages render, the bash completion loads (through
# bash-completion's loader when it is installed) and completes, the desktop entry and the
# AppStream metadata validate, and the packages' fields, files and modes are as Debian wants.
#   package_test.sh BUILD_DIR DEBIAN_VERSION VERSION
set -euo pipefail
build=$1 debian_version=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }
arch=$(dpkg --print-architecture)

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
packages=(quorvex)
[[ -x "$build/cluster/quorvex-run-mpi" ]] && packages+=(quorvex-mpi)

root="$scratch/root"
for package in "${packages[@]}"; do
    deb="$scratch/out/${package}_${debian_version}_${arch}.deb"
    [[ -f "$deb" ]] || fail "no $(basename "$deb") (made: $(ls "$scratch/out"))"
    echo "== lintian $package"
    lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$scratch/lintian.log" ||
        fail "lintian found errors in $package"
    [[ $(dpkg-deb -f "$deb" Version) == "$debian_version" ]] || fail "$package: wrong version"
    for field in Maintainer Section Priority Description Depends; do
        [[ -n $(dpkg-deb -f "$deb" "$field") ]] || fail "$package has no $field"
    done
    # Every file and folder owned by root, 0755 for programs and folders, 0644 for the rest.
    dpkg-deb -c "$deb" | awk -v package="$package" '
        $2 != "root/root" { print package ": " $6 " is owned by " $2; bad = 1 }
        /^d/ && $1 != "drwxr-xr-x" { print package ": folder " $6 " is " $1; bad = 1 }
        /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x" { print package ": " $6 " is " $1; bad = 1 }
        /^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" { print package ": " $6 " is " $1; bad = 1 }
        END { exit bad }' >&2 || fail "$package: wrong owners or modes"
    dpkg-deb -x "$deb" "$root"
    [[ -f "$root/usr/share/doc/$package/copyright" ]] || fail "$package has no copyright file"
    [[ -f "$root/usr/share/doc/$package/changelog.Debian.gz" ]] || fail "$package has no changelog"
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        "$root/usr/share/doc/$package/copyright" || fail "$package's copyright is not machine-readable"
    zcat "$root/usr/share/doc/$package/changelog.Debian.gz" | head -1 | grep -qF "($debian_version)" ||
        fail "$package's changelog does not start with $debian_version"
done
dpkg-deb -f "$scratch/out/quorvex_${debian_version}_${arch}.deb" Depends | grep -q libqt6widgets6 ||
    fail "quorvex does not depend on Qt's libraries"
grep -q '^License: LGPL-3' "$root/usr/share/doc/quorvex/copyright" || fail "no Qt license in quorvex"
if [[ " ${packages[*]} " == *" quorvex-mpi "* ]]; then
    depends=$(dpkg-deb -f "$scratch/out/quorvex-mpi_${debian_version}_${arch}.deb" Depends)
    [[ $depends == *openmpi-bin* && $depends == *libopenmpi3* ]] ||
        fail "quorvex-mpi depends on \"$depends\", not on openmpi-bin and libopenmpi3"
    grep -q 'Open MPI' "$root/usr/share/doc/quorvex-mpi/copyright" || fail "no Open MPI license"
fi

# The programs, from the unpacked root, without a display.
programs=(quorvex quorvex-run)
[[ " ${packages[*]} " == *" quorvex-mpi "* ]] && programs+=(quorvex-run-mpi)
for program in "${programs[@]}"; do
    got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM OMPI_ALLOW_RUN_AS_ROOT=1 \
          OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 "$root/usr/bin/$program" --version)
    [[ "$got" == "$program $version" ]] || fail "$program --version gave \"$got\""
    file "$root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
    page="$root/usr/share/man/man1/$program.1.gz"
    [[ -f "$page" ]] || fail "no man page for $program"
    rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>"$scratch/man.err")
    [[ ! -s "$scratch/man.err" ]] || { cat "$scratch/man.err" >&2; fail "$program's man page warns"; }
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
        grep -q "^$section\$" <<<"$rendered" || fail "$program's man page has no $section"
    done
    grep -q QUORVEX_HISTORY <<<"$rendered" || fail "$program's man page does not name QUORVEX_HISTORY"
done

# The bash completion, where bash-completion's loader looks for it.
for program in "${programs[@]:1}"; do
    file="$root/usr/share/bash-completion/completions/$program"
    [[ -f "$file" ]] || fail "no bash completion for $program"
    loader=/usr/share/bash-completion/bash_completion
    [[ -f $loader ]] || loader=/dev/null
    got=$(XDG_DATA_DIRS="$root/usr/share" bash --norc --noprofile -c '
        source "$1"
        if declare -F _completion_loader >/dev/null; then
            _completion_loader "$2"
        else
            source "$3"
        fi
        function=$(complete -p "$2" | sed "s/.*-F \([^ ]*\).*/\1/")
        COMP_WORDS=("$2" --ele) COMP_CWORD=1
        "$function" "$2" --ele "$2"
        printf "%s\n" "${COMPREPLY[@]}"' loader "$loader" "$program" "$file")
    [[ "$got" == "--elements" ]] || fail "$program's completion gave \"$got\" for --ele"
done

desktop-file-validate "$root/usr/share/applications/org.quorvex.Quorvex.desktop" ||
    fail "the desktop entry does not validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.quorvex.Quorvex.metainfo.xml" ||
    fail "the metainfo does not validate"
echo "package_test: ok (${packages[*]})"
