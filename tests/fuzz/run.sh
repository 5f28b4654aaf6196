#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, each on its own corpus seeded
# from the tests' fixtures:
#   tests/fuzz/run.sh [seconds per target, default 600] [targets...]
# With 0 seconds each target only runs over its seeds, once each (CI).
# Environment: FUZZ_BUILD (default build-fuzz, made by build.sh when missing),
# FUZZ_PARALLEL (targets at a time, default 2; each runs at nice 19),
# FUZZ_WORK (corpora, findings and logs; default <build>/fuzz-work).
# Prints executions and findings per target; exits 1 when any target found a
# fault (its input is kept as <work>/<target>/crash-* or leak-*/timeout-*/oom-*).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-600}"
shift || true
build="${FUZZ_BUILD:-$root/build-fuzz}"
work="${FUZZ_WORK:-$build/fuzz-work}"
parallel="${FUZZ_PARALLEL:-2}"
# Each target runs in its own directory, so relative paths must not leak in.
build="$(realpath -m "$build")"
work="$(realpath -m "$work")"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=($(cd "$here" && ls fuzz_*.cpp | sed 's/\.cpp$//'))
fi
for t in "${targets[@]}"; do
    [ -x "$build/tests/fuzz/$t" ] || { bash "$here/build.sh" "$build"; break; }
done
/usr/bin/python3 "$here/seeds.py" "$root" "$work/seeds"

export QT_QPA_PLATFORM=offscreen
# The engines' informational lines (one per warning of every input) would
# fill the logs and slow the runs down.
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-*.info=false}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
mkdir -p "$work"
cat "$root/cmake/lsan.supp" "$here/lsan-fuzz.supp" >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_one() {
    local t="$1" dir="$work/$1"
    mkdir -p "$dir/corpus" "$work/seeds/$t"
    local how=(-max_total_time="$seconds" corpus)
    [ "$seconds" != 0 ] || how=(-runs=0)
    # A target's dictionary (tokens of its format), when it has one.
    [ ! -f "$here/$t.dict" ] || how=(-dict="$here/$t.dict" "${how[@]}")
    ( cd "$dir" && nice -n 19 "$build/tests/fuzz/$t" "${how[@]}" -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=65536 -print_final_stats=1 \
        "$work/seeds/$t" >"$dir/log.txt" 2>&1 ) || true
}

running=0
for t in "${targets[@]}"; do
    rm -f "$work/$t"/crash-* "$work/$t"/leak-* "$work/$t"/timeout-* "$work/$t"/oom-* 2>/dev/null || true
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

status=0
printf '%-24s %12s %8s %s\n' target executions corpus findings
for t in "${targets[@]}"; do
    log="$work/$t/log.txt"
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
    corpus=$(ls "$work/$t/corpus" 2>/dev/null | wc -l || true)
    findings=$(cd "$work/$t" && ls crash-* leak-* timeout-* oom-* 2>/dev/null | tr '\n' ' ' || true)
    if [ -z "$execs" ] || grep -q 'ERROR: \|runtime error' "$log"; then
        [ -n "$findings" ] || findings="see $log"
    fi
    [ -z "$findings" ] || status=1
    printf '%-24s %12s %8s %s\n' "$t" "${execs:-?}" "$corpus" "${findings:-none}"
done
exit $status
