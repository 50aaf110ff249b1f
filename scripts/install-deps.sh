#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the show need.
# As root it runs apt-get; otherwise it prints the one command to run.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libpng-dev zlib1g-dev
  libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
  console-setup-linux
  imagemagick
  xvfb xauth xdotool openbox
  ffmpeg
  clang-14 libclang-rt-14-dev
  clang-format-14
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
