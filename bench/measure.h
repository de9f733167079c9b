// Shared by the benchmarks that hold a routine to a goal: timing against a
// plain baseline interleaved call by call (so both see the same load), and
// instruction counts per call under callgrind (`scripts/bench --callgrind`).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#if defined(__has_include)
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QUARN_HAVE_CALLGRIND 1
#endif
#endif

namespace measure {

// A routine, its plain baseline, and the goal for their ratio (0: none) and
// for the routine's instructions per call (0: none).
struct Case {
    std::string name;
    std::function<void()> work;
    std::function<void()> baseline;
    std::string baseline_name;
    double goal_ratio = 0;
    double goal_instructions = 0;
    // Items (pixels, say) one call handles, for a rate; 0: none.
    double items = 0;
    // Calls of work, then of baseline, in one timed sample: a call of well
    // under a microsecond would otherwise count the clock's own cost, which
    // flatters the ratio. Instruction counts stay per call.
    int repeat = 1;
    // Calls before the counted ones, for a routine whose steady state
    // takes a few calls to reach.
    int warmup_calls = 1;
    // Units of work (passes, say) in one call: instructions and times are
    // given per unit.
    int units = 1;
};

inline std::vector<Case> &cases() {
    static std::vector<Case> all;
    return all;
}

inline double median(std::vector<double> &v) {
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Times work and baseline alternately; the reported time is the work's, and
// "x_<baseline>" the ratio of their medians, with the goal next to it. The
// medians leave out the calls that another process interrupted.
inline void run_interleaved(benchmark::State &state, const Case &c) {
    using clock = std::chrono::steady_clock;
    c.work();
    c.baseline();
    std::vector<double> work_ns, base_ns;
    const int n = std::max(1, c.repeat);
    for (auto _ : state) {
        const auto t0 = clock::now();
        for (int k = 0; k < n; ++k)
            c.work();
        benchmark::ClobberMemory();
        const auto t1 = clock::now();
        for (int k = 0; k < n; ++k)
            c.baseline();
        benchmark::ClobberMemory();
        const auto t2 = clock::now();
        const double w = std::chrono::duration<double, std::nano>(t1 - t0).count() / n;
        work_ns.push_back(w);
        base_ns.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count() / n);
        state.SetIterationTime(w * 1e-9);
    }
    const double work = median(work_ns), base = median(base_ns);
    if (c.units > 1)
        state.counters["ns_per_unit"] = work / c.units;
    const double ratio = base > 0 ? work / base : 0;
    state.counters["x_" + c.baseline_name] = ratio;
    if (c.goal_ratio > 0) {
        state.counters["goal"] = c.goal_ratio;
        state.SetLabel(ratio <= c.goal_ratio ? "goal met" : "goal MISSED");
    }
    if (c.items > 0)
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.items));
    state.counters["median_ns"] = work;
}

inline void register_all() {
    for (const Case &c : cases())
        benchmark::RegisterBenchmark(c.name.c_str(),
                                     [&c](benchmark::State &state) { run_interleaved(state, c); })
            ->UseManualTime()
            ->MinTime(0.1);
}

// Under callgrind: runs every case and its baseline once to warm up, then
// `calls` times between a reset and a dump of the counters named
// "role|case|units|goal ratio|goal instructions"; the script reads the
// dumps.
inline int count_instructions(int calls) {
#ifdef QUARN_HAVE_CALLGRIND
    if (!RUNNING_ON_VALGRIND) {
        std::fprintf(stderr, "--instructions only counts under callgrind\n");
        return 1;
    }
    auto count = [calls](const Case &c, const std::function<void()> &fn, const char *role) {
        // The label is made first: its formatting is not part of the count.
        char label[256];
        std::snprintf(label, sizeof label, "%s|%s|%d|%g|%.0f", role, c.name.c_str(),
                      calls * c.units, c.goal_ratio, c.goal_instructions);
        for (int i = 0; i < c.warmup_calls; ++i)
            fn();
        CALLGRIND_ZERO_STATS;
        for (int i = 0; i < calls; ++i)
            fn();
        CALLGRIND_DUMP_STATS_AT(label);
    };
    for (const Case &c : cases()) {
        count(c, c.work, "work");
        count(c, c.baseline, c.baseline_name.c_str());
    }
    return 0;
#else
    (void)calls;
    std::fprintf(stderr, "built without valgrind's headers: no instruction counts\n");
    return 1;
#endif
}

// The benchmark's main: `--instructions` counts under callgrind, anything
// else goes to Google Benchmark.
inline int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--instructions") == 0)
        return count_instructions(2);
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace measure
