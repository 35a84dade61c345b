#!/usr/bin/env bash
# Runs the matching benchmarks once and prints the ratios the project holds itself to:
#   FindTemplate/quarter at least 30 times faster than OpenCV's matchTemplate on the same data;
#   FindTemplate/flat no more than 10 times slower than FindTemplate/quarter.
# Exits non-zero when a goal is missed.
# usage: bench/ratios.sh [path/to/tabrovo-bench]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=${1:-$root/build/release/bench/tabrovo-bench}

csv=$("$bench" --benchmark_filter='FindTemplate|OpenCv|ReadText' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
# Median real time in nanoseconds of one benchmark.
median() {
    awk -F, -v name="\"$1_median\"" '$1 == name {
        t = $3; u = $5; gsub(/"/, "", u)
        if (u == "us") t *= 1e3; else if (u == "ms") t *= 1e6; else if (u == "s") t *= 1e9
        print t }' <<<"$csv"
}
quarter=$(median 'BM_FindTemplate/quarter')
flat=$(median 'BM_FindTemplate/flat')
peer=$(median 'BM_OpenCvMatchTemplate/quarter')
read_text=$(median 'BM_ReadText')

awk -v q="$quarter" -v f="$flat" -v p="$peer" -v r="$read_text" 'BEGIN {
    printf "FindTemplate/quarter           %10.1f us\n", q / 1e3
    printf "FindTemplate/flat              %10.1f us\n", f / 1e3
    printf "OpenCvMatchTemplate/quarter    %10.1f us\n", p / 1e3
    printf "ReadText (70 x 21, 4 digits)   %10.1f us\n", r / 1e3
    speedup = p / q; slowdown = f / q
    printf "OpenCV / FindTemplate quarter: %.1fx (goal: at least 30x)\n", speedup
    printf "flat / quarter:                %.2fx (goal: at most 10x)\n", slowdown
    exit (speedup >= 30 && slowdown <= 10) ? 0 : 1
}'
