#!/usr/bin/env bash
# What `make run` starts: the newest main program the project has. Until the
# desktop program has its screens, that is the command-line darkroom on a
# sample photograph.
set -euo pipefail
BUILD=${1:-build}
SAMPLE=/usr/share/backgrounds/mate/nature/Garden.jpg
OUT=${HALVANE_SAMPLE_OUT:-out}
mkdir -p "$OUT"
"$BUILD/halvane"
echo
echo "Developing $SAMPLE through Kodak Portra 400 with a light leak and the date..."
"$BUILD/halvane-develop" --film "Portra 400" --light-leak 3:0.6 --date --jpeg 0.92 \
    -o "$OUT/Garden-Portra400.jpg" "$SAMPLE"
echo "Wrote $OUT/Garden-Portra400.jpg"
