# Sourced by the launchers; $log names the peers' log.
# Waits up to ten seconds for a condition; names what did not come up otherwise.
await() {
  what=$1
  shift
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then
      echo "$what did not come up:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
}
