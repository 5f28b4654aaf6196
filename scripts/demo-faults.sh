#!/usr/bin/env bash
# Spoils the answers to the demo's next writes, to try the client as a user
# would meet a bad network: while scripts/demo.sh runs, each of the next COUNT
# requests to "execsql/" of the demo database gets one fault drawn at random
# (a 500 with an HTML page, an empty, garbled or truncated body, a refusal
# "ERROR" that the server did not mean, or a dropped connection). The test
# server runs the statement before it spoils the answer, except for the
# dropped connection. "slow" makes every answer of the demo database MS
# milliseconds late (2000 unless given), to see the windows wait for the
# server while they keep painting (Esc ends a wait). "off" takes every
# pending fault away.
#
#   bash scripts/demo-faults.sh [COUNT | slow [MS] | off]      (COUNT defaults to 20)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
STATE="$ROOT/${BUILD_DIR:-build}/demo-server"
[ -s "$STATE/port" ] || { echo "demo-faults.sh: the demo server is not running (start scripts/demo.sh)" >&2; exit 1; }
URL="https://127.0.0.1:$(cat "$STATE/port")/_control/fault?db=demo"

post() {
  curl -sS --fail --cacert "$STATE/ca.pem" -X POST -H 'Content-Type: application/json' --data "$1" "$URL" >/dev/null
}

if [ "${1:-}" = "off" ]; then
  post '{"count":0}'
  echo "demo-faults.sh: no faults pending"
  exit 0
fi

if [ "${1:-}" = "slow" ]; then
  MS="${2:-2000}"
  post "{\"count\":1000000,\"delayMs\":$MS}"
  echo "demo-faults.sh: every answer of the demo comes $MS ms late (\"off\" ends it)"
  exit 0
fi

COUNT="${1:-20}"
b64() { printf '%s' "$1" | base64 -w0; }
FAULTS=(
  "{\"endpoint\":\"execsql/\",\"status\":500,\"body\":\"$(b64 '<html><body>Internal Server Error</body></html>')\"}"
  "{\"endpoint\":\"execsql/\",\"body\":\"\"}"
  "{\"endpoint\":\"execsql/\",\"body\":\"$(b64 'garbage{')\"}"
  "{\"endpoint\":\"execsql/\",\"body\":\"$(b64 '{"result":"OK","resultTe')\"}"
  "{\"endpoint\":\"execsql/\",\"body\":\"$(b64 '{"result":"ERROR","resultText":"refused"}')\"}"
  "{\"endpoint\":\"execsql/\",\"drop\":true}"
)
for ((i = 0; i < COUNT; i++)); do
  post "${FAULTS[RANDOM % ${#FAULTS[@]}]}"
done
echo "demo-faults.sh: the next $COUNT writes of the demo get a fault each"
