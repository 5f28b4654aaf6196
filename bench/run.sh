#!/usr/bin/env bash
# Builds the benchmarks in a Release tree and runs them all; each prints its
# figures as ratios against a reference measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build-bench}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBORVIK_BUILD_TESTS=ON >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
# Benchmarks that make widgets need no display.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for b in $(find "$BUILD_DIR/bench" -maxdepth 3 -type f -name 'bench_*' -perm -u+x | sort); do
  echo "== $(basename "$b")"
  "$b"
done
