#!/usr/bin/env bash
# Builds a fuzzer with clang and runs it: run.sh [telnet] [SECONDS] (default 20), or
# run.sh [telnet] --runs N for a run of N executions, however long it takes (one worker).
# Without "telnet" it fuzzes the music opener, starting from the test tones and the crafted files in
# tests/audio/data; with it, the viewers' telnet parser, starting from tests/serve/telnet_corpus.
# New inputs it finds are kept in build-fuzz/corpus (build-fuzz/telnet_corpus) for the next run, and
# anything that fails in build-fuzz/crashes.
set -euo pipefail
cd "$(dirname "$0")/../.."
target=stream_open_fuzzer
seeds=tests/audio/data
corpus=build-fuzz/corpus
max_len=65536
if [ "${1:-}" = "telnet" ]; then
  target=telnet_fuzzer
  seeds=tests/serve/telnet_corpus
  corpus=build-fuzz/telnet_corpus
  max_len=4096
  shift
fi
limit=(-max_total_time="${1:-20}")
if [ "${1:-}" = "--runs" ]; then
  limit=(-runs="${2:?--runs needs a count}")
fi
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fsanitize=float-cast-overflow"
flags="$flags -fsanitize-coverage-ignorelist=$PWD/tools/fuzz/coverage_ignore.txt -fno-omit-frame-pointer -g -O2"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHOVETRA_FUZZ=ON \
  -DHOVETRA_TESTS=OFF -DHOVETRA_BENCH=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build build-fuzz --target "$target"
mkdir -p "$corpus" build-fuzz/crashes
# -timeout catches a hang in one input; -rss_limit_mb a runaway allocation.
"build-fuzz/tools/fuzz/$target" "$corpus" "$seeds" "${limit[@]}" \
  -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 -artifact_prefix=build-fuzz/crashes/ 2>&1 |
  tail -n 25
