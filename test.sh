#!/usr/bin/env bash
# Installs what the tests need, builds them twice (plain, then with sanitizers) and runs them.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHOVETRA_SANITIZE=ON -DHOVETRA_BENCH=OFF -DHOVETRA_TOOLS=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# A short bounded fuzzing run of the music opener (clang's libFuzzer).
tools/fuzz/run.sh 20

# The Windows build under Wine.
tests/wine/run_wine_tests.sh
