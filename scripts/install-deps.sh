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
  emscripten binaryen nodejs chromium
  lintian desktop-file-utils appstream mandoc man-db groff-base dpkg-dev
)

# The npm packages of the page's tests (web/package.json: the browser driver, which drives
# Debian's chromium and downloads no browser), into web/node_modules.
install_npm() {
  local here
  here="$(cd "$(dirname "$0")/.." && pwd)"
  if [ ! -d "$here/web/node_modules/playwright-core" ]; then
    # Debian's nodejs comes without npm, which is a package of its own there.
    if ! command -v npm >/dev/null; then
      if [ "$(id -u)" -ne 0 ]; then
        echo "npm is missing: sudo apt-get install npm" >&2
        exit 1
      fi
      apt-get install -y -q --no-install-recommends npm
    fi
    (cd "$here/web" && npm install --no-audit --no-fund --loglevel=error)
  fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  install_npm
  exit 0
fi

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
install_npm
