#!/usr/bin/env bash
# Builds the benchmarks and runs them all, unattended; each prints its goals,
# one line each, "[MISS]" where a figure misses its goal.
#
#   bench/run.sh [--quick] [--runs N] [bench_name ...]
#
#   --quick    one short round of each benchmark, figures not judged (CI: a
#              benchmark that hangs, crashes or gets a wrong result fails)
#   --runs N   runs the whole set N times in turn and ends with a table of
#              every goal: min / median / max of the N runs (judged by the
#              median)
#   names      only these benchmarks (e.g. bench_grid bench_windows)
#
# BUILD_DIR (default build-bench) is configured as a Release tree when it is
# not configured yet; a tree that is (CI passes its plain build) is built as
# it stands. BENCH_TIMEOUT: seconds one benchmark may take (default 1800,
# quick 300). Exits non-zero when a benchmark failed or timed out; misses
# are figures, not failures.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

quick=0
runs=1
only=()
while (($#)); do
  case "$1" in
    --quick) quick=1 ;;
    --runs) runs="${2:?--runs needs a number}"; shift ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) only+=("$1") ;;
  esac
  shift
done

bash scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build-bench}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBORVIK_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$BUILD_DIR" -j"$(nproc)" --target benchmarks
BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")"

# Benchmarks that make widgets need no display.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if ((quick)); then
  export BORVIK_BENCH_QUICK=1
  limit="${BENCH_TIMEOUT:-300}"
else
  limit="${BENCH_TIMEOUT:-1800}"
fi

benches=()
for b in $(find "$BUILD_DIR/bench" -maxdepth 3 -type f -name 'bench_*' -perm -u+x | sort); do
  name="$(basename "$b")"
  if ((${#only[@]})); then
    keep=0
    for o in "${only[@]}"; do [ "$o" = "$name" ] && keep=1; done
    ((keep)) || continue
  fi
  benches+=("$b")
done
if ((${#benches[@]} == 0)); then
  echo "run.sh: no benchmark to run in $BUILD_DIR/bench" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/borvik-bench.XXXXXX")"
# Test servers a benchmark started and could not stop itself (it timed out
# or crashed): each lives in a state folder under the benchmark's own TMPDIR.
stop_servers() {
  for state in $(find "$1" -maxdepth 3 -type d -name server 2>/dev/null); do
    if [ -f "$state/server.pid" ] || [ -f "$state/mariadb.pid" ] || [ -f "$state/datadir" ]; then
      bash "$ROOT/tests/server/stop.sh" "$state" >/dev/null 2>&1 || true
    fi
  done
}
cleanup() {
  stop_servers "$work"
  rm -rf "$work"
}
trap cleanup EXIT

export BORVIK_BENCH_RESULTS="$work/results.tsv"
: >"$BORVIK_BENCH_RESULTS"
echo "run.sh: ${#benches[@]} benchmarks, $build_type build in $BUILD_DIR, $runs run(s)$( ((quick)) && echo ', quick' ); load average $(cut -d' ' -f1-3 /proc/loadavg)"
failed=()
for ((run = 1; run <= runs; ++run)); do
  for b in "${benches[@]}"; do
    name="$(basename "$b")"
    echo "== $name$( ((runs > 1)) && echo " (run $run of $runs)" )"
    tmp="$work/$name.$run"
    mkdir -p "$tmp"
    mkdir -m 700 "$tmp/runtime"
    started=$(date +%s)
    # Its own TMPDIR: what it leaves behind is found and stopped here. The
    # offscreen platform's notes on what it cannot do are left out.
    set +e
    TMPDIR="$tmp" XDG_RUNTIME_DIR="$tmp/runtime" timeout --kill-after=20 "$limit" "$b" </dev/null \
      2> >(grep -v --line-buffered '^This plugin does not support' >&2)
    rc=$?
    set -e
    stop_servers "$tmp"
    took=$(( $(date +%s) - started ))
    if ((rc == 124 || rc == 137)); then
      echo "== $name: TIMED OUT after $limit s"
      failed+=("$name (timed out)")
    elif ((rc != 0)); then
      echo "== $name: FAILED (exit $rc) after $took s"
      failed+=("$name (exit $rc)")
    else
      echo "== $name: $took s"
    fi
  done
done

echo
if ((runs > 1)); then
  python3 - "$BORVIK_BENCH_RESULTS" "$runs" <<'PY'
import sys, statistics
from collections import OrderedDict
rows = OrderedDict()
for line in open(sys.argv[1], encoding="utf-8"):
    parts = line.rstrip("\n").split("\t")
    if len(parts) != 6:
        continue
    bench, figure, value, cmp, goal, unit = parts
    rows.setdefault((bench, figure, cmp, float(goal), unit), []).append(float(value))
print(f"every goal over {sys.argv[2]} runs: min / median / max (judged by the median)")
for (bench, figure, cmp, goal, unit), values in rows.items():
    med = statistics.median(values)
    met = med <= goal if cmp == "<=" else med < goal
    print(f"{'[ok  ]' if met else '[MISS]'} {bench:22} {figure:58} "
          f"{min(values):8.2f} / {med:8.2f} / {max(values):8.2f}{unit}  goal {cmp} {goal:g}{unit}")
PY
else
  lines="$(grep -c . "$BORVIK_BENCH_RESULTS" || true)"
  if ((quick)); then
    echo "run.sh: quick run, $lines goal lines printed, none judged"
  else
    python3 - "$BORVIK_BENCH_RESULTS" <<'PY'
import sys
missed = []
total = 0
for line in open(sys.argv[1], encoding="utf-8"):
    parts = line.rstrip("\n").split("\t")
    if len(parts) != 6:
        continue
    total += 1
    bench, figure, value, cmp, goal, unit = parts
    v, g = float(value), float(goal)
    if not (v <= g if cmp == "<=" else v < g):
        missed.append(f"  {bench}: {figure} {v:.2f}{unit} (goal {cmp} {g:g}{unit})")
print(f"run.sh: {total} goals, {len(missed)} missed")
print("\n".join(missed))
PY
  fi
fi
if ((${#failed[@]})); then
  printf 'run.sh: failed: %s\n' "${failed[@]}"
  exit 1
fi
