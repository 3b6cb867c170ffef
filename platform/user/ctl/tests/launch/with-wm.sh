#!/bin/sh
# Runs a display test program with a real window manager (openbox) on the current X display, in
# a home of its own; every display test runs so (cmake/Pel.cmake, pel_display_test). Without
# openbox it fails: scripts/setup installs it (scripts/packages/x11.txt).
if ! command -v openbox >/dev/null 2>&1 || ! command -v xprop >/dev/null 2>&1; then
  echo "with-wm.sh: openbox or xprop is not installed (scripts/setup installs them)" >&2
  exit 1
fi
home=$(mktemp -d /tmp/pelwmXXXXXX) || exit 1
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT INT TERM
log="$home/wm.log"
. "$(dirname "$0")/await.sh"
# Started again should it end at once (a display still settling on a loaded machine).
for try in 1 2 3; do
  HOME="$home" XDG_CONFIG_HOME="$home/.config" openbox --sm-disable >>"$log" 2>&1 &
  wm=$!
  sleep 0.2
  kill -0 "$wm" 2>/dev/null && break
done
await "openbox" sh -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"
PEL_WM=openbox PEL_WM_PID=$wm "$@"
