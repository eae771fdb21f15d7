#!/usr/bin/env bash
# Installs what the tests need, builds them twice (plain, then with sanitizers) and runs them.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)
passed=0
failed=0
# Runs ctest on a build tree and adds its counts to the totals printed at the end; a run that finds no
# tests fails (a tree configured without them, say).
run_ctest() {
  local log status=0
  log=$(mktemp)
  "$@" 2>&1 | tee "$log" || status=$?
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  rm -f "$log"
  if [ -z "$line" ]; then
    echo "FAILED: no tests were run by: $*" >&2
    exit 1
  fi
  [ "$status" -eq 0 ] || exit "$status"
  local total fail
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  fail=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - fail))
  failed=$((failed + fail))
}

# Every option is set here, whatever an earlier configuration (run.sh's, say) left in the cache.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOVETRA_TESTS=ON -DHOVETRA_BENCH=ON \
  -DHOVETRA_TOOLS=ON -DHOVETRA_SANITIZE=OFF >/dev/null
cmake --build build -j "$jobs"
run_ctest ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

# Every window lit by the built soundtrack's spectrum at least as its floor asks, window 5's cell mode
# switching on some frames (tools/picture_check).
(cd build && tools/picture_check/picture_check --floors ../tools/picture_check/floors.txt)
passed=$((passed + 1))

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHOVETRA_TESTS=ON -DHOVETRA_SANITIZE=ON \
  -DHOVETRA_BENCH=OFF -DHOVETRA_TOOLS=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
run_ctest env ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$jobs"

# The demo in a window on a virtual X display (skipped, with the reason, without Xvfb).
# Its failures join the totals and fail the run at the end, so the later stages still run.
window_log=$(mktemp)
window_status=0
tests/window/run_xvfb_test.sh build 2>&1 | tee "$window_log" || window_status=$?
window_line=$(grep -E '^window tests: [0-9]+ passed, [0-9]+ failed$' "$window_log" | tail -n 1 || true)
rm -f "$window_log"
if [ -n "$window_line" ]; then
  passed=$((passed + $(sed -E 's/.*: ([0-9]+) passed.*/\1/' <<<"$window_line")))
  failed=$((failed + $(sed -E 's/.* ([0-9]+) failed/\1/' <<<"$window_line")))
elif [ "$window_status" -ne 0 ]; then
  failed=$((failed + 1)) # the stage broke before its tests ran
fi

# A short bounded fuzzing run of the music opener (clang's libFuzzer).
tools/fuzz/run.sh 20

# The Windows build under Wine.
tests/wine/run_wine_tests.sh

# The browser build in headless Chromium; its counts join the totals, and a failure fails the run at the end.
web_log=$(mktemp)
web_status=0
tests/web/run_web_tests.sh 2>&1 | tee "$web_log" || web_status=$?
web_line=$(grep -E '^web: [0-9]+ passed, [0-9]+ failed' "$web_log" | tail -n 1 || true)
rm -f "$web_log"
if [ -n "$web_line" ]; then
  passed=$((passed + $(sed -E 's/^web: ([0-9]+) passed.*/\1/' <<<"$web_line")))
  failed=$((failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$web_line")))
elif [ "$web_status" -ne 0 ]; then
  failed=$((failed + 1)) # the stage broke before its tests ran
fi

# The release: ./release.sh writes dist/ from the trees built above, then the package is installed and
# removed, the bundles run from other folders and built twice for a byte comparison. Its counts join the
# totals, and a failure fails the run at the end.
release_log=$(mktemp)
release_status=0
tests/release/run_release_tests.sh 2>&1 | tee "$release_log" || release_status=$?
release_line=$(grep -E '^release: [0-9]+ passed, [0-9]+ failed' "$release_log" | tail -n 1 || true)
rm -f "$release_log"
if [ -n "$release_line" ]; then
  passed=$((passed + $(sed -E 's/^release: ([0-9]+) passed.*/\1/' <<<"$release_line")))
  failed=$((failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$release_line")))
elif [ "$release_status" -ne 0 ]; then
  failed=$((failed + 1)) # the stage broke before its tests ran
fi

# Both ctest runs, the window, browser and release tests together, in the plain form CI reads.
echo "tests: $passed passed, $failed failed"
[ "$window_status" -eq 0 ] && [ "$web_status" -eq 0 ] && [ "$release_status" -eq 0 ]
