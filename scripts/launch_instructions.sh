#!/usr/bin/env bash
# Counts the instructions the wayfel host spends on a first launch: from the
# process's start, through the map screen's first appearance, to the hosted
# page's handshake (stand-ins on loopback, a fresh data folder), and on to the
# process's end. callgrind counts every thread's instructions the same way on
# every run; JavaScriptCore compiles on the calling thread so that its work is
# counted alike too.
#
#     scripts/launch_instructions.sh [build folder]   (default build/release)
#
# Fails when the page did not shake hands or the count is over the budget.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
budget=100000000

if ! command -v valgrind >/dev/null 2>&1; then
    echo "launch instructions: valgrind is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'launch\ndump bridge\n' >"$work/launch.scenario"

JSC_useConcurrentJIT=false valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    "$build/host/wayfel" --data-dir "$work/device" "$work/launch.scenario" >"$work/out.txt" 2>"$work/valgrind.txt"

if ! grep -q '"loaded":true' "$work/out.txt" || ! grep -q '"region":"' "$work/out.txt"; then
    echo "launch instructions: the hosted page did not load and shake hands" >&2
    cat "$work/out.txt" >&2
    exit 1
fi
total=$(awk '/^totals:/ {print $2}' "$work/callgrind.out")
echo "launch to the map screen, page handshake included: $((total / 1000000)) M instructions" \
    "(budget $((budget / 1000000)) M)"
[ "$total" -le "$budget" ]
