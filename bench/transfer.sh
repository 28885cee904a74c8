#!/usr/bin/env bash
# Benchmark of ov's attachment transfers against curl; run by hand, not by CI:
#
#     bash bench/transfer.sh [build-dir]        (default: build/bench)
#
#   RUNS=N      timed runs of each transfer per round (default 3)
#   SIZE_MB=N   file size in MiB (default 200)
#
# `ov issue attachment add` uploads a SIZE_MB file to transfer_tracker on
# 127.0.0.1 (which counts and drops the bytes) and `ov issue attachment get`
# downloads as many into a file, against curl doing the same single transfer
# (`curl -F file=@...` and `curl -o`). ov's upload is one request; its download
# is the attachment list and the download. Targets: ov's peak resident memory
# under 40 MB, its time at most 1.3 times curl's.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
runs=${RUNS:-3}
size_mb=${SIZE_MB:-200}
readonly size=$((size_mb * 1024 * 1024))

[ -x /usr/bin/time ] || {
  echo "bench: /usr/bin/time is missing (apt-get install time)" >&2
  exit 1
}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" --target ov transfer_tracker
ov=$build/ov

# shellcheck source=bench/workdir.sh
source bench/workdir.sh
bench_workdir ov-transfer

fail() {
  echo "bench: $*" >&2
  exit 1
}

coproc TRACKER { exec "$build/bench/transfer_tracker" --size "$size" 2>"$work/tracker.err"; }
tracker_pid=$TRACKER_PID
read -r -t 60 line <&"${TRACKER[0]}" || fail "the tracker did not start"
url=${line#listening on }
read -r -t 10 line <&"${TRACKER[0]}"
token=${line#token }
uploaded() {
  echo count >&"${TRACKER[1]}"
  read -r -t 60 line <&"${TRACKER[0]}"
  echo "${line#uploaded }"
}

config=$work/ov.yml
printf 'url: "%s"\ntoken: "%s"\n' "$url" "$token" >"$config"
head -c "$size" /dev/urandom >"$work/big.bin"
fields='fields=id,name,url,size,mimeType,created,author(login,fullName)'

ov_up=("$ov" --config "$config" issue attachment add B-1 "$work/big.bin")
curl_up=(curl -sS --fail -o /dev/null -H "Authorization: Bearer $token" -H "Accept: application/json"
  -F "file=@$work/big.bin" "$url/api/issues/B-1/attachments?$fields")
ov_down=("$ov" --config "$config" issue attachment get B-1 big.bin --output "$work/ov.out")
curl_down=(curl -sS --fail -o "$work/curl.out" -H "Authorization: Bearer $token" -H "Accept: */*"
  "$url/api/files/1")

# ---- checks: the same bytes go across ----

"${ov_up[@]}" >/dev/null
[ "$(uploaded)" = "$size" ] || fail "ov did not upload $size bytes"
"${curl_up[@]}"
[ "$(uploaded)" = "$size" ] || fail "curl did not upload $size bytes"
"${ov_down[@]}" >/dev/null
"${curl_down[@]}"
[ "$(stat -c %s "$work/ov.out")" = "$size" ] || fail "ov did not download $size bytes"
cmp -s "$work/ov.out" "$work/curl.out" || fail "ov and curl downloaded different bytes"

# ---- timing and memory ----

# One run: its wall time in ms and peak RSS in KiB, appended to $work/$1.
measure() {
  local name=$1 start end
  shift
  start=${EPOCHREALTIME/[.,]/}
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null
  end=${EPOCHREALTIME/[.,]/}
  echo "$(((10#$end - 10#$start) / 1000)) $(cat "$work/rss")" >>"$work/$name"
}
for ((i = 0; i < runs; i++)); do
  measure ov-up "${ov_up[@]}"
  measure curl-up "${curl_up[@]}"
  measure ov-down "${ov_down[@]}"
  measure curl-down "${curl_down[@]}"
done
median_ms() { awk '{ print $1 }' "$work/$1" | sort -n | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }
peak_mb() { awk '{ if ($2 > m) m = $2 } END { printf "%.1f", m / 1024 }' "$work/$1"; }

verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "met" : "MISSED" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "Machine: $(nproc) cores, $(uname -sr), $(date -u '+%Y-%m-%d %H:%M UTC'); load average$(uptime | sed 's/.*load average//')"
echo "File: $size_mb MiB; each time the median of $runs interleaved runs, memory the peak of them"
echo
for dir in up down; do
  ov_ms=$(median_ms "ov-$dir")
  curl_ms=$(median_ms "curl-$dir")
  r=$(ratio "$ov_ms" "$curl_ms")
  rss=$(peak_mb "ov-$dir")
  [ "$dir" = up ] && what="upload" || what="download"
  printf '%-10s ov %6s ms %6s MB   curl %6s ms %6s MB   ratio %s (target at most 1.30): %s; memory (target under 40 MB): %s\n' \
    "$what" "$ov_ms" "$rss" "$curl_ms" "$(peak_mb "curl-$dir")" "$r" "$(verdict "$r" 1.30)" "$(verdict "$rss" 39.999)"
done
