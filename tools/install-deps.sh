#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# As root it runs apt-get; otherwise it prints the one line to run.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev
  libexpat1-dev nlohmann-json3-dev libjpeg62-turbo-dev libpng-dev libexiv2-dev libheif-dev libwebp-dev libraw-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev libfontconfig1-dev
  fonts-dseg mate-backgrounds
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev qt6-sensors-dev libxkbcommon-dev
  fonts-roboto fonts-quicksand
  qt6-l10n-tools qt6-translations-l10n fonts-noto-cjk
  desktop-file-utils appstream groff-base
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Please run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
