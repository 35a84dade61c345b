#!/usr/bin/env bash
# Runs the matching benchmarks once and prints the ratios the project holds itself to:
#   FindTemplate/quarter at least 30 times faster than OpenCV's matchTemplate on the same data;
#   FindTemplate/flat no more than 10 times slower than FindTemplate/quarter;
#   Capture/window (MIT-SHM, on a private 1920 x 1080 x 24 Xvfb) within 2 x Memcpy/window;
#   Locate under 1 ms while tracking and under 5 ms in rotation (medians);
#   Recognise (one playing-table reading, capture excluded) under 0.2 ms.
# Exits non-zero when a goal is missed.
# usage: bench/ratios.sh [path/to/tabrovo-bench]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=${1:-$root/build/release/bench/tabrovo-bench}

csv=$("$bench" --benchmark_filter='FindTemplate|OpenCv|ReadText|Locate|Recognise' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
csv+=$'\n'$(xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$bench" \
    --benchmark_filter='Capture|Memcpy' --benchmark_repetitions=5 \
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
recognise=$(median 'BM_Recognise')
tracking=$(median 'BM_Locate/tracking')
rotation=$(median 'BM_Locate/rotation')
capture_area=$(median 'BM_Capture/area')
capture_window=$(median 'BM_Capture/window')
get_image=$(median 'BM_CaptureGetImage/window')
memcpy_area=$(median 'BM_Memcpy/area')
memcpy_window=$(median 'BM_Memcpy/window')

awk -v q="$quarter" -v f="$flat" -v p="$peer" -v r="$read_text" -v lt="$tracking" \
    -v lr="$rotation" -v ca="$capture_area" -v cw="$capture_window" -v gi="$get_image" \
    -v ma="$memcpy_area" -v mw="$memcpy_window" -v rc="$recognise" 'BEGIN {
    printf "FindTemplate/quarter           %10.1f us\n", q / 1e3
    printf "FindTemplate/flat              %10.1f us\n", f / 1e3
    printf "OpenCvMatchTemplate/quarter    %10.1f us\n", p / 1e3
    printf "ReadText (70 x 21, 4 digits)   %10.1f us\n", r / 1e3
    speedup = p / q; slowdown = f / q
    printf "OpenCV / FindTemplate quarter: %.1fx (goal: at least 30x)\n", speedup
    printf "flat / quarter:                %.2fx (goal: at most 10x)\n", slowdown
    printf "Recognise (one table reading)  %10.1f us (goal: under 200 us)\n", rc / 1e3
    printf "Locate/tracking                %10.1f us (goal: under 1000 us)\n", lt / 1e3
    printf "Locate/rotation                %10.1f us (goal: under 5000 us)\n", lr / 1e3
    printf "Capture/area (510 x 380)       %10.1f us, Memcpy/area %.1f us\n", ca / 1e3, ma / 1e3
    printf "Capture/window (1280 x 960)    %10.1f us, Memcpy/window %.1f us\n", cw / 1e3, mw / 1e3
    printf "CaptureGetImage/window         %10.1f us\n", gi / 1e3
    capture = cw / mw
    printf "Capture/window / Memcpy/window: %.2fx (goal: at most 2x)\n", capture
    exit (speedup >= 30 && slowdown <= 10 && lt < 1e6 && lr < 5e6 && capture <= 2 && rc < 2e5) ? 0 : 1
}'
