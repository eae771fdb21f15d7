#!/usr/bin/env bash
# Installs the MinGW-w64 cross compiler, builds build-win/hovetra.exe for 64-bit Windows and puts the
# soundtrack beside it. Copy both files to a Windows machine and start hovetra.exe from a console.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build music windows
jobs=$(nproc)

# The soundtrack is rendered by a host tool: build it in the host tree, configured as run.sh does.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHOVETRA_TESTS=OFF -DHOVETRA_BENCH=OFF >/dev/null
fi
cmake --build build -j "$jobs" --target soundtrack_ogg

if [ ! -f build-win/CMakeCache.txt ]; then
  cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DHOVETRA_BENCH=OFF -DHOVETRA_TOOLS=OFF >/dev/null
fi
cmake --build build-win -j "$jobs" --target hovetra
cp build/Morv-Quintaleb.ogg build-win/
echo "built build-win/hovetra.exe with build-win/Morv-Quintaleb.ogg beside it"
