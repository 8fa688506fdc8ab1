#!/usr/bin/env bash
# Takes the README's pictures of the windows with their title bars: an Xvfb display, the
# openbox window manager on it, then halvik_grab_windows (or another program that takes
# pictures of the windows), on a screen of 1024x768 or of $GRAB_SCREEN.
#   grab_windows.sh <program> <folder>
set -euo pipefail
tool=$1
folder=$2
if [ -z "${GRAB_INSIDE_XVFB:-}" ]; then
  GRAB_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 ${GRAB_SCREEN:-1024x768x24} -dpi 96" "$0" "$@"
fi
openbox --sm-disable &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
# The window manager is ready once it has announced itself on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
QT_QPA_PLATFORM=xcb "$tool" "$folder"
