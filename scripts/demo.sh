#!/usr/bin/env bash
# The demo: installs what is missing, builds, starts a private MariaDB with the
# demo database and the local test server, and runs the client against it.
# Everything it started is stopped when the client exits.
#
# Log in with the server name "demo" and one of the demo users:
#   admin / admin, novak / novak, kovacova / kovacova
#
#   bash scripts/demo.sh [client arguments...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo.sh: no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Run it in a desktop session, or under a virtual display: xvfb-run -a bash scripts/demo.sh" >&2
  exit 1
fi

bash scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target borvik crm_test_server

STATE="$ROOT/$BUILD_DIR/demo-server"
FTP_STATE="$ROOT/$BUILD_DIR/demo-ftp"
trap 'bash "$ROOT/tests/server/ftp_stop.sh" "$FTP_STATE"; bash "$ROOT/tests/server/stop.sh" "$STATE"' EXIT INT TERM
bash tests/server/start.sh "$STATE" "$ROOT/$BUILD_DIR/tests/server/crm_test_server"
PORT="$(cat "$STATE/port")"

# The FTP server of the folder synchronisation; the demo users' user
# information carries its address and account.
bash tests/server/ftp_start.sh "$FTP_STATE"
FTP_PORT="$(cat "$FTP_STATE/port")"
mariadb --no-defaults --socket="$(cat "$STATE/socket")" -uroot demo -e \
  "UPDATE api_settings SET value = CASE name WHEN 'ftp_server' THEN '127.0.0.1' WHEN 'ftp_user' THEN 'demo'
     WHEN 'ftp_pass' THEN '$(cat "$FTP_STATE/password")' ELSE value END"

# The client runs from a copy of the program, so that the update announced to
# kovacova installs over the copy and never over the build.
PROGRAM="$ROOT/$BUILD_DIR/demo-program"
rm -rf "$PROGRAM"
mkdir -p "$PROGRAM"
cp "$ROOT/$BUILD_DIR/src/shell/borvik" "$PROGRAM/"
# The modules it loads at first use (PDF, HTTP, Excel) lie beside it.
cp "$ROOT/$BUILD_DIR/src/shell/"libborvik_*.so "$PROGRAM/"
cp -r "$ROOT/$BUILD_DIR/src/shell/ICONS" "$PROGRAM/"
# The update announced to kovacova installs this same client over the copy,
# so that the copy still starts after its update.
/usr/bin/python3 tests/server/make_update_archives.py "$STATE/web" "$ROOT/$BUILD_DIR/src/shell/borvik" \
  >>"$STATE/web.log" 2>&1

# The demo's report templates go where the client reads them (the "Reports"
# folder of the database "demo"); templates edited in the report designer
# are kept. The logo of the company card goes into the local cache folder.
REPORTS="${XDG_DATA_HOME:-$HOME/.local/share}/Borvik/USER DATA/demo/Reports"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/Borvik/Cache"
mkdir -p "$REPORTS" "$CACHE"
for f in tests/server/demo/reports/*.fr3; do
  [ -e "$REPORTS/$(basename "$f")" ] || cp "$f" "$REPORTS/"
done
cp tests/server/demo/reports/logo.png "$CACHE/"
# A folder for "Sync na web" / "Sync z webu" of the products grid.
mkdir -p "$CACHE/web"
cp -n tests/server/demo/reports/logo.png "$CACHE/web/"

echo "Demo server on https://127.0.0.1:$PORT/demo/api/"
echo "Log in with server name \"demo\", user admin / password admin (or novak / novak, kovacova / kovacova)."
echo "Spreadsheets for the companies grid's Import: $ROOT/tests/server/demo/exchange/firmy.xlsx (and firmy.xls)."
echo "FTP server for the folder synchronisation: 127.0.0.1:$FTP_PORT (root $(cat "$FTP_STATE/root"))."
BORVIK_API_HOST="127.0.0.1:$PORT" BORVIK_FALLBACK_HOST="127.0.0.1:$PORT" BORVIK_WEB_HOST="127.0.0.1:$PORT" \
  BORVIK_FTP_PORT="$FTP_PORT" BORVIK_CA_FILE="$STATE/ca.pem" "$PROGRAM/borvik" "$@"
