#!/usr/bin/env bash
# Runs the host's built-in demo twice and checks that both runs print the
# same, apart from what is new on every run: the data folder and the port the
# stand-ins listen on. Work on real threads (the network, the queues) must
# reach the run loop in an order that never shows in the output.
#
#     scripts/demo_runs_alike.sh path/to/wayfel
set -euo pipefail

wayfel=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

for run in 1 2; do
    mkdir "$work/data$run"
    if ! "$wayfel" --data-dir "$work/data$run" >"$work/out$run" 2>"$work/err$run"; then
        echo "demo run $run failed:" >&2
        cat "$work/err$run" >&2
        exit 1
    fi
    normalised "$work/out$run" "$work/data$run" >"$work/norm$run"
    cat "$work/err$run" >>"$work/norm$run"
done
if ! diff -u "$work/norm1" "$work/norm2"; then
    echo "the demo printed differently on its second run (lines above)" >&2
    exit 1
fi
echo "the demo printed the same twice ($(wc -l <"$work/norm1") lines)"
