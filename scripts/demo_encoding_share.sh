#!/usr/bin/env bash
# How much of the built-in demo goes on encoding its snapshots as PNG: the
# share of the demo's instructions, counted by callgrind over every thread
# (JavaScriptCore compiling on the calling thread so that runs count alike).
# The demo should spend most of its work on the app, not on compression.
#
#     scripts/demo_encoding_share.sh [build folder]   (default build/release)
#
# Fails when the demo fails or encoding takes half of its instructions or more.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
limit=50  # per cent

for tool in valgrind callgrind_annotate; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "demo encoding share: $tool is not installed (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! JSC_useConcurrentJIT=false valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    "$build/host/wayfel" --data-dir "$work/device" >"$work/out.txt" 2>"$work/valgrind.txt"; then
    echo "demo encoding share: the demo failed" >&2
    tail -n 20 "$work/valgrind.txt" >&2
    exit 1
fi
total=$(awk '/^totals:/ {print $2}' "$work/callgrind.out")
encoding=$(callgrind_annotate --inclusive=yes "$work/callgrind.out" 2>/dev/null |
    awk '!found && /ImageCodec::encodePNG/ {gsub(",", "", $1); print $1; found = 1}')
encoding=${encoding:-0}
share=$((100 * encoding / total))
echo "built-in demo: $((total / 1000000)) M instructions, ${share}% of them encoding snapshots" \
    "(less than ${limit}%)"
[ "$share" -lt "$limit" ]
