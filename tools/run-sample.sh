#!/usr/bin/env bash
# What `make run` starts: the desktop program on a demo photo library of
# sample photographs, with its own XDG folders under the build tree, so the
# user's own pictures and settings are never touched. `build/halvane` on its
# own uses the real folders.
#
#   tools/run-sample.sh [BUILD] [halvane options...]
set -euo pipefail
BUILD=${1:-build}
shift || true
BUILD=$(cd "$BUILD" && pwd)
DEMO="$BUILD/demo"
SAMPLES=/usr/share/backgrounds/mate

# The display may need the real home's X authority once HOME points elsewhere.
if [[ -z "${XAUTHORITY:-}" && -f "$HOME/.Xauthority" ]]; then
    export XAUTHORITY="$HOME/.Xauthority"
fi

export HOME="$DEMO/home"
export XDG_DATA_HOME="$DEMO/data"
export XDG_CONFIG_HOME="$DEMO/config"
export XDG_CACHE_HOME="$DEMO/cache"
PICTURES="$HOME/Pictures"
mkdir -p "$PICTURES" "$XDG_DATA_HOME/Halvane" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
echo "XDG_PICTURES_DIR=\"\$HOME/Pictures\"" > "$XDG_CONFIG_HOME/user-dirs.dirs"

# The library: the sample photographs, one album per folder, copied once
# (the demo library is the program's to edit).
if [[ ! -e "$DEMO/.library-made" ]]; then
    if [[ ! -d "$SAMPLES" ]]; then
        echo "The sample photographs ($SAMPLES, package mate-backgrounds) are missing: run make deps." >&2
        exit 1
    fi
    for album in nature abstract; do
        mkdir -p "$PICTURES/$album"
        # Each photograph once, without its extra large copies; the PNGs
        # there are transparent overlays, not photographs.
        find "$SAMPLES/$album" -maxdepth 1 -name '*.jpg' ! -name '*_[0-9]*x[0-9]*.*' \
            -exec cp -n {} "$PICTURES/$album/" \;
    done
    touch "$DEMO/.library-made"
fi

# Library access granted in the demo state, as if the user had allowed it.
STATE="$XDG_DATA_HOME/Halvane/state.json"
if [[ ! -e "$STATE" ]]; then
    printf '{\n    "photoLibraryAuthorization": "authorized"\n}\n' > "$STATE"
fi

echo "Demo library: $PICTURES"
echo "Demo settings and state: $XDG_DATA_HOME/Halvane"
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    # No screen to open the window on (a container, a remote shell): start
    # on the offscreen platform, show that it starts, and stop.
    echo "No display found: starting the program offscreen for a few seconds."
    QT_QPA_PLATFORM=offscreen timeout 5 "$BUILD/halvane" --report-startup "$@" || [[ $? -eq 124 ]]
    exit 0
fi
exec "$BUILD/halvane" "$@"
