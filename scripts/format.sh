#!/usr/bin/env bash
# Check or fix the layout of every C++ source of the tree against .clang-format:
#
#     bash scripts/format.sh --check    (default) list the files that differ, exit 1 if any
#     bash scripts/format.sh --fix      rewrite them in place
#
# CLANG_FORMAT names the formatter (default clang-format-16, which
# scripts/setup.sh installs); other versions lay some constructs out
# differently.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:---check}
formatter=${CLANG_FORMAT:-clang-format-16}
if ! command -v "$formatter" >/dev/null; then
  echo "format: $formatter not found; run scripts/setup.sh or set CLANG_FORMAT" >&2
  exit 1
fi
# Tracked files and new ones not yet added, without ignored build trees.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.hpp' | sort -u)
case $mode in
  --check)
    # One run over every file; its report names each place that differs.
    report=$("$formatter" --dry-run --Werror "${files[@]}" 2>&1) && exit 0
    differing=$(grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u || true)
    if [ -z "$differing" ]; then
      echo "$report" >&2
    else
      sed 's/$/ differs from .clang-format/; s/^/format: /' <<<"$differing" >&2
      echo "format: run 'bash scripts/format.sh --fix'" >&2
    fi
    exit 1
    ;;
  --fix)
    "$formatter" -i "${files[@]}"
    ;;
  *)
    echo "usage: bash scripts/format.sh [--check|--fix]" >&2
    exit 2
    ;;
esac
