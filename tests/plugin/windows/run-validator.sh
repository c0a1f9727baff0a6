#!/usr/bin/env bash
# The VST3 SDK's validator (with its extended tests) on the Windows bundle, under Wine. It passes
# when every test succeeds but for the validator's finding that the module's one program has an
# empty name: the module presents one unnamed program, as its class information says.
# Usage: run-validator.sh <validator.exe> <bundle>
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
bash "$here/../../../scripts/with-wine.sh" "$1" -e "Z:$(printf '%s' "$2" | tr / '\\')" 2>&1 | tr -d '\r' | tee "$log"
status=${PIPESTATUS[0]}

result="$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' "$log" | tail -n 1)"
[ -n "$result" ] || { echo "validator: no result line (exit $status)"; exit 1; }
passed="$(echo "$result" | sed -E 's/^Result: ([0-9]+) tests passed.*/\1/')"
failed="$(echo "$result" | sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/')"

# Each failed test's name and error lines, one test per line: "name<TAB>errors".
failures="$(awk '
  /^\[.* Failed\]$|^\[Failed\]$/ { print name "\t" errors; next }
  /^\[Succeeded\]$/ { next }
  /^\[[^]]+\]$/ { name = substr ($0, 2, length ($0) - 2); errors = ""; next }
  /^(ERROR|Error):/ { errors = errors " " $0 }
' "$log")"
accepted=0 others=0
while IFS=$'\t' read -r name errors; do
  [ -n "$name" ] || continue
  if [ "$name" = "Scan Programs" ] && echo "$errors" | grep -E '^ *(ERROR: Programlist [0-9]+->Program [0-9]+: has no name!!! *)+$' >/dev/null; then
    echo "validator: accepted: [$name]$errors"; accepted=$((accepted + 1))
  else
    echo "validator: FAILED: [$name]$errors"; others=$((others + 1))
  fi
done <<< "$failures"

if [ "$passed" -gt 0 ] && [ "$others" = 0 ] && [ "$failed" = "$accepted" ]; then
  echo "validator: passed ($passed passed, $accepted accepted)"
  exit 0
fi
echo "validator: $failed failed, $accepted of them accepted"
exit 1
