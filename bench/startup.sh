#!/usr/bin/env bash
# Start-up of the game's window on the demo stage against a bare Qt window, under Xvfb: the time
# from process start to the first paint, and the peak memory, over repeated runs.
# Usage: bench/startup.sh [RUNS]   (needs build/quenwick and build/bare_window)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-20}"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
export DISPLAY="$display"

measure() {  # name, command...: prints the median wall time (ms) and the median peak RSS (KiB)
  local name=$1; shift
  local times=() mems=()
  for _ in $(seq "$runs"); do
    local out tmp
    tmp=$(mktemp)
    /usr/bin/time -o "$tmp" -f "%e %M" "$@" >/dev/null 2>&1 || true
    out=$(tail -1 "$tmp")
    rm -f "$tmp"
    times+=("$(awk '{printf "%d", $1 * 1000}' <<<"$out")")
    mems+=("$(awk '{print $2}' <<<"$out")")
  done
  local t m
  t=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  m=$(printf '%s\n' "${mems[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$name: median ${t} ms to the first paint, median peak RSS ${m} KiB ($runs runs)"
}

measure "bare Qt window" build/bare_window
QUENWICK_QUIT_AFTER_FIRST_FRAME=paint measure "quenwick, demo stage, first paint" build/quenwick examples/stage4
QUENWICK_QUIT_AFTER_FIRST_FRAME=frame measure "quenwick, demo stage, first composed frame" build/quenwick examples/stage4
