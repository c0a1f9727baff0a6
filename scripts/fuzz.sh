#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build/fuzz and runs them on their corpora in tests/fuzz/corpus/<target>.
#   scripts/fuzz.sh [--build-only] [--time SECONDS] [--jobs N] [target...]
# New inputs go to build/fuzz/corpus/<target> (the stored seeds stay as they are); a crash,
# leak or time-out is written to build/fuzz/findings/<target>/. Copy such an input into
# tests/fuzz/corpus/<target>/ once it is fixed: the replay test then runs it in every build.
# Leaks are not checked per input here (it slows the runs tenfold); the replay test checks them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
BUILD="$VELLMOX_ROOT/build/fuzz"
SECONDS_PER_TARGET=600
PARALLEL=3
BUILD_ONLY=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) BUILD_ONLY=1 ;;
    --time) SECONDS_PER_TARGET="$2"; shift ;;
    --jobs) PARALLEL="$2"; shift ;;
    *) targets+=("$1") ;;
  esac
  shift
done
if [ ${#targets[@]} -eq 0 ]; then
  for d in "$VELLMOX_ROOT"/tests/fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

CC=clang CXX=clang++ vellmox_configure "$BUILD" RelWithDebInfo \
  -DVELLMOX_SANITIZE=address,undefined,fuzzer-no-link -DVELLMOX_FUZZ=ON -DVELLMOX_BENCH=OFF
cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]/#/fuzz_}"
[ "$BUILD_ONLY" = 1 ] && exit 0

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_odr_violation=0:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$VELLMOX_ROOT/tests/lsan.supp"

run_target() {
  local t="$1" work="$BUILD/corpus/$1" findings="$BUILD/findings/$1"
  mkdir -p "$work" "$findings"
  nice -n 19 "$BUILD/tests/fuzz/fuzz_$t" "$work" "$VELLMOX_ROOT/tests/fuzz/corpus/$t" \
    -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -detect_leaks=0 -rss_limit_mb=4096 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$findings/" > "$BUILD/fuzz_$t.log" 2>&1
}

status=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$PARALLEL" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done

for t in "${targets[@]}"; do
  echo "== $t: $(grep -E '^#[0-9]+.*(DONE|cov:)' "$BUILD/fuzz_$t.log" | tail -1)"
  grep -E 'stat::number_of_executed_units|ERROR: |SUMMARY:' "$BUILD/fuzz_$t.log" || true
done
exit $status
