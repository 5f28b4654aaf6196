#!/usr/bin/env bash
# Starts the FTP server (pyftpdlib) on 127.0.0.1 on a free port with its
# root in a temporary folder. Writes into STATE_DIR: port, root, password,
# ftp.pid and ftp.log.
#
#   ftp_start.sh STATE_DIR
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
STATE="$(realpath -m "${1:?usage: ftp_start.sh STATE_DIR}")"
mkdir -p "$STATE"
[ -f "$STATE/ftp.pid" ] && bash "$HERE/ftp_stop.sh" "$STATE" >/dev/null 2>&1 || true
rm -f "$STATE/port" "$STATE/ftp.log"
ROOT="$(mktemp -d /tmp/borvik-ftp.XXXXXX)"
echo "$ROOT" > "$STATE/root"
echo "ftp-heslo" > "$STATE/password"
/usr/bin/python3 "$HERE/ftp_server.py" "$ROOT" "$STATE/port" "ftp-heslo" </dev/null >"$STATE/ftp.log" 2>&1 &
echo $! > "$STATE/ftp.pid"
for _ in $(seq 1 100); do
  [ -s "$STATE/port" ] && break
  kill -0 "$(cat "$STATE/ftp.pid")" 2>/dev/null || { cat "$STATE/ftp.log" >&2; echo "ftp_start.sh: the FTP server did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$STATE/port" ] || { echo "ftp_start.sh: no port" >&2; exit 1; }
echo "ftp server: 127.0.0.1:$(cat "$STATE/port") (root $ROOT)"
