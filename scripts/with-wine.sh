#!/usr/bin/env bash
# Runs a Windows program under Wine in a Wine prefix of its own, made for this run and removed
# after it: every run starts with empty application-data, temporary and VST3 folders, as the Linux
# tests start with an empty HOME. The prefix is a copy of a template made once, outside the clone
# ($VELLMOX_WINE_TEMPLATE); its system folder, which no program here writes, is hard-linked.
# Needs an X display (scripts/with-xvfb.sh gives one).
#   --desktop          a Wine virtual desktop as large as the screen, so that a low-level mouse
#                      hook sees presses anywhere, not only over Wine's own windows
#   --vst3 <bundle>    copies the bundle into the prefix's "Common Files\VST3" first (repeatable)
# The program's exit status is the script's.
set -euo pipefail
desktop=0
vst3=()
while :; do
  case "${1:-}" in
    --desktop) desktop=1; shift ;;
    --vst3) vst3+=("$2"); shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: with-wine.sh [--desktop] [--vst3 BUNDLE]... PROGRAM.exe [ARGS...]" >&2; exit 2; }

WINE=/usr/lib/wine/wine64
export WINEDEBUG=-all
# No Mono or Gecko prompts; and no debugger, so that a program that crashes ends, as a test
# expects, instead of waiting in Wine's crash dialog.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
if [ "$(id -u)" = 0 ]; then
  template="${VELLMOX_WINE_TEMPLATE:-/var/cache/vellmox-wine-prefix}"
else
  template="${VELLMOX_WINE_TEMPLATE:-$HOME/.cache/vellmox-wine-prefix}"
fi
wine_version="$("$WINE" --version)"

# The template, once per Wine version; parallel runs wait for the one that makes it. Its user
# folders (Documents, Desktop...) are Wine's links into the Linux HOME: they become plain folders.
mkdir -p "$(dirname "$template")"
(
  flock 9
  if [ "$(cat "$template/.vellmox-complete" 2>/dev/null || true)" != "$wine_version" ]; then
    rm -rf "$template"
    mkdir -p "$template/home"
    HOME="$template/home" WINEPREFIX="$template/prefix" "$WINE" wineboot.exe -i >/dev/null 2>&1 || true
    WINEPREFIX="$template/prefix" wineserver -w
    [ -f "$template/prefix/system.reg" ] || { echo "with-wine: wineboot made no prefix" >&2; exit 1; }
    find "$template/prefix/drive_c/users" -maxdepth 2 -type l | while read -r link; do
      rm -f "$link"; mkdir -p "$link"
    done
    echo "$wine_version" > "$template/.vellmox-complete"
  fi
) 9>"$template.lock"

run="$(mktemp -d "${TMPDIR:-/tmp}/vellmox-wine-XXXXXX")"
export WINEPREFIX="$run/prefix"
export HOME="$run/home"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$run"
}
trap cleanup EXIT
mkdir -p "$HOME" "$WINEPREFIX/drive_c/windows"
for entry in "$template/prefix"/* "$template/prefix"/.[!.]*; do
  [ -e "$entry" ] || [ -L "$entry" ] || continue
  [ "$(basename "$entry")" = drive_c ] || cp -a "$entry" "$WINEPREFIX/"
done
for entry in "$template/prefix/drive_c"/*; do
  [ "$(basename "$entry")" = windows ] || cp -a "$entry" "$WINEPREFIX/drive_c/"
done
for entry in "$template/prefix/drive_c/windows"/*; do
  case "$(basename "$entry")" in
    system32|syswow64) cp -al "$entry" "$WINEPREFIX/drive_c/windows/" ;;
    *) cp -a "$entry" "$WINEPREFIX/drive_c/windows/" ;;
  esac
done

if [ $desktop = 1 ]; then
  size="$(xdpyinfo 2>/dev/null | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p' | head -n 1)"
  "$WINE" reg.exe add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  "$WINE" reg.exe add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "${size:-1280x1024}" /f >/dev/null 2>&1
fi
if [ ${#vst3[@]} -gt 0 ]; then
  folder="$WINEPREFIX/drive_c/Program Files/Common Files/VST3"
  mkdir -p "$folder"
  for bundle in "${vst3[@]}"; do
    cp -rL "$bundle" "$folder/"
    chmod -R u+w "$folder/$(basename "$bundle")"
  done
fi

status=0
"$WINE" "$@" || status=$?
exit $status
