#!/bin/sh
# Runs a display test program with a real input-method server on the current X display: an
# ibus daemon serving XIM with the mozc engine, in a home of its own so that the person's
# settings neither leak in nor change. Where ibus or mozc is missing the program still runs,
# told why, and its cases fail with that message (scripts/setup installs them).
missing=""
command -v ibus-daemon >/dev/null 2>&1 || missing="ibus is not installed (scripts/packages/x11-ime.txt)"
command -v xprop >/dev/null 2>&1 || missing="xprop is not installed (x11-utils, scripts/packages/x11.txt)"
[ -n "$missing" ] || [ -x /usr/libexec/ibus-x11 ] || missing="ibus-x11 (ibus's XIM server) is not installed"
[ -n "$missing" ] || [ -x /usr/lib/ibus-mozc/ibus-engine-mozc ] || missing="ibus-mozc is not installed (scripts/packages/x11-ime.txt)"
if [ -n "$missing" ]; then
  PEL_IBUS_MISSING="$missing" exec "$@"
fi
# Mozc's converter will not serve root (it exits at once, and its engine then passes every key
# through unhandled): run as root, the launcher runs itself, the daemon and the program as the
# unprivileged user nobody, with a copy of the display's key.
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null 2>&1 || { PEL_IBUS_MISSING="setpriv (util-linux) is missing" exec "$@"; }
  key=$(mktemp -d /tmp/pelibuskeyXXXXXX) || exit 1
  trap 'rm -rf "$key"' EXIT INT TERM
  if [ -n "$XAUTHORITY" ] && [ -f "$XAUTHORITY" ]; then
    cp "$XAUTHORITY" "$key/Xauthority"
    export XAUTHORITY="$key/Xauthority"
  fi
  chown -R nobody:nogroup "$key"
  chmod 700 "$key"
  # The program leaves its files in the test's folder: the user must be let in there.
  TMPDIR="$key" setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \
    env DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY" TMPDIR="$key" PATH="$PATH" \
    PELLUCRANE_HEADLESS="$PELLUCRANE_HEADLESS" ASAN_OPTIONS="$ASAN_OPTIONS" UBSAN_OPTIONS="$UBSAN_OPTIONS" \
    sh "$0" "$@"
  exit $?
fi

home=$(mktemp -d /tmp/pelibusXXXXXX) || exit 1
daemon=""
xim=""
cleanup() {
  [ -n "$xim" ] && kill "$xim" 2>/dev/null
  ibus exit >/dev/null 2>&1
  [ -n "$daemon" ] && kill "$daemon" 2>/dev/null
  # The engine and the XIM server are the daemon's children; they go with its process group.
  [ -n "$daemon" ] && kill -- "-$daemon" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT INT TERM
log="$home/daemon.log"
. "$(dirname "$0")/await.sh"

export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_CONFIG_HOME/mozc" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Mozc comes up in its kana mode, so that typed romaji compose at once.
printf 'engines {\n  name : "mozc-jp"\n  longname : "Mozc"\n  layout : "default"\n  layout_variant : ""\n  layout_option : ""\n  rank : 80\n}\nactive_on_launch: True\n' \
  > "$XDG_CONFIG_HOME/mozc/ibus_config.textproto"
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

setsid ibus-daemon --replace --panel=disable --config=/usr/libexec/ibus-memconf >"$home/daemon.log" 2>&1 &
daemon=$!
# The test picks mozc for its own input context once that has the focus; here the daemon need
# only answer and know the engine.
await "the ibus daemon with mozc" sh -c "ibus list-engine 2>/dev/null | grep -q mozc-jp"
# Its XIM server is started here: the one the daemon starts serves no C locale, and only C.UTF-8
# may be installed. It announces itself on the root window when ready.
setsid /usr/libexec/ibus-x11 --locale=C,C.UTF-8,C.utf8,POSIX,en,ja >>"$home/daemon.log" 2>&1 &
xim=$!
await "ibus's XIM server" sh -c "xprop -root XIM_SERVERS 2>/dev/null | grep -q @server=ibus"
# The test harness gives the program a home of its own: the bus is named outright.
IBUS_ADDRESS=$(ibus address) || exit 1
export IBUS_ADDRESS
PEL_IBUS=1 XMODIFIERS=@im=ibus "$@"
rc=$?
[ -n "$PEL_IBUS_LOG" ] && cat "$home/daemon.log" >&2
exit $rc
