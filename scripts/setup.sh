#!/usr/bin/env bash
# Installs every dependency, builds the plug-in, the scanner and the benchmarks (Release) and
# installs the bundle "Vellmox FX.vst3" into ~/.vst3, where Linux VST3 hosts look.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

bash "$VELLMOX_ROOT/scripts/install-deps.sh"
[ -x "$VELLMOX_ROOT/scripts/fetch-resources.sh" ] && bash "$VELLMOX_ROOT/scripts/fetch-resources.sh"

BUILD="$VELLMOX_ROOT/build/release"
vellmox_configure "$BUILD" Release -DVELLMOX_TESTS=OFF -DVELLMOX_BENCH=ON
cmake --build "$BUILD" -j "$JOBS"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Vellmox FX.vst3"
cp -a "$BUILD/product/Vellmox FX.vst3" "$HOME/.vst3/"
echo "Installed: $HOME/.vst3/Vellmox FX.vst3"
