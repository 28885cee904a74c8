#!/usr/bin/env bash
# Set everything up, build with warnings as errors and run the whole test
# suite: in an optimised build first (the Windows libraries are built in the
# background meanwhile), then with ov.exe for Windows (its unit tests and the
# end-to-end suite under Wine), then in a debug build with AddressSanitizer
# and UndefinedBehaviorSanitizer, and check the layout of the sources. Every
# step runs, whatever an earlier one did (a step that needs a failed build is
# skipped), and one summary at the end names the steps that
# did not pass; the status is 1 when any did not.
#
#     bash scripts/test.sh                  everything (what CI runs)
#     bash scripts/test.sh --no-sanitize    without the sanitizer build
#     bash scripts/test.sh --no-windows     without ov.exe and Wine
#
# OV_BUILD_DIR, OV_SANITIZE_BUILD_DIR and OV_WINDOWS_BUILD_DIR choose the
# build trees (default build/release, build/sanitize and build/windows).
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
source scripts/steps.sh

# One build time for both executables, whose version texts the suite compares.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
jobs=$(nproc)
build=${OV_BUILD_DIR:-build/release}
export OV_WINDOWS_BUILD_DIR=${OV_WINDOWS_BUILD_DIR:-build/windows}
mkdir -p "$OV_WINDOWS_BUILD_DIR"
win_build=$(cd "$OV_WINDOWS_BUILD_DIR" && pwd)/ov

# The Linux tree without the Windows run of the end-to-end suite, which is a
# step of its own once ov.exe is built. Optimised as a user's build is, but
# without debug information, which would take a third of the compile time.
build_linux() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DOV_WERROR=ON -DOV_BUILD_TESTS=ON -DOV_BUILD_TOOLS=ON -DOV_WINDOWS_EXE= >/dev/null
  cmake --build "$build"
}

test_windows_units() {
  source scripts/wine-env.sh "$win_build/wine"
  ctest --test-dir "$win_build" --output-on-failure -j "$jobs"
}

# The Linux tree's end-to-end suite and tour once more, with ov.exe under Wine.
test_windows_e2e() {
  cmake -S . -B "$build" -DOV_WINDOWS_EXE="$win_build/ov.exe" -DOV_WINDOWS_WINEPREFIX="$win_build/wine" >/dev/null
  source scripts/wine-env.sh "$win_build/wine"
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -R '^windows\.'
}

sanitize_build=${OV_SANITIZE_BUILD_DIR:-build/sanitize}
# Line tables only (-g1): enough for the file and line of every frame of a
# sanitizer's report, at a fraction of full debug information's compile time.
build_sanitize() {
  cmake -S . -B "$sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DOV_WERROR=ON \
    -DOV_SANITIZE=ON -DOV_BUILD_TESTS=ON -DOV_BUILD_TOOLS=ON -DOV_WINDOWS_EXE= >/dev/null
  cmake --build "$sanitize_build"
}

test_sanitize() {
  # The end-to-end runner hands these on to every `ov` it starts, so a
  # report in a child fails its test too.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  ctest --test-dir "$sanitize_build" --output-on-failure -j "$jobs"
}

# The Windows libraries build in the background, beside the Linux build and
# suite: their configure scripts run one check at a time. (A build beside the
# suites instead slows them down by as much as it saves.)
if [ "$windows" -eq 1 ]; then
  step_start "Windows libraries" bash scripts/windows-deps.sh "$OV_WINDOWS_BUILD_DIR/deps"
fi
step "Linux build" build_linux
step --needs "Linux build" "Linux suite" ctest --test-dir "$build" --output-on-failure -j "$jobs"
if [ "$windows" -eq 1 ]; then
  step_finish "Windows libraries"
  step --needs "Windows libraries" "Windows build" bash scripts/windows.sh build
  step --needs "Windows build" "Windows unit tests under Wine" test_windows_units
  step --needs "Linux build" --needs "Windows build" "Windows end-to-end suite under Wine" test_windows_e2e
fi
if [ "$sanitize" -eq 1 ]; then
  step "sanitizer build" build_sanitize
  step --needs "sanitizer build" "sanitizer suite" test_sanitize
fi
step "format check" bash scripts/format.sh --check
steps_summary
