#!/usr/bin/env bash
# Builds every libFuzzer target of this folder with clang 14, AddressSanitizer
# and UndefinedBehaviorSanitizer (not part of the normal build):
#   tests/fuzz/build.sh [build-dir [targets...]]   (default: build-fuzz, all)
# Then `tests/fuzz/run.sh <seconds>` runs them.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build-fuzz}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_all)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="${CC_FUZZ:-clang-14}" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++-14}" \
    -DBORVIK_FUZZ=ON -DBORVIK_BUILD_TESTS=OFF -DBORVIK_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$out" -j"${FUZZ_JOBS:-4}" --target "${targets[@]}"
echo "built the fuzz targets in $out"
