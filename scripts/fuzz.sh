#!/usr/bin/env bash
# A short, bounded fuzz run of each fuzz target with clang-16's libFuzzer:
#
#     bash scripts/fuzz.sh [seconds-per-target [target...]]
#
# Default: 60 seconds for every target of tests/fuzz/ (json_records,
# yaml_config, url_host, cli, proxy, table, update_sidecar, http_answer). Each run starts from the
# target's corpus in tests/fuzz/corpus/<target>/ and writes what it finds to
# build/fuzz/corpus/<target>/ (the repository's corpus is not changed); a
# crashing input is saved in build/fuzz/crashes/<target>/ and the script
# exits 1. Keep a new input by copying it into tests/fuzz/corpus/<target>/,
# where the suite replays it on every run.
#
# Needs clang-16 and libclang-rt-16-dev (not part of scripts/setup.sh: CI
# only replays the corpora). OV_FUZZ_BUILD_DIR chooses the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
compiler=${OV_FUZZ_CXX:-clang++-16}
build=${OV_FUZZ_BUILD_DIR:-build/fuzz}
if ! command -v "$compiler" >/dev/null; then
  echo "fuzz: $compiler not found; install clang-16 and libclang-rt-16-dev" >&2
  exit 1
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi

CXX=$compiler cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_FUZZ=ON >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

failed=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/crashes/$target"
  echo "==> fuzz $target for ${seconds}s"
  if ! "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$target/" \
      "$build/corpus/$target" "tests/fuzz/corpus/$target"; then
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${failed[*]} crashed; the inputs are in $build/crashes/" >&2
  exit 1
fi
