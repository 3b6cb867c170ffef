#!/bin/sh
# Runs a display test program with the tests' own input-method server (pel_ximserver, beside
# the program) on the current X display. Where it cannot be started the program still runs,
# told why, and its cases skip with that message.
server="$(dirname "$1")/pel_ximserver"
if [ ! -x "$server" ]; then
  PEL_XIM_MISSING="the test input-method server $server is not built (libxcb-imdkit-dev, scripts/packages/x11.txt)" exec "$@"
fi
dir=$(mktemp -d /tmp/pelximXXXXXX) || exit 1
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT INT TERM
log="$dir/server.log"
. "$(dirname "$0")/await.sh"
"$server" "$dir/ready" >"$log" 2>&1 &
pid=$!
await "the test input-method server" test -e "$dir/ready"
PEL_XIM=peltest XMODIFIERS=@im=peltest "$@"
rc=$?
[ -n "$PEL_XIM_LOG" ] && cat "$log" >&2
exit $rc
