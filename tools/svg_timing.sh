#!/usr/bin/env bash
# Times rsvg-convert on each SVG (median of N runs, at the file's own size) with its peak
# memory, and prints the slowest first. The library's own budget for art is checked by
# art_budget_test; this is for finding what to make cheaper.
# Usage: tools/svg_timing.sh [-n runs] [-t top] [-j jobs] [paths...]
set -euo pipefail
runs=3
top=20
jobs=1
while getopts "n:t:j:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    t) top=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) echo "usage: $0 [-n runs] [-t top] [-j jobs] [files or dirs...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 0 ] && set -- "$(dirname "$0")/../assets/art"

for tool in rsvg-convert /usr/bin/time; do
  if ! command -v "$tool" > /dev/null; then
    echo "$0: needs $tool (Debian: librsvg2-bin and time)" >&2
    exit 1
  fi
done

files=()
for p in "$@"; do
  if [ -d "$p" ]; then
    while IFS= read -r f; do files+=("$f"); done < <(find "$p" -name '*.svg' | sort)
  else
    files+=("$p")
  fi
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One file: "median-ms peak-MB path". Several jobs at once skew the times a little; use
# -j 1 for figures to compare.
measure() {
  local f=$1 runs=$2 png
  png=$(mktemp --suffix=.png)
  local times=() peak=0
  for ((i = 0; i < runs; i++)); do
    local t0 t1 kb
    t0=$(date +%s%N)
    kb=$(/usr/bin/time -f %M rsvg-convert "$f" -o "$png" 2>&1 >/dev/null | tail -n 1)
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000000)))
    ((kb > peak)) && peak=$kb
  done
  rm -f "$png"
  local med
  med=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  echo "$med $((peak / 1024)) $f"
}
export -f measure

printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -I{} bash -c 'measure "$1" "$2"' _ {} "$runs" |
  sort -rn > "$out/all"

echo "slowest (ms, median of $runs; peak MB):"
head -n "$top" "$out/all"
sort -n "$out/all" | awk '{a[NR] = $1; s += $1; if ($2 > m) m = $2} END {
  printf "files: %d  median: %d ms  worst: %d ms  total: %d ms  most memory: %d MB\n", NR, a[int((NR + 1) / 2)], a[NR], s, m }'
