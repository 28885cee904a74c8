#!/usr/bin/env bash
# Set everything up, build ov and the demo tracker, and take a short tour of
# ov against the demo tracker (scripts/tour.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${OV_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" --target ov demo_tracker
bash scripts/tour.sh "$build"
