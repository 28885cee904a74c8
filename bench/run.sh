#!/usr/bin/env bash
# Benchmark of ov against curl; run by hand, not by CI:
#
#     bash bench/run.sh [build-dir]        (default: build/bench)
#
#   RUNS=N          timed runs of each list measurement (default 10)
#   STARTUP_RUNS=N  timed runs of each start-up measurement (default 200)
#
# 1. `ov list` over 1,000 issues of bench_tracker: 10 full pages of 100, the
#    empty eleventh page and one sprint look-up per issue, 1,011 requests on
#    one kept-alive connection (both counts are checked: the requests from the
#    tracker's log, the connections from strace), against curl fetching the
#    same 1,011 URLs in one process over one connection.
# 2. `ov --version` against `curl --version`.
# 3. ov's peak resident memory (GNU time) during the list of 1,000 issues and
#    during a list of 10,000 issues (100 full pages, the empty 101st page and
#    10,000 sprint look-ups, also checked), each as a table and with --json.
# Times are medians of interleaved rounds; hyperfine measures them when it is installed (apt), a
# loop of runs timed with bash's clock otherwise. Targets: list at most 1.2 times
# curl's time, start-up no slower than curl's, peak memory at most 15 MB for
# 1,000 issues and at most 25 MB for 10,000.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
runs=${RUNS:-10}
startup_runs=${STARTUP_RUNS:-200}
readonly issues=1000
readonly many_issues=10000
# One search page of 100 per full page, the empty page after them, one sprint look-up per issue.
requests_for() { echo $(($1 / 100 + 1 + $1)); }
expected_requests=$(requests_for "$issues")

# ---- tools ----

bash scripts/setup.sh
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
missing=()
[ -x /usr/bin/time ] || missing+=(time)
command -v strace >/dev/null || missing+=(strace)
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: installing ${missing[*]}" >&2
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if ! command -v hyperfine >/dev/null; then
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends hyperfine >/dev/null 2>&1 ||
    echo "bench: hyperfine is not available; timing with a loop of runs" >&2
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" --target ov bench_tracker
ov=$build/ov

# ---- the tracker ----

# shellcheck source=bench/workdir.sh
source bench/workdir.sh
bench_workdir ov-bench

