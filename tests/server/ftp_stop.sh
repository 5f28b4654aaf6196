#!/usr/bin/env bash
# Stops what ftp_start.sh started and removes its root folder.
#   ftp_stop.sh STATE_DIR
set -uo pipefail
STATE="$(realpath -m "${1:?usage: ftp_stop.sh STATE_DIR}")"
if [ -f "$STATE/ftp.pid" ]; then
  PID="$(cat "$STATE/ftp.pid")"
  kill "$PID" 2>/dev/null
  for _ in $(seq 1 50); do kill -0 "$PID" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$PID" 2>/dev/null
  rm -f "$STATE/ftp.pid"
fi
if [ -f "$STATE/root" ]; then
  ROOT="$(cat "$STATE/root")"
  case "$ROOT" in /tmp/borvik-ftp.*) rm -rf "$ROOT" ;; esac
  rm -f "$STATE/root"
fi
exit 0
