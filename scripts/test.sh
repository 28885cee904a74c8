#!/usr/bin/env bash
# Set everything up, build, and run the whole test suite of the Linux build.
# OV_WINDOWS=1 adds ov.exe for Windows with its unit tests and the end-to-end
# suite under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# One build time for both executables, whose version texts the suite compares.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
build=${OV_BUILD_DIR:-build/release}
windows=()
if [ "${OV_WINDOWS:-}" = 1 ]; then
  bash scripts/windows.sh build
  win_build=$(cd "${OV_WINDOWS_BUILD_DIR:-build/windows}" && pwd)/ov
  windows=(-DOV_WINDOWS_EXE="$win_build/ov.exe" -DOV_WINDOWS_WINEPREFIX="$win_build/wine")
else
  windows=(-DOV_WINDOWS_EXE=)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${windows[@]}" >/dev/null
cmake --build "$build"
if [ "${OV_WINDOWS:-}" = 1 ]; then
  source scripts/wine-env.sh "$win_build/wine"
  ctest --test-dir "$win_build" --output-on-failure -j "$(nproc)"
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
