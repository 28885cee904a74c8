#!/usr/bin/env bash
# A short tour of ov against the demo tracker, using the programs of an
# already built tree:
#
#     bash scripts/tour.sh [build-dir]      (default: build/release)
#
# Starts build-dir/tools/demo_tracker/demo_tracker on a free port of
# 127.0.0.1, writes a configuration file for it into a temporary directory
# and runs a few commands with `--config` pointing at that file, so
# the user's own instance store is neither read nor changed. The tracker is
# stopped and the directory removed on the way out, whatever happens. Exits
# with status 1 when any tour command fails (after running the rest).
#
# OV_TOUR_OV names another ov to tour with, and OV_TOUR_RUNNER a program
# that starts it (the test suite's Windows run: ov.exe under wine64).
set -euo pipefail

build=${1:-build/release}
ov_bin=${OV_TOUR_OV:-$build/ov}
runner=()
if [ -n "${OV_TOUR_RUNNER:-}" ]; then
  runner=("$OV_TOUR_RUNNER")
fi
tracker_bin=$build/tools/demo_tracker/demo_tracker
for program in "$ov_bin" "$tracker_bin"; do
  if [ ! -x "$program" ]; then
    echo "tour: $program is missing; build the ov and demo_tracker targets first" >&2
    exit 1
  fi
done

# The demo data set's board, a project, a word of its summaries and an issue.
readonly board='Storefront'
readonly project='WEB'
readonly word='checkout'
readonly issue='APP-12'

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/ov-tour.XXXXXX")
tracker_pid=
cleanup() {
  if [ -n "$tracker_pid" ]; then
    kill "$tracker_pid" 2>/dev/null || true
    wait "$tracker_pid" 2>/dev/null || true
  fi
  rm -rf "$work_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Made first: the background job creates its own copy only once it runs, and
# the wait below may look before that.
: >"$work_dir/tracker.out"
"$tracker_bin" --port 0 >"$work_dir/tracker.out" 2>"$work_dir/tracker.err" &
tracker_pid=$!

# Wait (at most 30 s) for the tracker to announce its address; the token of
# its user comes on the next line, in the same write.
url=
for _ in $(seq 300); do
  line=$(grep -m1 '^listening on ' "$work_dir/tracker.out" || true)
  if [ -n "$line" ]; then
    url=${line#listening on }
    break
  fi
  if ! kill -0 "$tracker_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ -z "$url" ]; then
  echo "tour: the demo tracker did not start" >&2
  cat "$work_dir/tracker.err" >&2
  exit 1
fi
token=$(sed -n 's/^token: //p' "$work_dir/tracker.out")
if [ -z "$token" ]; then
  echo "tour: the demo tracker printed no token" >&2
  exit 1
fi
echo "Demo tracker listening on $url (pid $tracker_pid)"

config=$work_dir/ov.yml
cat >"$config" <<EOF
url: "$url"
token: "$token"
board_name: "$board"
EOF

# Settings of the caller's environment that would override `--config`.
unset ORVANTA_CONFIG ORVANTA_INSTANCE

failed=()
step() {
  printf '\n==> ov %s\n' "$*"
  local status=0
  "${runner[@]}" "$ov_bin" --config "$config" "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "tour: 'ov $*' failed with exit status $status" >&2
    failed+=("ov $*")
  fi
}

step list
step search "$word"
step sprint current
step project states "$project"
step user me
step work check
step issue inspect "$issue"
step issue attachment list "$issue"
# Changes: the first and last only shown with --dry-run, the others made
# on the demo tracker's own data (it forgets them when it stops).
step --dry-run issue create --project "$project" --summary 'Gift cards at checkout'
step issue comment WEB-102 'The carrier API gives the estimate.'
step issue set-state APP-13 Doing
step issue daily-sync WEB-105 --minutes 30 --work 'Drafted the notes' --state 'In Progress'
step --dry-run issue delete WEB-107

echo
if [ ${#failed[@]} -gt 0 ]; then
  echo "tour: ${#failed[@]} command(s) failed: $(printf '%s; ' "${failed[@]}")" >&2
  exit 1
fi
echo "Tour complete. For more, see $ov_bin --help; $tracker_bin --help starts the demo tracker by hand."
