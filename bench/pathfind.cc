// Path searches on a walled grid: a straight 40-tile walk, a detour round a
// 60-tile wall, and a goal walled in (the search fails at its cost limit).
// Reports searches and nodes expanded per second, beside a plain
// breadth-first search over the same grid as the baseline.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "pathfinder/astar.h"

namespace {

const int side = 256; // the grid; everything outside it is wall

class Grid {
public:
    Grid() : walls(side * side, 0) {}
    bool wall(int x, int y) const {
        return x < 0 || y < 0 || x >= side || y >= side || walls[y * side + x];
    }
    void set(int x, int y) { walls[y * side + x] = 1; }

private:
    std::vector<uint8_t> walls;
};

// Unit steps like the reach test, with the actor client's default limit.
class Grid_client : public Pathfinder_client {
public:
    explicit Grid_client(const Grid &g) : grid(g) {}
    int64_t steps = 0;
    int max_total_cost(int e) override { return e * 3 < 240 ? 240 : e * 3; }
    int step_cost(const Tile_position &, Tile_position &to) override {
        steps++;
        return grid.wall(to.tx, to.ty) ? -1 : 3;
    }
    int estimated_cost(const Tile_position &from, const Tile_position &to) override {
        int dx = wrapped_tile_delta(from.tx, to.tx), dy = wrapped_tile_delta(from.ty, to.ty);
        return dx > dy ? 2 * dx + dy : 2 * dy + dx;
    }

private:
    const Grid &grid;
};

struct Scene {
    Grid grid;
    Tile_position from, to;
};

Scene make_scene(int kind) {
    Scene s;
    s.from = Tile_position(100, 100, 0);
    s.to = Tile_position(140, 100, 0);
    if (kind == 1)
        for (int y = 70; y < 130; y++)
            s.grid.set(120, y);
    if (kind == 2)
        for (int d = -1; d <= 1; d++)
            for (int e = -1; e <= 1; e++)
                if (d || e)
                    s.grid.set(140 + d, 100 + e);
    return s;
}

void BM_astar(benchmark::State &state) {
    Scene s = make_scene(static_cast<int>(state.range(0)));
    Grid_client client(s.grid);
    for (auto _ : state) {
        Astar path;
        benchmark::DoNotOptimize(path.start_path(s.from, s.to, &client));
    }
    state.counters["searches/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(client.steps) / 8, benchmark::Counter::kIsRate);
}

// Breadth-first over the same grid, bounded like the search by a distance
// that matches the cost limit.
void BM_plain_bfs(benchmark::State &state) {
    Scene s = make_scene(static_cast<int>(state.range(0)));
    std::vector<int> dist(side * side);
    std::deque<int> queue;
    int64_t expanded = 0;
    const int bound = 80;
    for (auto _ : state) {
        std::fill(dist.begin(), dist.end(), -1);
        queue.clear();
        int start = s.from.ty * side + s.from.tx, goal = s.to.ty * side + s.to.tx;
        dist[start] = 0;
        queue.push_back(start);
        bool found = false;
        while (!queue.empty() && !found) {
            int at = queue.front();
            queue.pop_front();
            expanded++;
            int x = at % side, y = at / side;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    int nx = x + dx, ny = y + dy;
                    if ((!dx && !dy) || s.grid.wall(nx, ny))
                        continue;
                    int n = ny * side + nx;
                    if (dist[n] >= 0 || dist[at] >= bound)
                        continue;
                    dist[n] = dist[at] + 1;
                    found |= n == goal;
                    queue.push_back(n);
                }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["searches/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
}

} // namespace

// 0 straight, 1 round a wall, 2 walled-in goal.
BENCHMARK(BM_plain_bfs)->DenseRange(0, 2);
BENCHMARK(BM_astar)->DenseRange(0, 2);

BENCHMARK_MAIN();
