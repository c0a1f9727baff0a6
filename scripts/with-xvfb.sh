#!/usr/bin/env bash
# Runs a command with an X display: the existing one, or a private Xvfb started for it.
# A bare Xvfb lacks atoms that the framework only looks up when they exist; intern them first.
# --own: always a private Xvfb (for programs that move the pointer or read the screen).
# --bare: a private Xvfb without that step, as a server on which no client has run yet.
set -euo pipefail
own=0 bare=0
while :; do
  case "${1:-}" in
    --own) own=1; shift ;;
    --bare) own=1; bare=1; shift ;;
    *) break ;;
  esac
done
if [ $own = 0 ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
# Xvfb picks a free display itself and reports it, so parallel runs never collide.
fifo_dir="$(mktemp -d)"
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$fifo_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
read -r -t 30 number <"$fifo_dir/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
[ $bare = 1 ] || for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
            _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_WINDOW_TYPE_NORMAL \
            _NET_WM_ALLOWED_ACTIONS _MOTIF_WM_HINTS _NET_FRAME_EXTENTS _NET_WM_STATE_SKIP_TASKBAR \
            _NET_WM_WINDOW_TYPE_DIALOG _NET_WM_NAME UTF8_STRING _NET_WM_ICON _NET_WM_PID XdndAware; do
  xprop -root -f "VELLMOX_$atom" 32a -set "VELLMOX_$atom" "$atom" >/dev/null 2>&1 || true
done
"$@"
