#!/usr/bin/env bash
# Set everything up, check the layout of the sources, build with warnings as
# errors, and run the whole test suite: in an optimised build, with ov.exe
# for Windows (its unit tests and the end-to-end suite under Wine), and in a
# debug build with AddressSanitizer and UndefinedBehaviorSanitizer.
#
#     bash scripts/test.sh                  everything (what CI runs)
#     bash scripts/test.sh --no-sanitize    without the sanitizer build
#     bash scripts/test.sh --no-windows     without ov.exe and Wine
#
# OV_BUILD_DIR and OV_SANITIZE_BUILD_DIR choose the build trees (default
# build/release and build/sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=1
windows=1
for arg in "$@"; do
  case $arg in
    --no-sanitize) sanitize=0 ;;
    --no-windows) windows=0 ;;
    *) echo "usage: bash scripts/test.sh [--no-sanitize] [--no-windows]" >&2; exit 2 ;;
  esac
done
bash scripts/setup.sh
bash scripts/format.sh --check

# One build time for both executables, whose version texts the suite compares.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
jobs=$(nproc)
build=${OV_BUILD_DIR:-build/release}
windows_options=(-DOV_WINDOWS_EXE=)
if [ "$windows" -eq 1 ]; then
  bash scripts/windows.sh build
  win_build=$(cd "${OV_WINDOWS_BUILD_DIR:-build/windows}" && pwd)/ov
  windows_options=(-DOV_WINDOWS_EXE="$win_build/ov.exe" -DOV_WINDOWS_WINEPREFIX="$win_build/wine")
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_WERROR=ON "${windows_options[@]}" >/dev/null
cmake --build "$build"
if [ "$windows" -eq 1 ]; then
  source scripts/wine-env.sh "$win_build/wine"
  ctest --test-dir "$win_build" --output-on-failure -j "$jobs"
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs"

if [ "$sanitize" -eq 1 ]; then
  sanitize_build=${OV_SANITIZE_BUILD_DIR:-build/sanitize}
  cmake -S . -B "$sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOV_WERROR=ON -DOV_SANITIZE=ON >/dev/null
  cmake --build "$sanitize_build"
  # The end-to-end runner hands these on to every `ov` it starts, so a
  # report in a child fails its test too.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  ctest --test-dir "$sanitize_build" --output-on-failure -j "$jobs"
fi
