#!/usr/bin/env bash
# Builds the music opener's fuzzer with clang and runs it for a bounded time: run.sh [SECONDS]
# Starts from the test tones; new inputs it finds are kept in build-fuzz/corpus for the next run.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
# stb_vorbis turns an infinite float into an int while sizing some malformed codebooks (the result
# is then refused); that check is left out so the fuzzer can go past it.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=float-cast-overflow"
flags="$flags -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHOVETRA_FUZZ=ON \
  -DHOVETRA_TESTS=OFF -DHOVETRA_BENCH=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build build-fuzz --target stream_open_fuzzer
mkdir -p build-fuzz/corpus build-fuzz/crashes
# -timeout catches a hang in one input; -rss_limit_mb a runaway allocation.
build-fuzz/tools/fuzz/stream_open_fuzzer build-fuzz/corpus tests/audio/data \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
  -artifact_prefix=build-fuzz/crashes/ 2>&1 | tail -n 25
