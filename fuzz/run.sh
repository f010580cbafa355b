#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short, bounded time
# over its seeds, so that they keep building and keep passing:
#   bash fuzz/run.sh [SECONDS_PER_TARGET]   (default 15)
# Any crash, leak, timeout (1 s per input) or out-of-memory fails the script;
# the input that caused it is kept in build/fuzz-run/artifacts/. Everything is
# written under build/ (seeds, corpora, artifacts) and a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
corpus=${CORVEX_CORPUS:-tests/corpus}
build=build/fuzz
work=build/fuzz-run

CC=clang CXX=clang++ cmake -S . -B "$build" -DCORVEX_FUZZ=ON -DCORVEX_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 2 --target fuzzers

rm -rf "$work"
mkdir -p "$work/artifacts"
python3 fuzz/make-seeds.py "$corpus" tests/fixtures "$work/seeds"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=0
for target in reader parser merge flate; do
    mkdir -p "$work/corpus/$target"
    echo "fuzzing $target for $seconds s"
    # -close_fd_mask=1: the merge's progress text would drown the fuzzer's.
    if ! TMPDIR="$scratch" "$build/fuzz/${target}_fuzzer" "$work/corpus/$target" \
        "$work/seeds/$target" -dict=fuzz/pdf.dict -max_total_time="$seconds" \
        -max_len=65536 -timeout=1 -rss_limit_mb=512 -malloc_limit_mb=64 -close_fd_mask=1 \
        -artifact_prefix="$work/artifacts/$target-" -print_final_stats=1 \
        >"$work/$target.log" 2>&1; then
        echo "fuzz target $target failed:" >&2
        grep -E -A 30 'ERROR|DEADLY|Timeout|out-of-memory|leak' "$work/$target.log" | head -60 >&2
        failed=1
    fi
    grep -E 'stat::number_of_executed_units' "$work/$target.log" || true
done
exit $failed
