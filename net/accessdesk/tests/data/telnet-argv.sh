#!/bin/sh
# Stands in for the telnet program: writes its arguments, one a line, to $TELNET_ARGS_FILE.
for a in "$@"; do printf '%s\n' "$a"; done > "$TELNET_ARGS_FILE"
