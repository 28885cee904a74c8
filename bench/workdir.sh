# Sourced by the bench scripts: `bench_workdir NAME` makes a temporary
# directory $work and arranges that, whatever way the script ends, the
# tracker started in $tracker_pid is stopped and $work removed.
bench_workdir() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  tracker_pid=
  trap bench_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

bench_cleanup() {
  if [ -n "$tracker_pid" ]; then
    kill "$tracker_pid" 2>/dev/null || true
    wait "$tracker_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
