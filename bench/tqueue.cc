// Time queue throughput: filling the queue with N clients at scattered due
// times, then running them all.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/tqueue.h"

namespace {

struct Client : Time_sensitive {
    long calls = 0;
    void handle_event(uint32_t, intptr_t) override { calls++; }
};

void BM_fill_and_activate(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Client> clients(n);
    std::vector<uint32_t> due(n);
    std::srand(7);
    for (int i = 0; i < n; i++)
        due[i] = static_cast<uint32_t>(std::rand() % 60000);
    Time_sensitive_queue q;
    for (auto _ : state) {
        for (int i = 0; i < n; i++)
            q.add(due[i], &clients[i], i);
        q.activate(60000);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Steady state: each client re-queues itself after a short delay while the
// queue holds N entries; one activation step runs the due front entries.
void BM_requeue(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    struct Looper : Time_sensitive {
        Time_sensitive_queue *q = nullptr;
        uint32_t delay = 0;
        long calls = 0;
        void handle_event(uint32_t t, intptr_t d) override {
            calls++;
            q->add(t + delay, this, d);
        }
    };
    Time_sensitive_queue q;
    std::vector<Looper> loopers(n);
    std::srand(11);
    for (int i = 0; i < n; i++) {
        loopers[i].q = &q;
        loopers[i].delay = 100 + static_cast<uint32_t>(std::rand() % 1000);
        q.add(static_cast<uint32_t>(std::rand() % 1000), &loopers[i], i);
    }
    uint32_t now = 0;
    for (auto _ : state) {
        now += 10;
        q.activate(now);
    }
    long runs = 0;
    for (auto &l : loopers)
        runs += l.calls;
    state.SetItemsProcessed(runs);
    q.clear();
}

BENCHMARK(BM_fill_and_activate)->Arg(500)->Arg(2000)->Arg(10000);
BENCHMARK(BM_requeue)->Arg(500)->Arg(2000)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
