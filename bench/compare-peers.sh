#!/usr/bin/env bash
# Times halvane-develop against ImageMagick, ffmpeg and the plain libjpeg-turbo
# floor (djpeg | cjpeg) on the same photograph and film lookup, compares our
# colour with ffmpeg's trilinear lookup, and measures a six-layer development
# and a batch of twenty copies; peak memory comes from /usr/bin/time -v.
#   bench/compare-peers.sh [BUILD] [FILM_ID]
# RUNS (default 5) sets hyperfine's runs. The machine may be shared: the load
# (uptime) is printed with the figures.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
FILM=${2:-1}
WORK=${WORK:-/tmp/halvane-peers}
SOURCE=/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg
CONVERT=/usr/bin/convert   # a stand-in named convert may come first on the PATH

need=()
for p in hyperfine imagemagick ffmpeg libjpeg-turbo-progs mate-backgrounds; do
  dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -q '^installed$' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq "${need[@]}" >/dev/null
  else echo "Please run: sudo apt-get install -y ${need[*]}" >&2; exit 1; fi
fi

mkdir -p "$WORK" && cd "$WORK"
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share"
mkdir -p "$HOME"
DEV="$BUILD/halvane-develop"

# A baseline quality-92 JPEG, closer to a camera's file than the progressive original.
[ -f in.jpg ] || djpeg "$SOURCE" | cjpeg -quality 92 > in.jpg
"$DEV" --export-lut "$FILM" hald.png
"$DEV" --export-lut "$FILM" lut.cube

RUNS=${RUNS:-5}
echo "load: $(uptime)"
hyperfine --warmup 1 --runs "$RUNS" --export-json times.json \
  -n halvane "$DEV -q --film $FILM --jpeg 0.92 -o halvane.jpg in.jpg" \
  -n ffmpeg "ffmpeg -loglevel error -y -i in.jpg -vf lut3d=file=lut.cube:interp=trilinear -q:v 2 ffmpeg.jpg" \
  -n imagemagick "$CONVERT in.jpg hald.png -hald-clut -quality 92 magick.jpg" \
  -n floor "djpeg in.jpg | cjpeg -quality 92 > floor.jpg"

python3 - <<'PY'
import json
r = {x["command"]: x["median"] for x in json.load(open("times.json"))["results"]}
h = r["halvane"]
print(f"median seconds: " + ", ".join(f"{k} {v:.3f}" for k, v in r.items()))
print(f"halvane is {r['ffmpeg']/h:.1f}x faster than ffmpeg (goal >= 3)")
print(f"halvane is {r['imagemagick']/h:.1f}x faster than ImageMagick (goal >= 10)")
print(f"halvane takes {h/r['floor']:.2f}x the djpeg|cjpeg floor (goal <= 1.2)")
PY

# Peak resident memory of one run, in MiB.
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}'; }
film_peak=$(peak "$DEV" -q --film "$FILM" --jpeg 0.92 -o halvane.jpg in.jpg)
echo "film development peak memory ${film_peak} MiB (goal <= 120)"

echo
echo "Colour against ffmpeg's trilinear lookup (grain left out)."
echo "From the JPEG (each program decodes it its own way; ffmpeg converts through YUV):"
"$DEV" -q --film "$FILM" --no-grain --png -o ours.png in.jpg
ffmpeg -loglevel error -y -i in.jpg -vf lut3d=file=lut.cube:interp=trilinear -pix_fmt rgb24 theirs.png
"$BUILD/halvane-imgdiff" ours.png theirs.png
echo "From the same decoded pixels (the two cube lookups alone):"
[ -f in.png ] || { djpeg -outfile in.ppm in.jpg && ffmpeg -loglevel error -y -i in.ppm in.png && rm in.ppm; }
"$DEV" -q --film "$FILM" --no-grain --png -o ours-same.png in.png
ffmpeg -loglevel error -y -i in.png -vf lut3d=file=lut.cube:interp=trilinear -pix_fmt rgb24 theirs-same.png
"$BUILD/halvane-imgdiff" ours-same.png theirs-same.png

echo
echo "Six layers (film, light leak, dust, exposure, contrast, vignette):"
SIX="$DEV -q --film $FILM --light-leak 3:0.7 --dust 2 --exposure 0.3 --contrast 1.2 --vignette 1 --jpeg 0.92 -o six.jpg in.jpg"
hyperfine --warmup 1 --runs "$RUNS" --export-json six.json -n six "$SIX"
six_peak=$(peak $SIX)
python3 - "$six_peak" <<'PY'
import json, sys
m = json.load(open("six.json"))["results"][0]["median"]
print(f"six layers: median {m:.3f} s (goal <= 0.45), peak memory {sys.argv[1]} MiB (goal <= 200)")
PY

echo
echo "A batch of twenty copies through one film, against twenty floors:"
mkdir -p batch batch-out batch-floor
for i in $(seq -w 1 20); do [ -f batch/p$i.jpg ] || cp in.jpg batch/p$i.jpg; done
hyperfine --warmup 1 --runs "$RUNS" --export-json batch.json \
  -n halvane "$DEV -q --film $FILM --jpeg 0.92 -o batch-out batch/*.jpg" \
  -n floor "for f in batch/*.jpg; do djpeg \$f | cjpeg -quality 92 > batch-floor/\$(basename \$f); done"
python3 - <<'PY'
import json
r = {x["command"]: x["median"] for x in json.load(open("batch.json"))["results"]}
print(f"batch: halvane {r['halvane']:.3f} s, twenty floors {r['floor']:.3f} s: "
      f"{r['halvane']/r['floor']:.2f}x (goal <= 1.1)")
PY
echo "load: $(uptime)"
