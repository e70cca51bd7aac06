#!/usr/bin/env bash
# Times rsvg-convert on each SVG (median of N runs, at the file's own size)
# and prints the slowest first. Usage: tools/svg_timing.sh [-n runs] [-t top] [paths...]
set -euo pipefail
runs=3
top=20
while getopts "n:t:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    t) top=$OPTARG ;;
    *) echo "usage: $0 [-n runs] [-t top] [files or dirs...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 0 ] && set -- "$(dirname "$0")/../assets/art"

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
for f in "${files[@]}"; do
  times=()
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N)
    rsvg-convert "$f" -o "$out/x.png"
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000000)))
  done
  med=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  echo "$med $f"
done | sort -rn > "$out/all"

echo "slowest (ms, median of $runs):"
head -n "$top" "$out/all"
sort -n "$out/all" | awk '{a[NR] = $1; s += $1} END {
  printf "files: %d  median: %d ms  worst: %d ms  total: %d ms\n", NR, a[int((NR + 1) / 2)], a[NR], s }'
