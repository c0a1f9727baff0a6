#!/usr/bin/env bash
# Installs every dependency, builds the plug-in and the scanner (Release), installs the bundle
# "Vellmox FX.vst3" into ~/.vst3, where Linux VST3 hosts look, and builds the benchmarks; then
# cross-builds the Windows bundle (Release) in build/win (VELLMOX_WINDOWS_TESTS=0 leaves it out).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

bash "$VELLMOX_ROOT/scripts/install-deps.sh"
[ -x "$VELLMOX_ROOT/scripts/fetch-resources.sh" ] && bash "$VELLMOX_ROOT/scripts/fetch-resources.sh"

BUILD="$VELLMOX_ROOT/build/release"
vellmox_configure "$BUILD" Release -DVELLMOX_TESTS=OFF -DVELLMOX_BENCH=OFF
cmake --build "$BUILD" -j "$JOBS"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Vellmox FX.vst3"
cp -a "$BUILD/product/Vellmox FX.vst3" "$HOME/.vst3/"
echo "Installed: $HOME/.vst3/Vellmox FX.vst3"

# The benchmarks host the test fixtures, so they have a tree of their own (scripts/bench.sh runs them).
bash "$VELLMOX_ROOT/scripts/bench.sh" --build-only

if [ "${VELLMOX_WINDOWS_TESTS:-1}" = 1 ]; then
  bash "$VELLMOX_ROOT/scripts/build-windows-deps.sh"
  WIN_BUILD="$VELLMOX_ROOT/build/win"
  vellmox_configure_windows "$WIN_BUILD" -DVELLMOX_TESTS=OFF
  cmake --build "$WIN_BUILD" -j "$JOBS"
  echo "Windows bundle: $WIN_BUILD/product/Vellmox FX.vst3 (copy it into C:\\Program Files\\Common Files\\VST3)"
fi
