#!/usr/bin/env bash
# Builds the music opener's fuzzer with clang and runs it: run.sh [SECONDS] (default 20), or
# run.sh --runs N for a run of N executions, however long it takes (one worker).
# Starts from the test tones and the crafted files in tests/audio/data; new inputs it finds are kept in
# build-fuzz/corpus for the next run, and anything that fails in build-fuzz/crashes.
set -euo pipefail
cd "$(dirname "$0")/../.."
limit=(-max_total_time="${1:-20}")
if [ "${1:-}" = "--runs" ]; then
  limit=(-runs="${2:?--runs needs a count}")
fi
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fsanitize=float-cast-overflow"
flags="$flags -fsanitize-coverage-ignorelist=$PWD/tools/fuzz/coverage_ignore.txt -fno-omit-frame-pointer -g -O2"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHOVETRA_FUZZ=ON \
  -DHOVETRA_TESTS=OFF -DHOVETRA_BENCH=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build build-fuzz --target stream_open_fuzzer
mkdir -p build-fuzz/corpus build-fuzz/crashes
# -timeout catches a hang in one input; -rss_limit_mb a runaway allocation.
build-fuzz/tools/fuzz/stream_open_fuzzer build-fuzz/corpus tests/audio/data "${limit[@]}" \
  -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix=build-fuzz/crashes/ 2>&1 |
  tail -n 25
