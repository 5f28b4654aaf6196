#!/usr/bin/env bash
# Stops what start.sh started for STATE_DIR and removes the MariaDB data folder.
#
#   stop.sh STATE_DIR
set -uo pipefail
STATE="$(realpath -m "${1:?usage: stop.sh STATE_DIR}")"

# Whether the process still runs (a zombie that nobody reaps yet counts as gone).
running() {
  local state
  state="$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# Signals a recorded process only when it still is the program we started.
stop_pid() { # pidfile program
  local pidfile="$1" program="$2" pid
  [ -f "$pidfile" ] || return 0
  pid="$(cat "$pidfile")"
  if [ -n "$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "$program"; then
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 200); do
      running "$pid" || break
      sleep 0.05
    done
    running "$pid" && kill -KILL "$pid" 2>/dev/null
  fi
  rm -f "$pidfile"
}

stop_pid "$STATE/server.pid" crm_test_server
stop_pid "$STATE/mariadb.pid" mariadbd

if [ -f "$STATE/datadir" ]; then
  DATA="$(cat "$STATE/datadir")"
  case "$DATA" in
    /tmp/borvik-mdb.*) rm -rf "$DATA" ;;
  esac
  rm -f "$STATE/datadir"
fi
rm -f "$STATE/port" "$STATE/socket"
exit 0
