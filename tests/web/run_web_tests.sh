#!/usr/bin/env bash
# The demo's page in headless Chromium (Debian's chromium, driven by puppeteer-core from npm): builds
# build-web/ and the reference PNGs of hovetra-render, then runs tests/web/browser_test.mjs.
# Skipped with the reason when Chromium or npm is missing; Chromium that cannot start skips each test.
# HOVETRA_TEST_CHROMIUM names another Chromium binary; HOVETRA_WEB_DIR another page to test (the unpacked
# web bundle, say) instead of building build-web/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

skip() {
  echo "SKIPPED: $*"
  echo "web: 0 passed, 0 failed, 1 skipped"
  exit 0
}

web_dir=${HOVETRA_WEB_DIR:-}
if [ -z "$web_dir" ]; then
  ./build-web.sh
  web_dir=$root/build-web
fi
scripts/install-deps.sh webtest
command -v chromium >/dev/null || skip "browser tests: chromium is not installed"
command -v npm >/dev/null || skip "browser tests: npm is not installed"

# The frames the page must match, drawn by the offline renderer with the same 8x8 font.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHOVETRA_TESTS=OFF -DHOVETRA_BENCH=OFF >/dev/null
fi
cmake --build build -j "$(nproc)" --target hovetra-render
ref=build-web-ref
rm -rf "$ref"
mkdir -p "$ref/music"
build/tools/render/hovetra-render --silent --png-at 40,120 --png "$ref" --to 121
cmake --build build -j "$(nproc)" --target soundtrack_ogg
(cd build && tools/render/hovetra-render --png-at 10,28,40,70,112 --png "../$ref/music" --to 113)
(cd build && tools/render/hovetra-render --bench --to 22) >"$ref/bench.txt"

(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
log=$(mktemp)
status=0
HOVETRA_WEB_DIR="$web_dir" HOVETRA_REF_DIR="$root/$ref" CHROMIUM=${HOVETRA_TEST_CHROMIUM:-$(command -v chromium)} \
  node --test --test-reporter=spec tests/web/browser_test.mjs 2>&1 | tee "$log" || status=$?
count() { grep -E "^ℹ $1 [0-9]+" "$log" | grep -oE '[0-9]+$' || echo 0; }
reason=$(grep -m 1 -oE '# Chromium cannot start: .*' "$log" || true)
[ -z "$reason" ] || echo "SKIPPED: browser tests: ${reason#\# }"
echo "web: $(count pass) passed, $(count fail) failed, $(count skipped) skipped"
rm -f "$log"
exit $status
