#!/usr/bin/env bash
# Installs what the demo needs, builds it, and runs it in the current terminal (--window: in a window;
# --build: only installs and builds).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build music window
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHOVETRA_TESTS=OFF -DHOVETRA_BENCH=OFF >/dev/null
cmake --build build --target hovetra
[ "${1:-}" = "--build" ] && exit 0
cd build && exec ./hovetra "$@"
