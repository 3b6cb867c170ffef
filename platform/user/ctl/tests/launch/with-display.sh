#!/bin/sh
# Runs a display test program on a virtual X server of its own (Xvfb, 1280x1024 in true
# colour). The server picks its display number itself and says it once it serves (-displayfd),
# so that tests started side by side never race for one number as xvfb-run -a can.
dir=$(mktemp -d /tmp/peldisplayXXXXXX) || exit 1
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT INT TERM
log="$dir/xvfb.log"
. "$(dirname "$0")/await.sh"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$log" &
xvfb=$!
await "Xvfb" test -s "$dir/display"
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
unset XAUTHORITY
# Served once a client of its own is answered.
await "the display $DISPLAY" sh -c "xprop -root >/dev/null 2>&1"
"$@"
