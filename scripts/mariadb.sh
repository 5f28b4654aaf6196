#!/usr/bin/env bash
# Opens the MariaDB command-line client on a running test server's private
# MariaDB (for looking at what the client wrote).
#
#   bash scripts/mariadb.sh [STATE_DIR] [DATABASE] [mariadb options...]
# STATE_DIR defaults to build/testserver (the ctest fixture); the demo's is
# build/demo-server. DATABASE defaults to "demo".
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
STATE="${1:-$ROOT/build/testserver}"
DB="${2:-demo}"
shift $(( $# > 2 ? 2 : $# ))
[ -f "$STATE/socket" ] || { echo "mariadb.sh: no running test server in $STATE" >&2; exit 1; }
exec mariadb --no-defaults --socket="$(cat "$STATE/socket")" -uroot --default-character-set=utf8mb4 "$DB" "$@"
