#!/usr/bin/env python3
"""Runs the benches behind the speed goals and checks each one's figure.

Every timed goal is a ratio of two benchmarks measured in the same run, so the
machine's speed cancels out. Each benchmark runs several times and the
fastest run counts: a busy machine only ever slows a run down. The memory
goals are counters the benches report (bytes the heap grows by per fix) and
so is the count of files written per alarm; there the largest of the runs
counts.

    python3 scripts/bench_goals.py [--all] [build folder]   (default build/release)

With --all, every bench program runs once first, its output shown as it
comes. Every bench runs with a temporary folder of its own (TMPDIR), which
must be as empty at the end as it was at the start: a bench leaves nothing
behind. Prints one line per goal and exits with 1 when any goal is missed.
The instruction counts (a first launch, a launch with years of use stored
next to one with an empty store, the demo's snapshot painting and encoding)
are checked by scripts/launch_instructions.sh and
scripts/demo_encoding_share.sh.
"""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
REPETITIONS = 5
# The temporary folder every bench runs with, made by main().
BENCH_TMPDIR = None


def bench_env():
    env = dict(os.environ)
    env["TMPDIR"] = BENCH_TMPDIR
    return env


def per_item(run):
    """Seconds of real time (waits included) per item, or per iteration when the bench counts no items."""
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
    real = run["real_time"] * scale
    # Google Benchmark rates items by CPU time; that gives the items of one iteration.
    items = run.get("items_per_second", 0) * run["cpu_time"] * scale
    return real / items if items > 0 else real


MEASURED = {}


def measure(build, binary, names):
    """The fastest cost per item of each named benchmark of `binary` (one run serves every goal that asks for the same)."""
    key = (binary, tuple(names))
    if key not in MEASURED:
        MEASURED[key] = run_benchmarks(build, binary, names)
    return MEASURED[key]


def run_benchmarks(build, binary, names):
    pattern = "^(" + "|".join(names) + ")$"
    output = subprocess.run([os.path.join(build, "bench", binary), "--benchmark_filter=" + pattern,
                             f"--benchmark_repetitions={REPETITIONS}", "--benchmark_enable_random_interleaving=true",
                             "--benchmark_format=json"],
                            check=True, capture_output=True, text=True, env=bench_env()).stdout
    best = {}
    for run in json.loads(output)["benchmarks"]:
        if run.get("run_type") != "iteration" or run.get("error_occurred"):
            continue
        name = run["run_name"]
        best[name] = min(best.get(name, float("inf")), per_item(run))
        for counter in COUNTERS:
            if counter in run:
                key = name + ":" + counter
                best[key] = max(best.get(key, 0.0), run[counter])
    missing = [name for name in names if name not in best]
    if missing:
        raise RuntimeError(f"{binary}: no figure for {', '.join(missing)}")
    return best


def ratio(numerator, denominator):
    return lambda costs: costs[numerator] / costs[denominator]


def counter(benchmark, name):
    return lambda costs: costs[benchmark + ":" + name]


def counter_ratio(numerator, denominator, name):
    return lambda costs: costs[numerator + ":" + name] / costs[denominator + ":" + name]


# Counters that benches report beside their times, read as figures of their own.
COUNTERS = ["bytes_per_fix", "writes_per_alarm"]

STATISTICS = ["BM_OpenRouteStatistics/1000", "BM_OpenRouteStatistics/100000"]
ADD_ALARMS = ["BM_AddAlarms/10/iterations:1", "BM_AddAlarms/20/iterations:1", "BM_AddAlarms/100/iterations:1"]
REDRAW = ["BM_RedrawRecordedTrack/1000", "BM_RedrawRecordedTrack/100000"]


