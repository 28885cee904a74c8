#!/usr/bin/env bash
# Set everything up, build ov and the demo tracker, and take a short tour of
# ov against the demo tracker (scripts/tour.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${OV_BUILD_DIR:-build/release}
# The build type of scripts/test.sh, which uses the same tree.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DOV_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" --target ov demo_tracker
bash scripts/tour.sh "$build"
