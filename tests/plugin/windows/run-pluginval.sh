#!/usr/bin/env bash
# pluginval at its highest strictness on the Windows bundle, under Wine. pluginval 1.0.3 prints no
# final verdict: it passed when it exits 0 and prints no "!!!" or "*** FAILED" line.
# Usage: run-pluginval.sh <pluginval.exe> <bundle>
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
bash "$here/../../../scripts/with-wine.sh" "$1" --strictness-level 10 --validate "Z:$(printf '%s' "$2" | tr / '\\')" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if grep -E '!!!|\*\*\* FAILED' "$log" >/dev/null; then
  echo "pluginval: failures reported (exit $status)"
  exit 1
fi
[ "$status" = 0 ] || { echo "pluginval: exit $status"; exit 1; }
echo "pluginval: passed"