# start_tracker N: a tracker with N issues as the coprocess; sets $url, $port and $token.
start_tracker() {
  coproc TRACKER { exec "$build/bench/bench_tracker" --issues "$1" 2>"$work/tracker.err"; }
  tracker_pid=$TRACKER_PID
  tracker_in=${TRACKER[1]}
  tracker_out=${TRACKER[0]}
  local line
  if ! read -r -t 60 line <&"$tracker_out" || [[ $line != "listening on "* ]]; then
    echo "bench: the tracker did not start" >&2
    cat "$work/tracker.err" >&2
    exit 1
  fi
  url=${line#listening on }
  port=${url##*:}
  read -r -t 10 line <&"$tracker_out"
  token=${line#token }
}

# The tracker stops at "quit"; a new one can then be started.
stop_tracker() {
  echo quit >&"$tracker_in"
  wait "$tracker_pid" 2>/dev/null || true
  tracker_pid=
}

# One command to the tracker; its answer goes to $tracker_answer (the
# coprocess's descriptors are not open in a $(...) subshell).
tracker_answer=
tracker() {
  echo "$1" >&"$tracker_in"
  if ! read -r -t 60 tracker_answer <&"$tracker_out"; then
    echo "bench: no answer from the tracker to '$1'" >&2
    cat "$work/tracker.err" >&2
    exit 1
  fi
}

start_tracker "$issues"

config=$work/ov.yml
printf 'url: "%s"\ntoken: "%s"\n' "$url" "$token" >"$config"
ov_list=("$ov" --config "$config" list)
curl_list=(curl -sS -g --fail -K "$work/curl.cfg" -H "Authorization: Bearer $token" -H "Accept: application/json")

fail() {
  echo "bench: $*" >&2
  exit 1
}

# Requests the tracker received since the last look, checked against the
# expected count; keeps them in $work/$1.requests.
check_requests() {
  tracker "log $work/$1.requests"
  [ "$tracker_answer" = "requests $expected_requests" ] ||
    fail "$1 sent ${tracker_answer#requests } requests, expected $expected_requests"
}

# Connections opened to the tracker, from strace's record in $work/$1.strace.
check_connections() {
  local count
  count=$(grep -c "sin_port=htons($port)" "$work/$1.strace" || true)
  [ "$count" -eq 1 ] || fail "$1 opened $count connections to the tracker, expected 1"
}

# ---- checks: the same 1,011 requests, one connection each ----

tracker clear
strace -f -qq -e trace=connect -o "$work/ov.strace" "${ov_list[@]}" >"$work/ov.out"
[ "$(tail -n 1 "$work/ov.out")" = "$issues issues" ] || fail "ov list did not list $issues issues"
check_requests ov
check_connections ov

# curl fetches exactly the URLs ov sent, in the same order.
while read -r method target; do
  [ "$method" = GET ] || fail "ov sent $method $target"
  printf 'url = "%s%s"\noutput = "/dev/null"\n' "$url" "$target"
done <"$work/ov.requests" >"$work/curl.cfg"
strace -f -qq -e trace=connect -o "$work/curl.strace" "${curl_list[@]}"
check_requests curl
check_connections curl

# ---- timing ----

# median_ms NAME RUNS WARMUP COMMAND...: the median wall time in milliseconds.
median_ms() {
  local name=$1 count=$2 warmup=$3
  shift 3
  if command -v hyperfine >/dev/null; then
    local words=() word
    for word in "$@"; do
      words+=("$(printf '%q' "$word")")
    done
    # Its warnings about outliers are expected on a busy machine: kept out of the report.
    if ! hyperfine -N --style none --warmup "$warmup" --runs "$count" -n "$name" \
      --export-csv "$work/$name.csv" "${words[*]}" >/dev/null 2>"$work/$name.err"; then
      cat "$work/$name.err" >&2
      fail "hyperfine could not time $name"
    fi
    # The columns: command, mean, stddev, median, user, system, min, max (seconds).
    awk -F, 'NR == 2 { printf "%.2f\n", $(NF - 4) * 1000 }' "$work/$name.csv"
  else
    # Microseconds from bash's own clock: no process of its own to start, unlike date.
    local i start end
    for ((i = 0; i < warmup; i++)); do "$@" >/dev/null; done
    for ((i = 0; i < count; i++)); do
      start=${EPOCHREALTIME/[.,]/}
      "$@" >/dev/null
      end=${EPOCHREALTIME/[.,]/}
      echo $((10#$end - 10#$start))
    done | sort -n | awk '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.2f\n", m / 1e3 }'
  fi
}

# Interleave the measurements of ov and curl so that a change of load hits both.
ov_ms=()
curl_ms=()
for round in 1 2 3; do
  ov_ms+=("$(median_ms "ov-list-$round" "$runs" 1 "${ov_list[@]}")")
  tracker clear
  curl_ms+=("$(median_ms "curl-list-$round" "$runs" 1 "${curl_list[@]}")")
  tracker clear
done
median3() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
list_ov=$(median3 "${ov_ms[@]}")
list_curl=$(median3 "${curl_ms[@]}")

start_ov_ms=()
start_curl_ms=()
for round in 1 2 3; do
  start_ov_ms+=("$(median_ms "ov-version-$round" "$startup_runs" 20 "$ov" --version)")
  start_curl_ms+=("$(median_ms "curl-version-$round" "$startup_runs" 20 curl --version)")
done
start_ov=$(median3 "${start_ov_ms[@]}")
start_curl=$(median3 "${start_curl_ms[@]}")

# Peak resident memory: the largest of three runs.
peak_kb() {
  local i
  for i in 1 2 3; do
    /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null
    cat "$work/rss"
  done | sort -n | tail -n 1
}
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
rss_table=$(mb "$(peak_kb "${ov_list[@]}")")
rss_json=$(mb "$(peak_kb "${ov_list[@]}" --json)")
rss_curl=$(mb "$(peak_kb "${curl_list[@]}")")

# The same list over 10,000 issues, checked like the first one.
stop_tracker
start_tracker "$many_issues"
printf 'url: "%s"\ntoken: "%s"\n' "$url" "$token" >"$config"
expected_requests=$(requests_for "$many_issues")
tracker clear
"${ov_list[@]}" >"$work/ov-many.out"
[ "$(tail -n 1 "$work/ov-many.out")" = "$many_issues issues" ] || fail "ov list did not list $many_issues issues"
check_requests ov-many
rss_many_table=$(mb "$(peak_kb "${ov_list[@]}")")
rss_many_json=$(mb "$(peak_kb "${ov_list[@]}" --json)")
expected_requests=$(requests_for "$issues")

# ---- report ----

verdict() { awk -v v="$1" -v t="$2" -v op="$3" 'BEGIN { ok = (op == "<") ? v < t : v <= t; print ok ? "met" : "MISSED" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
list_ratio=$(ratio "$list_ov" "$list_curl")
start_ratio=$(ratio "$start_ov" "$start_curl")
timer=$(command -v hyperfine >/dev/null && hyperfine --version || echo "a loop of runs")

echo
echo "Machine: $(nproc) cores, $(uname -sr), $(date -u '+%Y-%m-%d %H:%M UTC'); load average$(uptime | sed 's/.*load average//')"
echo "Timing: $timer; each figure the median of 3 rounds (ov and curl interleaved) of the median of $runs runs (list) or $startup_runs runs (start-up)"
echo
row() { printf '%-52s %10s\n' "$1" "$2"; }
row "ov list, $issues issues ($expected_requests requests, 1 connection)" "$list_ov ms"
row "curl, the same $expected_requests URLs (1 connection)" "$list_curl ms"
echo "  ratio $list_ratio (target at most 1.20): $(verdict "$list_ratio" 1.20 "<=")"
row "ov --version" "$start_ov ms"
row "curl --version" "$start_curl ms"
echo "  ratio $start_ratio (target at most 1.00): $(verdict "$start_ratio" 1.00 "<=")"
row "ov list peak RSS, $issues issues, table (curl: $rss_curl MB)" "$rss_table MB"
row "ov list peak RSS, $issues issues, --json" "$rss_json MB"
echo "  target at most 15 MB: table $(verdict "$rss_table" 15 "<="), --json $(verdict "$rss_json" 15 "<=")"
row "ov list peak RSS, $many_issues issues, table" "$rss_many_table MB"
row "ov list peak RSS, $many_issues issues, --json" "$rss_many_json MB"
echo "  target at most 25 MB: table $(verdict "$rss_many_table" 25 "<="), --json $(verdict "$rss_many_json" 25 "<=")"
