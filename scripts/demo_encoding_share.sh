#!/usr/bin/env bash
# Where the built-in demo's instructions go on its snapshots, counted by
# callgrind over every thread (JavaScriptCore compiling on the calling thread
# so that runs count alike): the share spent painting the screens into
# bitmaps and the share spent encoding them as PNG. The demo should spend
# most of its work on the app, not on drawing pictures of it.
#
#     scripts/demo_encoding_share.sh [build folder]   (default build/release)
#
# Fails when the demo fails, painting takes more than 35% of the demo's
# instructions, or encoding half of them or more.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
limit=50          # per cent, encoding
painting_limit=35  # per cent

for tool in valgrind callgrind_annotate; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "demo encoding share: $tool is not installed (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The page's watchdog stops JavaScriptCore's code by polling rather than by
# patching a trap instruction into it: valgrind can't run that instruction
# (hlt) and the demo would die of it. Under callgrind scripts run tens of
# times slower: the page's CPU allowance is raised to match.
if ! JSC_useConcurrentJIT=false JSC_usePollingTraps=true \
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    "$build/host/wayfel" --script-seconds 600 --data-dir "$work/device" >"$work/out.txt" 2>"$work/valgrind.txt"; then
    echo "demo encoding share: the demo failed" >&2
    tail -n 20 "$work/valgrind.txt" >&2
    exit 1
fi
total=$(awk '/^totals:/ {print $2}' "$work/callgrind.out")
# The first line naming the function in the inclusive listing is its own total.
inclusive() {
    local found
    found=$(callgrind_annotate --inclusive=yes "$work/callgrind.out" 2>/dev/null |
        awk -v name="$1" '!found && index($0, name) {gsub(",", "", $1); print $1; found = 1}')
    echo "${found:-0}"
}
snapshots=$(inclusive "AppDriver::snapshot(")
painting=$(inclusive "paintView(")
encoding=$(inclusive "ImageCodec::encodePNG(")
share=$((100 * encoding / total))
echo "built-in demo: $((total / 1000000)) M instructions, $((100 * snapshots / total))% of them on snapshots:" \
    "$((100 * painting / total))% painting (at most ${painting_limit}%), ${share}% encoding (less than ${limit}%)"
[ "$share" -lt "$limit" ] && [ $((100 * painting)) -le $((painting_limit * total)) ]
