#!/usr/bin/env bash
# Starts a private MariaDB server (temporary data folder, unix socket only)
# loaded with the demo database, and the test server on 127.0.0.1 on a free
# port. Writes into STATE_DIR: port, ca.pem, the process IDs and the logs.
# Several instances may run at the same time: nothing here is fixed.
#
#   start.sh STATE_DIR [SERVER_BINARY]
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
STATE="$(realpath -m "${1:?usage: start.sh STATE_DIR [SERVER_BINARY]}")"
BIN="${2:-$(dirname "$STATE")/tests/server/crm_test_server}"
mkdir -p "$STATE"

# A previous run in this folder that was not stopped (an interrupted ctest).
if [ -f "$STATE/datadir" ] || [ -f "$STATE/server.pid" ] || [ -f "$STATE/mariadb.pid" ]; then
  bash "$HERE/stop.sh" "$STATE" >/dev/null 2>&1 || true
fi
rm -f "$STATE"/port "$STATE"/*.log "$STATE"/*.pid "$STATE"/ca.pem "$STATE"/key.pem "$STATE"/socket

fail() {
  echo "start.sh: $*" >&2
  for f in "$STATE"/*.log; do
    [ -s "$f" ] && { echo "---- $f" >&2; tail -n 40 "$f" >&2; }
  done
  bash "$HERE/stop.sh" "$STATE" >/dev/null 2>&1 || true
  exit 1
}

[ -x "$BIN" ] || fail "test server binary not found: $BIN"
for tool in mariadb-install-db mariadbd mariadb openssl; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || fail "$tool is missing (run scripts/setup.sh)"
done
MARIADBD="$(command -v mariadbd || echo /usr/sbin/mariadbd)"

# Short path: unix socket paths are limited to about 100 characters.
DATA="$(mktemp -d /tmp/borvik-mdb.XXXXXX)"
echo "$DATA" > "$STATE/datadir"
SOCK="$DATA/sock"
echo "$SOCK" > "$STATE/socket"
ME="$(id -un)"

mariadb-install-db --no-defaults --user="$ME" --datadir="$DATA/db" \
  --auth-root-authentication-method=normal --skip-test-db >"$STATE/install.log" 2>&1 \
  || fail "mariadb-install-db failed"

# Default sql_mode (no ANSI_QUOTES: double-quoted literals; backslash escapes on).
"$MARIADBD" --no-defaults --user="$ME" --datadir="$DATA/db" --socket="$SOCK" \
  --skip-networking --pid-file="$DATA/mariadbd.pid" --log-error="$STATE/mariadb.log" \
  --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
  --skip-log-bin --innodb-buffer-pool-size=128M --innodb-log-file-size=64M \
  --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --innodb-file-per-table=0 \
  --innodb-fast-shutdown=2 --max-connections=500 </dev/null >/dev/null 2>&1 &
echo $! > "$STATE/mariadb.pid"

SQL=(mariadb --no-defaults --socket="$SOCK" -uroot --default-character-set=utf8mb4)
for _ in $(seq 1 300); do
  "${SQL[@]}" -e "SELECT 1" >/dev/null 2>&1 && break
  kill -0 "$(cat "$STATE/mariadb.pid")" 2>/dev/null || fail "MariaDB did not start"
  sleep 0.1
done
"${SQL[@]}" -e "SELECT 1" >/dev/null 2>&1 || fail "MariaDB does not answer"

"${SQL[@]}" -e "CREATE DATABASE demo CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci" \
  || fail "cannot create the demo database"
for f in $(LC_ALL=C ls "$HERE"/demo/*.sql); do
  "${SQL[@]}" demo < "$f" >>"$STATE/demo.log" 2>&1 || fail "loading $(basename "$f") failed"
done

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
  -subj "/CN=localhost" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -keyout "$STATE/key.pem" -out "$STATE/ca.pem" >"$STATE/openssl.log" 2>&1 \
  || fail "cannot make the certificate"

# The web host's update archives.
/usr/bin/python3 "$HERE/make_update_archives.py" "$STATE/web" >"$STATE/web.log" 2>&1 \
  || fail "cannot make the update archives"

"$BIN" --cert "$STATE/ca.pem" --key "$STATE/key.pem" --socket "$SOCK" --port-file "$STATE/port" --web-root "$STATE/web" \
  </dev/null >"$STATE/server.log" 2>&1 &
echo $! > "$STATE/server.pid"

for _ in $(seq 1 100); do
  [ -s "$STATE/port" ] && break
  kill -0 "$(cat "$STATE/server.pid")" 2>/dev/null || fail "the test server did not start"
  sleep 0.05
done
[ -s "$STATE/port" ] || fail "the test server wrote no port"
PORT="$(cat "$STATE/port")"
# The port file is written once the server listens; with curl at hand, check
# that TLS with this certificate works end to end as well.
if command -v curl >/dev/null; then
  curl -sf --max-time 5 --cacert "$STATE/ca.pem" "https://127.0.0.1:$PORT/_control/ping" >/dev/null \
    || fail "the test server does not answer on port $PORT"
fi
echo "test server: https://127.0.0.1:$PORT/ (CA $STATE/ca.pem, MariaDB $SOCK)"
