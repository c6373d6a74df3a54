#!/usr/bin/env bash
# The option names of a man page's OPTIONS section against those that the program's --help
# lists: an option added to one and not the other fails here.
#   man_options_test.sh PAGE.1.gz PROGRAM
set -euo pipefail
page=$1 program=$2
name=$(basename "$program")

# --help: the lines of the option list start with two spaces and a dash; the names are their
# leading words that start with a dash ("-h,--help", "-h, --help", "--compare A B").
help_names=$("$program" --help | awk '
    /^  -/ {
        for (i = 1; i <= NF; i++) {
            if ($i !~ /^-/) break
            n = split($i, parts, ",")
            for (j = 1; j <= n; j++) if (parts[j] != "") print parts[j]
            if ($i !~ /,$/) break
        }
    }' | sort -u)

# The page: the tag lines after .TP in the OPTIONS section, each "\-" a dash.
page_names=$(gzip -dc "$page" | awk '
    /^\.SH/ { in_options = ($2 == "OPTIONS") }
    in_options && tag { print; tag = 0; next }
    in_options && /^\.TP/ { tag = 1 }' |
    sed 's/\\-/-/g' | grep -o -- '--\?[A-Za-z][-A-Za-z]*' | sort -u)

if [[ -z "$help_names" || -z "$page_names" ]]; then
    echo "man_options_test: no options found (help: ${help_names:-none}; page: ${page_names:-none})" >&2
    exit 1
fi
if [[ "$help_names" != "$page_names" ]]; then
    echo "man_options_test: $name's --help and its man page list different options" >&2
    diff <(echo "$help_names") <(echo "$page_names") | sed 's/^</  only in --help:/; s/^>/  only in the page:/' >&2 || true
    exit 1
fi
echo "man_options_test: $name: $(echo $help_names)"
