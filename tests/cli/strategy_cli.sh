#!/usr/bin/env bash
# Runs the installed form of tabrovo-strategy as a user would: answers on stdout, reasons
# on stderr, exit code 2 on bad input.
set -uo pipefail
tool=$1
failures=0

expect() { # expect NAME EXPECTED_CODE EXPECTED_STDOUT -- ARGS...
    local name=$1 code=$2 output=$3
    shift 4
    local got got_code
    got=$("$tool" "$@" 2>/tmp/strategy_cli_err.$$)
    got_code=$?
    if [ "$got_code" != "$code" ] || [ "$got" != "$output" ]; then
        echo "FAIL $name: exit $got_code, stdout '$got', stderr '$(cat /tmp/strategy_cli_err.$$)'"
        failures=$((failures + 1))
    fi
    if [ "$code" != 0 ] && [ ! -s /tmp/strategy_cli_err.$$ ]; then
        echo "FAIL $name: no reason on stderr"
        failures=$((failures + 1))
    fi
    rm -f /tmp/strategy_cli_err.$$
}

expect "decide" 0 "P 0 0" -- decide --player 8,8 --dealer 10
expect "decide with count" 0 "H 1 0" -- decide --player 10,6 --dealer 10 --count=-1 --card-count --buy-insurance
expect "unknown rank" 2 "" -- decide --player 8,Z --dealer 10
expect "missing value" 2 "" -- decide --player 8,8 --dealer 10 --count
expect "long hand" 2 "" -- decide --player 2,2,2,2,2,2,2,2,2,2,2,2 --dealer 10
expect "no command" 2 "" --

got=$(printf 'A,7|4|0|-\n8,8||3|ca\nbad\n9,7|K|6|c\n' | "$tool" batch)
want=$'D 0 0\nS 1 1\nerror: expected 4 fields PLAYER|DEALER|COUNT|FLAGS\nS 1 2'
if [ "$got" != "$want" ]; then
    echo "FAIL batch: got '$got'"
    failures=$((failures + 1))
fi

chart=$("$tool" chart --card-count --count 3)
if ! grep -q '^Hard totals' <<<"$chart" || ! grep -q '^A,A ' <<<"$chart"; then
    echo "FAIL chart: $chart"
    failures=$((failures + 1))
fi

[ $failures -eq 0 ] && echo "strategy cli: all checks passed"
exit $((failures > 0))
