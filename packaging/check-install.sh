#!/usr/bin/env bash
# Installs a build into a temporary folder (a prefix of its own under DESTDIR)
# and checks what lands there: the desktop entry and the metainfo pass their
# validators, the manual page formats without warnings and covers every option
# of --help, the icons have their sizes, and the installed programs run from
# outside the build tree on the resources installed beside them.
#
#   packaging/check-install.sh BUILD APP_ID
set -euo pipefail

BUILD=$(cd "$1" && pwd)
APP_ID=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PREFIX=/opt/halvane-check
STAGE=$WORK/stage
ROOT=$STAGE$PREFIX

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
need() {
    command -v "$1" >/dev/null || fail "$1 is missing (package $2): run make deps"
}
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need groff groff-base

DESTDIR=$STAGE cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" || {
    cat "$WORK/install.log" >&2
    fail "cmake --install failed"
}

# Everything under the prefix, nothing beside it.
stray=$(cd "$STAGE" && find . -mindepth 1 ! -path "./opt" ! -path ".$PREFIX" ! -path ".$PREFIX/*")
[[ -z $stray ]] || fail "installed outside the prefix: $stray"

DESKTOP=$ROOT/share/applications/$APP_ID.desktop
METAINFO=$ROOT/share/metainfo/$APP_ID.metainfo.xml
MANPAGE=$ROOT/share/man/man1/halvane-develop.1
for f in bin/halvane bin/halvane-develop share/halvane/filmer.xml share/halvane/Launch_ikon@2x.png \
         share/icons/hicolor/scalable/apps/halvane.svg; do
    [[ -e $ROOT/$f ]] || fail "$f was not installed"
done
for f in "$DESKTOP" "$METAINFO" "$MANPAGE"; do
    [[ -f $f ]] || fail "${f#"$ROOT"/} was not installed"
done
[[ -x $ROOT/bin/halvane && -x $ROOT/bin/halvane-develop ]] || fail "the programs are not executable"

# ---- desktop entry ----
out=$(desktop-file-validate "$DESKTOP" 2>&1) || fail "desktop-file-validate: $out"
[[ -z $out ]] || fail "desktop-file-validate: $out"
for line in "Name=Halvane" "Exec=halvane %F" "Icon=halvane" "Categories=Graphics;Photography;" \
            "MimeType=image/jpeg;image/png;image/heic;image/heif;image/webp;image/x-adobe-dng;image/x-canon-cr2;image/x-canon-cr3;image/x-canon-crw;image/x-nikon-nef;image/x-nikon-nrw;image/x-sony-arw;image/x-sony-sr2;image/x-sony-srf;image/x-olympus-orf;image/x-panasonic-rw2;image/x-panasonic-rw;image/x-fuji-raf;image/x-pentax-pef;image/x-sigma-x3f;image/x-minolta-mrw;image/x-kodak-dcr;image/x-kodak-kdc;image/x-kodak-k25;image/x-dcraw;"; do
    grep -qxF "$line" "$DESKTOP" || fail "the desktop entry lacks \"$line\""
done

# ---- metainfo ----
out=$(appstreamcli validate --no-net "$METAINFO" 2>&1) || fail "appstreamcli validate: $out"
grep -qF "<id>$APP_ID</id>" "$METAINFO" || fail "the metainfo's id is not $APP_ID"
grep -qF "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$METAINFO" ||
    fail "the metainfo does not launch $APP_ID.desktop"

# ---- the programs' environment: a home of their own, away from the build ----
mkdir -p "$WORK/home" "$WORK/run"
chmod 700 "$WORK/run"
run() {
    (cd "$WORK" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$WORK/home" \
        XDG_DATA_HOME="$WORK/home/data" XDG_CONFIG_HOME="$WORK/home/config" XDG_CACHE_HOME="$WORK/home/cache" \
        XDG_RUNTIME_DIR="$WORK/run" QT_QPA_PLATFORM=offscreen "$@")
}

# The newest release in the metainfo and the manual page are this version.
version=$(run "$ROOT/bin/halvane" --version 2>/dev/null | awk '{print $NF}')
[[ -n $version ]] || fail "halvane --version said nothing"
release=$(grep -o '<release version="[^"]*"' "$METAINFO" | head -n1 | cut -d'"' -f2)
[[ $release == "$version" ]] || fail "the metainfo's newest release is $release, the program is $version"
grep -q "^\.TH .*\"Halvane $version\"" "$MANPAGE" || fail "the manual page is not for Halvane $version"

# ---- manual page ----
warnings=$(groff -man -ww -z "$MANPAGE" 2>&1)
[[ -z $warnings ]] || fail "groff: $warnings"
if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$MANPAGE" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man: $warnings"
fi
text=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou "$MANPAGE" 2>/dev/null)
help=$(run "$ROOT/bin/halvane-develop" --help)
options=$(grep -oE -- '(^|[ ,[])--?[a-z][a-z-]*' <<<"$help" | sed 's/^[ ,[]//' | sort -u)
[[ $(wc -l <<<"$options") -ge 20 ]] || fail "--help names too few options: $options"
for option in $options; do
    grep -qF -- "$option" <<<"$text" || fail "the manual page does not describe $option"
done

# ---- icons ----
png_size() { # width x height from the PNG header
    od -An -tu1 -j16 -N8 "$1" | awk '{printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'
}
for size in 16 22 24 32 48 64 96 128 256 512; do
    icon=$ROOT/share/icons/hicolor/${size}x${size}/apps/halvane.png
    [[ -f $icon ]] || fail "no ${size}x${size} icon"
    [[ $(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "$icon is not a PNG"
    [[ $(png_size "$icon") == "${size}x${size}" ]] || fail "$icon is $(png_size "$icon")"
done

# ---- the installed programs ----
out=$(run timeout 120 "$ROOT/bin/halvane" --check-install 2>"$WORK/halvane.err") || {
    cat "$WORK/halvane.err" >&2
    fail "the installed halvane did not start: $out"
}
grep -qxF "Resources: $ROOT/share/halvane" <<<"$out" || fail "halvane took its resources elsewhere: $out"
grep -qxF "Pictures: found" <<<"$out" || fail "halvane found no pictures: $out"
grep -qxF "Desktop file: $APP_ID.desktop" <<<"$out" || fail "halvane names another desktop file: $out"
films=$(sed -n 's/^Films: //p' <<<"$out")
[[ $films -gt 0 ]] || fail "halvane loaded no films: $out"

list=$(run "$ROOT/bin/halvane-develop" --list-films) || fail "halvane-develop --list-films failed"
[[ $(wc -l <<<"$list") -eq $films ]] || fail "--list-films lists $(wc -l <<<"$list") films, the program $films"
grep -qP '^1\tColor\t[^\t]+\tPortra 400\t400$' <<<"$list" || fail "--list-films lacks Portra 400: $list"

# A photograph developed through a film: its look and grain come from the install.
run "$ROOT/bin/halvane-develop" -q --film 1 --dust 1 -o "$WORK/developed.png" "$ROOT/share/halvane/Launch_ikon@2x.png" ||
    fail "the installed halvane-develop could not develop a picture"
[[ $(png_size "$WORK/developed.png") == 240x240 ]] || fail "the developed picture is $(png_size "$WORK/developed.png")"

echo "install check passed: $ROOT"
