#!/usr/bin/env bash
# Runs the host's built-in demo twice and checks that both runs print the
# same, apart from what is new on every run: the data folder and the port the
# stand-ins listen on.
#
# The two runs see wall clocks years, months and hours apart (faketime moves
# the machine's clock for the process and everything in it: the app, its
# libraries, the hosted page's JavaScript), so anything the demo prints that
# follows the machine's clock instead of the app's virtual one shows as a
# difference. Work on real threads (the network, the queues) must reach the
# run loop in an order that never shows in the output either.
#
#     scripts/demo_runs_alike.sh path/to/wayfel
set -euo pipefail

wayfel=$1
if ! command -v faketime >/dev/null 2>&1; then
    echo "demo runs alike: faketime is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wall clocks for the two runs: another year, season, weekday and time of day.
clocks=("2019-01-14 03:17:09" "2027-07-29 21:43:51")

# The run's output with its data folder and stand-ins' port put as DATA and PORT.
normalised() {
    local out=$1 data=$2
    local port
    port=$(sed -nE 's#^stand-ins: http://[^:]+:([0-9]+).*#\1#p' "$out" | head -n 1)
    if [ -z "$port" ]; then
        echo "no stand-ins line in $out" >&2
        return 1
    fi
    sed -e "s#$data#DATA#g" -e "s#:$port\\b#:PORT#g" "$out"
}

# Only the wall clock is moved: time measured between two moments (timeouts,
# the monotonic clock) runs as it does. A sanitizer build lets faketime's
# library load ahead of its runtime.
export FAKETIME_DONT_FAKE_MONOTONIC=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

for run in 1 2; do
    mkdir "$work/data$run"
    clock=${clocks[$((run - 1))]}
    if ! faketime "$clock" "$wayfel" --data-dir "$work/data$run" >"$work/out$run" 2>"$work/err$run"; then
        echo "demo run $run (wall clock $clock) failed:" >&2
        cat "$work/err$run" >&2
        exit 1
    fi
    normalised "$work/out$run" "$work/data$run" >"$work/norm$run"
    cat "$work/err$run" >>"$work/norm$run"
done
if ! diff -u "$work/norm1" "$work/norm2"; then
    echo "the demo printed differently under wall clocks ${clocks[0]} and ${clocks[1]} (lines above)" >&2
    exit 1
fi
echo "the demo printed the same twice, under wall clocks ${clocks[0]} and ${clocks[1]} ($(wc -l <"$work/norm1") lines)"
