#!/usr/bin/env bash
# Build ov.exe for Windows on x86-64 with the mingw-w64 cross compiler, and,
# with `test`, run its unit tests under Wine:
#
#   bash scripts/windows.sh [build|test]     (default build)
#
# The build tree is build/windows (OV_WINDOWS_BUILD_DIR): deps/ holds the
# cross-built libraries (scripts/windows-deps.sh), ov/ the build itself with
# ov/ov.exe, ov/wine the private Wine prefix the tests run in.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mode=${1:-build}
build=${OV_WINDOWS_BUILD_DIR:-build/windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)

bash scripts/windows-deps.sh "$build/deps"
cmake -S . -B "$build/ov" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DOV_WINDOWS_DEPS="$build/deps" -DOV_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$build/ov"
if [ "$mode" != test ]; then
  exit 0
fi
source scripts/wine-env.sh "$build/ov/wine"
ctest --test-dir "$build/ov" --output-on-failure -j "$(nproc)"