# (what, binary, benchmarks, figure, limit, unit)
GOALS = [
    # The alarm test on each walk, a fix at a time and in batches of ten, next to the bare test.
    *[(f"alarm test, 100 fences, {what}, {walk}", "bench_alarm_test",
       [f"BM_AlarmTest{kind}/{walk}", f"BM_BareTest{kind}/{walk}"],
       ratio(f"BM_AlarmTest{kind}/{walk}", f"BM_BareTest{kind}/{walk}"), 3.0,
       "x the bare containment test and dwell")
      for kind, what in (("PerFix", "1 fix"), ("PerBatch", "10-fix batch"))
      for walk in ("outside", "through", "inside")],
    ("1 MB directions reply, navigation to the routes held", "bench_directions_reply",
     ["BM_DirectionsReplyToRoutes", "BM_BareJSONParseOfTheSameRoutes"],
     ratio("BM_DirectionsReplyToRoutes", "BM_BareJSONParseOfTheSameRoutes"), 1.2, "x a bare JSON parse"),
    ("search reply per place, 1,000 places", "bench_search_reply",
     ["BM_SearchReplyToMapAndList/100", "BM_SearchReplyToMapAndList/1000"],
     ratio("BM_SearchReplyToMapAndList/1000", "BM_SearchReplyToMapAndList/100"), 1.5, "x 100 places"),
    ("cancelTarget among 100k pending items", "bench_run_loop",
     ["BM_CancelTargetAmongPending/1000", "BM_CancelTargetAmongPending/100000"],
     ratio("BM_CancelTargetAmongPending/100000", "BM_CancelTargetAmongPending/1000"), 1.5,
     "x among 1k"),
    ("GPX playback per fix, 100k-point track", "bench_gpxplayback",
     ["BM_GPXPlaybackPerFix/1000", "BM_GPXPlaybackPerFix/100000"],
     ratio("BM_GPXPlaybackPerFix/100000", "BM_GPXPlaybackPerFix/1000"), 1.5, "x a 1k-point track"),
    ("memory per recorded fix", "bench_recorded_fix_memory",
     ["BM_MemoryPerRecordedFix/iterations:1"],
     counter("BM_MemoryPerRecordedFix/iterations:1", "bytes_per_fix"), 300, "bytes"),
    ("a 10-fix batch through the recorder, route of 1k fixes", "bench_recorder",
     ["BM_RecordBatch/1000/iterations:1000", "BM_RawSQLiteBatch/1000/iterations:1000"],
     ratio("BM_RecordBatch/1000/iterations:1000", "BM_RawSQLiteBatch/1000/iterations:1000"), 2.0,
     "x raw SQLite inserting the same rows in one transaction"),
    ("a 10-fix batch through the recorder, route of 100k fixes", "bench_recorder",
     ["BM_RecordBatch/100000/iterations:1000", "BM_RawSQLiteBatch/100000/iterations:1000"],
     ratio("BM_RecordBatch/100000/iterations:1000", "BM_RawSQLiteBatch/100000/iterations:1000"), 2.0,
     "x raw SQLite inserting the same rows in one transaction"),
    ("place details of 500 reviews and 200 photos, per review or photo", "bench_place_details",
     ["BM_PlaceDetailsLayout/50", "BM_PlaceDetailsLayout/500"],
     ratio("BM_PlaceDetailsLayout/500", "BM_PlaceDetailsLayout/50"), 1.5, "x 50 reviews and 20 photos"),
    ("recording, the app's whole path per fix, route of 100k fixes", "bench_recording_path",
     ["BM_RecordingPathPerFix/1000/iterations:1000", "BM_RecordingPathPerFix/100000/iterations:1000"],
     ratio("BM_RecordingPathPerFix/100000/iterations:1000", "BM_RecordingPathPerFix/1000/iterations:1000"), 1.5,
     "x a route of 1k fixes"),
    ("files written per alarm added, 20 alarms one at a time, every one armed", "bench_add_alarms", ADD_ALARMS,
     counter_ratio("BM_AddAlarms/20/iterations:1", "BM_AddAlarms/10/iterations:1", "writes_per_alarm"), 1.5,
     "x per alarm for 10 alarms"),
    ("files written per alarm added, 100 alarms one at a time, past the platform's 20 regions", "bench_add_alarms",
     ADD_ALARMS,
     counter_ratio("BM_AddAlarms/100/iterations:1", "BM_AddAlarms/10/iterations:1", "writes_per_alarm"), 1.5,
     "x per alarm for 10 alarms"),
    ("heap while opening the statistics of a 100k-fix route", "bench_route_reading", STATISTICS,
     counter("BM_OpenRouteStatistics/100000", "bytes_per_fix"), 100, "bytes per fix"),
    ("opening route statistics per fix, 100k-fix route", "bench_route_reading", STATISTICS,
     ratio("BM_OpenRouteStatistics/100000", "BM_OpenRouteStatistics/1000"), 1.5, "x a 1k-fix route"),
    ("heap while redrawing a 100k-fix recorded track", "bench_route_reading", REDRAW,
     counter("BM_RedrawRecordedTrack/100000", "bytes_per_fix"), 100, "bytes per fix"),
    ("redrawing a recorded track per fix, 100k-fix route", "bench_route_reading", REDRAW,
     ratio("BM_RedrawRecordedTrack/100000", "BM_RedrawRecordedTrack/1000"), 1.5, "x a 1k-fix route"),
]


def run_every_bench(build):
    """Runs every bench program once, as it is, its output shown; false when one fails."""
    ok = True
    for binary in sorted(glob.glob(os.path.join(build, "bench", "bench_*"))):
        print(f"== {binary}", flush=True)
        if subprocess.run([binary], env=bench_env()).returncode != 0:
            print(f"MISSED  {os.path.basename(binary)} failed")
            ok = False
    return ok


def main():
    global BENCH_TMPDIR
    args = sys.argv[1:]
    every = "--all" in args
    args = [a for a in args if a != "--all"]
    build = args[0] if args else os.path.join(ROOT, "build", "release")
    BENCH_TMPDIR = tempfile.mkdtemp(prefix="wayfel-bench-goals-")
    missed = 0
    try:
        if every:
            missed += 0 if run_every_bench(build) else 1
            print("== speed goals", flush=True)
        for what, binary, names, figure, limit, unit in GOALS:
            try:
                value = figure(measure(build, binary, names))
            except (subprocess.CalledProcessError, RuntimeError, ValueError) as error:
                print(f"MISSED  {what}: {error}")
                missed += 1
                continue
            met = value <= limit
            missed += 0 if met else 1
            print(f"{'met   ' if met else 'MISSED'}  {what}: {value:.2f} {unit} (at most {limit:g})")
        left = sorted(os.listdir(BENCH_TMPDIR))
        missed += 0 if not left else 1
        print(f"{'met   ' if not left else 'MISSED'}  the temporary folder as the benches found it: "
              f"{len(left)} entries left (at most 0){': ' + ', '.join(left) if left else ''}")
    finally:
        shutil.rmtree(BENCH_TMPDIR, ignore_errors=True)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
