#!/usr/bin/env bash
# Times `tabrovo-strategy batch` on 200,000 generated lines (two to six player cards, one
# dealer card, counts from -25 to 25, every flag combination) and prints lines per second.
# usage: bench/strategy-batch.sh [path/to/tabrovo-strategy] [lines]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tool=${1:-$root/build/release/tools/strategy/tabrovo-strategy}
lines=${2:-200000}
input=$(mktemp)
output=$(mktemp)
trap 'rm -f "$input" "$output"' EXIT

awk -v n="$lines" 'BEGIN {
    srand(42)
    split("2 3 4 5 6 7 8 9 10 J Q K A", rank, " ")
    split("- c a i ca ci ai cai", flags, " ")
    for (i = 0; i < n; i++) {
        cards = 2 + int(rand() * 5)
        hand = rank[1 + int(rand() * 13)]
        for (c = 1; c < cards; c++) hand = hand "," rank[1 + int(rand() * 13)]
        printf "%s|%s|%d|%s\n", hand, rank[1 + int(rand() * 13)], int(rand() * 51) - 25,
               flags[1 + int(rand() * 8)]
    }
}' >"$input"

start=$(date +%s.%N)
"$tool" batch <"$input" >"$output"
end=$(date +%s.%N)

answered=$(grep -c -E '^[HSDP] [01] [012]$' "$output" || true)
seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
echo "batch: $answered of $lines lines answered in $seconds s" \
     "($(awk -v n="$lines" -v s="$seconds" 'BEGIN { printf "%.0f", n / s }') lines/s)"
[ "$answered" -eq "$lines" ]
