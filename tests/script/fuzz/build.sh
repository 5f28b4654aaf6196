#!/usr/bin/env bash
# Builds the interpreter's libFuzzer target with clang 14 and the address
# and undefined-behaviour sanitizers (not part of the normal build).
#   tests/script/fuzz/build.sh [out-dir]      -> <out-dir>/fuzz_script
#   <out-dir>/fuzz_script -max_total_time=600 -max_len=4096 -timeout=10 \
#       -rss_limit_mb=4096 <corpus-dir> tests/script/fuzz/seeds
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
out="${1:-$root/build-fuzz}"
mkdir -p "$out"
cxx="${CXX_FUZZ:-clang++-14}"
flags=(-std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer -I"$root/src" $(pkg-config --cflags Qt6Core))
"$cxx" "${flags[@]}" "$root"/src/script/*.cpp "$here/fuzz_script.cpp" \
    $(pkg-config --libs Qt6Core) -o "$out/fuzz_script"
echo "built $out/fuzz_script"
