// Cost of posting and running main-queue work, with many timers already
// pending: a turn must not slow down as the queue's history grows. Nor may
// cancelling a target's work (a debounce per fix, a replaced GPX track).

#include <benchmark/benchmark.h>

#include "platform/dispatch/RunLoop.h"

namespace {

void BM_PostAndRun(benchmark::State& state) {
    RunLoop::resetMain(RunLoop::ClockMode::Virtual);
    RunLoop& loop = RunLoop::main();
    for (int64_t i = 0; i < state.range(0); ++i) {
        loop.postAfter(1e6 + static_cast<double>(i), [] {});  // far-future work stays queued
    }
    int ran = 0;
    for (auto _ : state) {
        loop.post([&] { ++ran; });
        loop.runUntilIdle();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostAndRun)->Arg(0)->Arg(1000)->Arg(100000);

// Far-future work for a thousand other targets stays queued; each turn posts
// one item for a target of its own and cancels it by target, as a debounce does.
void BM_CancelTargetAmongPending(benchmark::State& state) {
    RunLoop::resetMain(RunLoop::ClockMode::Virtual);
    RunLoop& loop = RunLoop::main();
    static int others[1000];
    for (int64_t i = 0; i < state.range(0); ++i) {
        loop.postAfter(1e6 + static_cast<double>(i), [] {}, &others[i % 1000], "later");
    }
    int target = 0;
    size_t cancelled = 0;
    for (auto _ : state) {
        loop.postAfter(1, [] {}, &target, "debounce");
        cancelled += loop.cancelTarget(&target, "debounce");
    }
    if (cancelled != static_cast<size_t>(state.iterations())) {
        state.SkipWithError("work was not cancelled");
    }
    state.SetItemsProcessed(state.iterations());
    RunLoop::resetMain(RunLoop::ClockMode::Virtual);
}
BENCHMARK(BM_CancelTargetAmongPending)->Arg(1000)->Arg(100000);

void BM_RepeatingTimerTicks(benchmark::State& state) {
    RunLoop::resetMain(RunLoop::ClockMode::Virtual);
    RunLoop& loop = RunLoop::main();
    int ticks = 0;
    loop.scheduleTimer(1, true, [&] { ++ticks; });
    for (auto _ : state) {
        loop.advance(1);
    }
    benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_RepeatingTimerTicks);

}  // namespace
