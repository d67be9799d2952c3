#!/usr/bin/env bash
# Counts the instructions the wayfel host spends on a launch: from the
# process's start, through the map screen's first appearance, to the hosted
# page's handshake (stand-ins on loopback), and on to the process's end.
# callgrind counts every thread's instructions the same way on every run;
# JavaScriptCore compiles on the calling thread so that its work is counted
# alike too. Three launches are counted:
#
#   - a first launch, on a fresh data folder;
#   - that device launched again, its store empty, and launched again with
#     years of use in it (scripts/fill_device.py: 100 routes of 10,000 fixes,
#     500 bookmarks, 100 alarms): a launch must not grow with what is stored.
#
#     scripts/launch_instructions.sh [build folder]   (default build/release)
#
# Fails when the page did not shake hands, the first launch is over its
# budget, or the launch with the full store costs more than 1.3 times the
# one with the empty store.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
budget=100000000
full_limit=1.3  # times the launch with an empty store

if ! command -v valgrind >/dev/null 2>&1; then
    echo "launch instructions: valgrind is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'launch\ndump bridge\n' >"$work/launch.scenario"

# Counts one launch on the data folder $1; prints its instructions. Under
# callgrind scripts run tens of times slower: the page's CPU allowance is
# raised to match.
count() {
    local name
    name=$(basename "$1")
    JSC_useConcurrentJIT=false valgrind --tool=callgrind --callgrind-out-file="$work/$name.callgrind" \
        "$build/host/wayfel" --script-seconds 600 --data-dir "$1" "$work/launch.scenario" >"$work/$name.out" 2>"$work/$name.valgrind"
    if ! grep -q '"loaded":true' "$work/$name.out" || ! grep -q '"region":"' "$work/$name.out"; then
        echo "launch instructions: the hosted page did not load and shake hands ($name)" >&2
        cat "$work/$name.out" >&2
        exit 1
    fi
    awk '/^totals:/ {print $2}' "$work/$name.callgrind"
}

first=$(count "$work/device")
met=1
[ "$first" -le "$budget" ] || met=0
echo "$([ "$met" = 1 ] && echo 'met   ' || echo 'MISSED')  launch to the map screen, page handshake included:" \
    "$(awk -v n="$first" 'BEGIN {printf "%.1f", n / 1000000}') M instructions (budget $((budget / 1000000)) M)"

# The device as the first launch left it, launched again: once as it is, once full.
cp -a "$work/device" "$work/empty"
cp -a "$work/device" "$work/full"
python3 "$root/scripts/fill_device.py" "$work/full"
store_mb=$(($(find "$work/full" -name 'dataStore.sqlite*' -printf '%s\n' | awk '{s += $1} END {print s}') / 1000000))
empty=$(count "$work/empty")
full=$(count "$work/full")
ratio=$(awk -v a="$full" -v b="$empty" 'BEGIN {printf "%.2f", a / b}')
within=$(awk -v r="$ratio" -v l="$full_limit" 'BEGIN {print (r <= l) ? 1 : 0}')
[ "$within" = 1 ] || met=0
echo "$([ "$within" = 1 ] && echo 'met   ' || echo 'MISSED')  launch with 100 routes of 10,000 fixes" \
    "(a ${store_mb} MB store), 500 bookmarks and 100 alarms: $((full / 1000000)) M instructions," \
    "${ratio} x the same launch with an empty store ($((empty / 1000000)) M) (at most ${full_limit})"
[ "$met" = 1 ]
