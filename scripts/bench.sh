#!/usr/bin/env bash
# Builds (Release) and runs the benchmarks; extra arguments go to the benchmark program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
BUILD="$VELLMOX_ROOT/build/bench"
vellmox_configure "$BUILD" Release -DVELLMOX_TESTS=ON -DVELLMOX_BENCH=ON
cmake --build "$BUILD" -j "$JOBS" --target vellmox_bench
[ "${1:-}" = "--build-only" ] && exit 0
bash "$VELLMOX_ROOT/scripts/with-xvfb.sh" "$BUILD/bench/vellmox_bench" "$@"
