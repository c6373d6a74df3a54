#!/usr/bin/env bash
# Renders the PNG sizes of the icon group (listed in ./sizes) from quorvex.svg (needs
# rsvg-convert, librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in $(cat sizes); do
    rsvg-convert --width "$size" --height "$size" quorvex.svg --output "quorvex-$size.png"
done
