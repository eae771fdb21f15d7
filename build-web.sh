#!/usr/bin/env bash
# Installs Emscripten and builds the demo for the browser into build-web/: index.html, page.js,
# hovetra.js, hovetra.wasm and the soundtrack, ready for any static file server, e.g.
#   python3 -m http.server -d build-web
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build music web
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
export NODE_PATH=/usr/share/nodejs # where Debian's emcc finds the acorn parser

# The soundtrack is rendered by a host tool: build it in the host tree, configured as run.sh does.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHOVETRA_TESTS=OFF -DHOVETRA_BENCH=OFF >/dev/null
fi
cmake --build build -j "$jobs" --target soundtrack_ogg

if [ ! -f build-wasm/CMakeCache.txt ]; then
  emcmake cmake -S . -B build-wasm -G Ninja -DCMAKE_BUILD_TYPE=Release -DHOVETRA_TESTS=OFF -DHOVETRA_BENCH=OFF \
    -DHOVETRA_TOOLS=OFF "${launcher[@]}" >/dev/null
fi
cmake --build build-wasm -j "$jobs" --target hovetra

rm -rf build-web
mkdir build-web
cp platform/web/page/index.html platform/web/page/page.js build-wasm/hovetra.js build-wasm/hovetra.wasm \
  build/Morv-Quintaleb.ogg build-web/
echo "built build-web/ (serve it with: python3 -m http.server -d build-web)"
