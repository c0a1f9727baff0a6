#!/usr/bin/env bash
# Builds and runs every test: all of them under AddressSanitizer and UndefinedBehaviorSanitizer
# (Debug), then the hand-over stress test under ThreadSanitizer. UI tests get a private Xvfb.
# Then the Windows deliverable: one Release cross build, its tests under Wine (label "windows");
# VELLMOX_WINDOWS_TESTS=0 leaves it out.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
[ -x "$VELLMOX_ROOT/scripts/fetch-resources.sh" ] && bash "$VELLMOX_ROOT/scripts/fetch-resources.sh"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_odr_violation=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$VELLMOX_ROOT/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$VELLMOX_ROOT/tests/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

# A cache left larger by an earlier limit shrinks to the current one before the builds.
ccache --cleanup >/dev/null 2>&1 || true
echo "test.sh: free disk space: $(df -h --output=avail "$VELLMOX_ROOT" | tail -n 1 | tr -d ' ')"

ASAN_BUILD="$VELLMOX_ROOT/build/asan"
vellmox_configure "$ASAN_BUILD" Debug -DVELLMOX_SANITIZE=address,undefined -DVELLMOX_BENCH=OFF
cmake --build "$ASAN_BUILD" -j "$JOBS"

TSAN_BUILD="$VELLMOX_ROOT/build/tsan"
vellmox_configure "$TSAN_BUILD" Debug -DVELLMOX_SANITIZE=thread -DVELLMOX_BENCH=OFF
cmake --build "$TSAN_BUILD" -j "$JOBS" --target test_engine_stress

status=0
# Every test program starts an X server of its own (tests/CMakeLists.txt).
ctest --test-dir "$ASAN_BUILD" --output-on-failure -j "$JOBS" || status=1
# ThreadSanitizer needs the address space layout it was built for.
setarch "$(uname -m)" -R ctest --test-dir "$TSAN_BUILD" --output-on-failure -L stress || status=1

if [ "${VELLMOX_WINDOWS_TESTS:-1}" = 1 ]; then
  # No sanitizers and no Debug build: Release, as shipped, with the tests' own switches.
  bash "$VELLMOX_ROOT/scripts/build-windows-deps.sh"
  WIN_BUILD="$VELLMOX_ROOT/build/win-tests"
  vellmox_configure_windows "$WIN_BUILD"
  cmake --build "$WIN_BUILD" -j "$JOBS"
  # Each program runs in a Wine prefix and on an X server of its own (scripts/with-wine.sh).
  ctest --test-dir "$WIN_BUILD" --output-on-failure -j "$JOBS" -L windows || status=1
fi
exit $status
