#!/usr/bin/env bash
# Runs the whole test suite: installs what is missing, builds, and runs ctest,
# which itself starts MariaDB and the test server for the tests that need them
# and stops them afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${BUILD_DIR:-build}"
# CMAKE_ARGS: further options of the configuration (CI's sanitizer build).
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-} >/dev/null
built=$(date +%s)
cmake --build "$BUILD_DIR" -j"$(nproc)"
echo "test.sh: building $BUILD_DIR took $(( $(date +%s) - built )) s"
cd "$BUILD_DIR"
ran=$(date +%s)
ctest --output-on-failure -j"$(nproc)" "$@"
echo "test.sh: the suite in $BUILD_DIR took $(( $(date +%s) - ran )) s"
