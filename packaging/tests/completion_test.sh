#!/usr/bin/env bash
# The generated bash completion of quorvex-run (and of quorvex-run-mpi), as bash calls it: option
# names, the saved results after --show, --compare and --forget, file names after the options
# that write files; nothing from a history that does not exist, which it does not create.
#   completion_test.sh QUORVEX_RUN_COMPLETION RUNNER_DIR [QUORVEX_RUN_MPI_COMPLETION]
set -euo pipefail
completion=$1 runner_dir=$2 mpi_completion=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PATH="$runner_dir:$PATH" QUORVEX_HISTORY="$scratch/history.sqlite"
failures=0

# completions FILE COMMAND-LINE: what Tab offers at the end of the line, one a line, sorted.
# The line is split as bash splits it for completion ("=" a word of its own).
completions() {
    local file=$1 line=$2
    bash --norc --noprofile -c '
        source "$1"
        line=$2
        words=()
        read -r -a words <<<"${line//=/ = }"
        [[ $line == *" " || $line == *"=" ]] && words+=("")
        [[ $line == *"=" ]] && unset "words[${#words[@]}-1]" && words+=("=")
        COMP_WORDS=("${words[@]}")
        COMP_CWORD=$((${#words[@]} - 1))
        COMP_LINE=$line COMP_POINT=${#line}
        function=$(complete -p "${words[0]}" | sed "s/.*-F \([^ ]*\).*/\1/")
        "$function" "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"' completion "$file" "$line" | sed '/^$/d' | sort
}

# expect FILE LINE EXPECTED...: the completions are exactly EXPECTED.
expect() {
    local file=$1 line=$2
    shift 2
    local want got
    want=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
    got=$(completions "$file" "$line")
    if [[ "$got" != "$want" ]]; then
        echo "completion_test: \"$line\" completed to [${got//$'\n'/ }], expected [${want//$'\n'/ }]" >&2
        failures=$((failures + 1))
    fi
}

expect "$completion" "quorvex-run --ele" --elements
expect "$completion" "quorvex-run --exp" --export-csv --export-html --export-markdown
expect "$completion" "quorvex-run -n 5 --sw" --sweep
expect "$completion" "quorvex-run -n " # a number: nothing to offer

# No history yet: nothing to offer, and none is made.
expect "$completion" "quorvex-run --show "
[[ ! -e "$QUORVEX_HISTORY" ]] || { echo "completion_test: the completion created the history" >&2; exit 1; }

quorvex-run -n 3 --save --label 'before change' >/dev/null 2>&1
quorvex-run -n 3 --save --label after >/dev/null 2>&1
quorvex-run -n 3 --save >/dev/null 2>&1
quorvex-run -n 3 --save --label 'say "hi"' >/dev/null 2>&1
expect "$completion" "quorvex-run --show " 1 2 3 4 'before\ change' after 'say\ \"hi\"'
expect "$completion" "quorvex-run --show b" 'before\ change'
expect "$completion" "quorvex-run --show s" 'say\ \"hi\"' # the label, not its JSON escapes
expect "$completion" "quorvex-run --show=a" after
expect "$completion" "quorvex-run --forget " 1 2 3 4 # ids only

touch "$scratch/runs.csv" "$scratch/result.json"
expect "$completion" "quorvex-run -n 5 --export-csv $scratch/ru" "$scratch/runs.csv"
expect "$completion" "quorvex-run -n 5 --sweep --chart=$scratch/ru" "$scratch/runs.csv"
expect "$completion" "quorvex-run --compare af" after
expect "$completion" "quorvex-run --compare after $scratch/res" "$scratch/result.json"
expect "$completion" "quorvex-run --compare after 2 --js" --json

if [[ -n "$mpi_completion" ]]; then
    expect "$mpi_completion" "quorvex-run-mpi --bar" --barrier-timeout
    expect "$mpi_completion" "quorvex-run-mpi --sw" # refused by quorvex-run-mpi
    expect "$mpi_completion" "quorvex-run-mpi --ele" --elements
    expect "$mpi_completion" "quorvex-run-mpi -n 8 --export-markdown $scratch/ru" "$scratch/runs.csv"
fi

((failures == 0)) || exit 1
echo "completion_test: ok"
