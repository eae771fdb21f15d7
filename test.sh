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

# Runs a stage script that ends with a line "LABEL: N passed, M failed"; its counts join the totals.
# A failing stage does not stop the later ones: its status is kept in stage_failures and fails the run
# at the end. A stage that broke before its tests ran counts as one failure.
stage_failures=0
run_stage() {
  local label=$1 log status=0 line
  shift
  log=$(mktemp)
  "$@" 2>&1 | tee "$log" || status=$?
  line=$(grep -E "^$label: [0-9]+ passed, [0-9]+ failed" "$log" | tail -n 1 || true)
  rm -f "$log"
  if [ -n "$line" ]; then
    passed=$((passed + $(sed -E 's/^[^:]*: ([0-9]+) passed.*/\1/' <<<"$line")))
    failed=$((failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$line")))
  elif [ "$status" -ne 0 ]; then
    failed=$((failed + 1))
  fi
  [ "$status" -eq 0 ] || stage_failures=$((stage_failures + 1))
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

# The demo in a window on a virtual X display (skipped, with the reason, without Xvfb). A run that fails is
# run once more on a new display, said so, and the second run's result counts: about one run in eight on
# this machine finds no demo window at all after the first demo's full-screen round trips.
run_stage "window tests" bash -c 'tests/window/run_xvfb_test.sh build || {
  echo "window tests: the first run failed; once more on a new display"
  tests/window/run_xvfb_test.sh build
}'

# hovetra --serve on the loopback: telnet and netcat in a tmux pane, a pyte viewer against
# hovetra-render, a port in use, serve_load with 20 viewers, SIGTERM (skipped, with the reason, without
# its tools).
run_stage "serve tests" tests/serve/run_serve_tests.sh build

# Short bounded fuzzing runs of the music opener and the viewers' telnet parser (clang's libFuzzer).
tools/fuzz/run.sh 20
tools/fuzz/run.sh telnet 10

# The Windows build under Wine.
tests/wine/run_wine_tests.sh

# The browser build in headless Chromium.
run_stage web tests/web/run_web_tests.sh

# The release: ./release.sh writes dist/ from the trees built above, then the package is installed and
# removed, the bundles run from other folders and built twice for a byte comparison.
run_stage release tests/release/run_release_tests.sh

# Both ctest runs, the window, server, browser and release tests together, in the plain form CI reads.
echo "tests: $passed passed, $failed failed"
[ "$stage_failures" -eq 0 ]
