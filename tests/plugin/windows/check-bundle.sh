#!/usr/bin/env bash
# The Windows bundle's layout: a 64-bit DLL exporting the VST3 entry points and needing no
# compiler run-time DLL, the console scanner program in Contents/Resources, the factory presets
# beside the DLL.
# Usage: check-bundle.sh <bundle> <objdump> <presets source folder>
set -u
bundle="$1" objdump="$2" presets="$3"
dll="$bundle/Contents/x86_64-win/Vellmox FX.vst3"
scanner="$bundle/Contents/Resources/VellmoxScanner.exe"
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# Windows DLLs a static build still imports are the system's; these are a compiler's or a library's.
check_imports() {
  local file="$1" imports
  imports="$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')"
  echo "$(basename "$file") imports: $(echo $imports)"
  if echo "$imports" | grep -i -E '^(libstdc\+\+|libgcc|libwinpthread|zlib|libz|libpng|libjpeg|libexpat|msvcp|vcruntime)' >/dev/null; then
    fail "$file needs a run-time DLL"
  fi
}

for file in "$dll" "$scanner"; do
  if [ ! -f "$file" ]; then fail "missing: $file"; continue; fi
  header="$("$objdump" -f "$file")"
  echo "$header" | grep -q 'file format pei-x86-64' || fail "$file is not a 64-bit Windows program"
  check_imports "$file"
done

if [ -f "$dll" ]; then
  exports="$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p')"
  for entry in GetPluginFactory InitDll ExitDll; do
    echo "$exports" | grep -q -w "$entry" || fail "the DLL does not export $entry"
  done
fi
if [ -f "$scanner" ]; then
  subsystem="$("$objdump" -p "$scanner" | grep '^Subsystem')"
  echo "$subsystem" | grep -q '(Windows CUI)' || fail "the scanner is not a console program"
fi

if [ -d "$presets" ]; then
  while IFS= read -r -d '' preset; do
    [ -f "$bundle/Contents/x86_64-win/Presets/${preset#"$presets"/}" ] || fail "preset missing beside the DLL: ${preset#"$presets"/}"
  done < <(find "$presets" -type f -print0)
fi
# Nothing of the Linux layout in the Windows bundle.
[ ! -e "$bundle/Contents/x86_64-linux" ] || fail "the bundle holds a Linux module folder"
[ ! -e "$bundle/Contents/Resources/VellmoxScanner" ] || fail "the bundle holds a scanner without .exe"

[ $failed = 0 ] && echo "bundle layout: ok"
exit $failed
