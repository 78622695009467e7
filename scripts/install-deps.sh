#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Orlantic needs.
# Quick when everything is already present: it only asks dpkg.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang clang-format-14 libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qcoro-qt6-dev
  qt6-base-private-dev
  libgl-dev libsqlite3-dev sqlite3 libxml2-dev libxml2-utils libssl-dev libfmt-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation tzdata
  python3 python3-openpyxl openssl poppler-utils qpdf unzip zip gdal-bin img2pdf libjpeg62-turbo-dev
  xvfb xauth dbus at-spi2-core python3-pyatspi imagemagick
  librsvg2-bin universal-ctags
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
