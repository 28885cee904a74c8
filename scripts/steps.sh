# Sourced: run named steps one after another, every one of them whatever the
# others did, and end with one summary of them all.
#
#     source scripts/steps.sh
#     step "Linux build" build_linux
#     step --needs "Linux build" "Linux suite" ctest --test-dir build/release
#     step_start "libraries" build_libraries     # in the background
#     step_finish "libraries"                     # waits, shows its output
#     steps_summary           # status 1 when any step failed
#
# A step is a command or a shell function. It runs in a subshell with errexit
# on, so its first failing command ends that step and nothing else. A step
# given `--needs NAME` is skipped when the step NAME failed or was skipped
# (tests are not run against the leftovers of a failed build). Progress and
# the summary go to standard error.

steps_names=()
steps_results=()

# The result of the step `name` so far ("ok", "failed (exit status N)",
# "skipped (...)"), or nothing when no such step has run.
steps_result_of() {
  local i
  for i in "${!steps_names[@]}"; do
    if [ "${steps_names[$i]}" = "$1" ]; then
      echo "${steps_results[$i]}"
      return
    fi
  done
}

step() {
  local needs=()
  while [ "${1:-}" = --needs ]; do
    needs+=("$2")
    shift 2
  done
  local name=$1
  shift
  local need missing=()
  for need in "${needs[@]}"; do
    if [ "$(steps_result_of "$need")" != ok ]; then
      missing+=("$need")
    fi
  done
  steps_names+=("$name")
  if [ ${#missing[@]} -gt 0 ]; then
    echo "==> $name: skipped, as $(steps_join "${missing[@]}") did not pass" >&2
    steps_results+=("skipped ($(steps_join "${missing[@]}") did not pass)")
    return 0
  fi
  echo "==> $name" >&2
  # Errexit off around the subshell (and back as it was), so its failure ends
  # only the subshell; inside it errexit holds, which it would not in a
  # `cmd || ...` context.
  local errexit=0 status=0
  case $- in *e*) errexit=1 ;; esac
  set +e
  (
    set -e
    "$@"
  )
  status=$?
  if [ "$errexit" -eq 1 ]; then
    set -e
  fi
  steps_record "$name" "$status"
}

# The result of the step `name`, which ended with `status`.
steps_record() {
  if [ "$2" -eq 0 ]; then
    steps_results+=(ok)
  else
    echo "==> $1: failed with exit status $2" >&2
    steps_results+=("failed (exit status $2)")
  fi
  return 0
}

steps_started_names=()
steps_started_pids=()
steps_started_logs=()

# step_start NAME COMMAND...: run a step in the background, its output held
# back until step_finish NAME; for work that keeps one core busy at most (a
# configure script) beside a build that fills the others.
step_start() {
  local name=$1
  shift
  local log
  log=$(mktemp -d)
  echo "==> $name: started in the background" >&2
  (
    set -e
    "$@"
  ) >"$log/out" 2>"$log/err" &
  steps_started_names+=("$name")
  steps_started_pids+=("$!")
  steps_started_logs+=("$log")
}

# step_finish NAME: wait for the background step NAME, print what it wrote,
# and record its result as `step` does.
step_finish() {
  local name=$1 i index=
  for i in "${!steps_started_names[@]}"; do
    if [ "${steps_started_names[$i]}" = "$name" ]; then
      index=$i
    fi
  done
  if [ -z "$index" ]; then
    echo "step_finish: no step \"$name\" was started" >&2
    return 1
  fi
  local status=0
  wait "${steps_started_pids[$index]}" || status=$?
  echo "==> $name" >&2
  cat "${steps_started_logs[$index]}/out"
  cat "${steps_started_logs[$index]}/err" >&2
  rm -rf "${steps_started_logs[$index]}"
  steps_names+=("$name")
  steps_record "$name" "$status"
}

# "a; b; c"
steps_join() {
  local joined=$1
  shift
  local item
  for item in "$@"; do
    joined+="; $item"
  done
  echo "$joined"
}

# One line a step, then the steps that did not pass; status 1 when any did not.
steps_summary() {
  local i not_passed=()
  echo "==> summary" >&2
  for i in "${!steps_names[@]}"; do
    echo "    ${steps_names[$i]}: ${steps_results[$i]}" >&2
    if [ "${steps_results[$i]}" != ok ]; then
      not_passed+=("${steps_names[$i]}")
    fi
  done
  if [ ${#not_passed[@]} -gt 0 ]; then
    echo "${#not_passed[@]} of ${#steps_names[@]} step(s) did not pass: $(steps_join "${not_passed[@]}")" >&2
    return 1
  fi
  echo "all ${#steps_names[@]} step(s) passed" >&2
}
