#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Safe to run again.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
PKGS=(
  build-essential cmake ninja-build pkg-config ccache git
  juce-modules-source
  libx11-dev libxi-dev libxtst-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  libxcb1-dev libxcb-xinput-dev libxcb-randr0-dev libxcb-xtest0-dev
  libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev libasound2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libexpat1-dev
  xvfb xauth x11-utils x11-xserver-utils
  fonts-league-spartan python3 python3-fonttools
  file patch
  zam-plugins openbox
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev wine wine64 googletest
)
missing=()
# npm fetches the Plex Mono fonts; Debian's npm only where no npm is on the PATH yet.
command -v npm >/dev/null 2>&1 || PKGS+=(npm)
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
