// The step-cost policies of the path searches: one per kind of walker.
#pragma once

#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "pathfinder/pathfinder.h"
#include "pathfinder/tilegrid.h"

class Actor;
class Chunk_blocking_cache;
class Game_object;

// A character walking to within a distance of a tile.
class Actor_pathfinder_client : public Pathfinder_client {
public:
    Actor_pathfinder_client(Actor *npc, int dist = 0);

    int max_total_cost(int start_estimate) override;
    int step_cost(const Tile_position &from, Tile_position &to) override;
    int estimated_cost(const Tile_position &from, const Tile_position &to) override;
    bool reached_goal(const Tile_position &tile, const Tile_position &goal) override;

    int get_goal_distance() const { return goal_distance; }

protected:
    int goal_distance;
    Actor *npc;
};

// Walking until the coordinates that are not -1 in the goal match.
class Onecoord_pathfinder_client : public Actor_pathfinder_client {
public:
    explicit Onecoord_pathfinder_client(Actor *npc) : Actor_pathfinder_client(npc, 0) {}

    int estimated_cost(const Tile_position &from, const Tile_position &to) override;
    bool reached_goal(const Tile_position &tile, const Tile_position &goal) override;
};

// Walking to any tile just off the screen, optionally toward a side.
class Offscreen_pathfinder_client : public Actor_pathfinder_client {
public:
    explicit Offscreen_pathfinder_client(Actor *npc);
    Offscreen_pathfinder_client(Actor *npc, const Tile_position &preferred);

    int step_cost(const Tile_position &from, Tile_position &to) override;
    int estimated_cost(const Tile_position &from, const Tile_position &to) override;
    bool reached_goal(const Tile_position &tile, const Tile_position &goal) override;

    const Rectangle &get_screen() const { return screen; }
    const Tile_position &get_best() const { return best; }

private:
    Rectangle screen; // visible tiles grown by 3 on every side
    Tile_position best{-1, -1, -1};
};

// Unit steps for cheap searches.
class Fast_pathfinder_client : public Pathfinder_client {
public:
    Fast_pathfinder_client(int flags = 0, int dist = 0) : goal_distance(dist) {
        move_flags = flags;
    }

    int max_total_cost(int start_estimate) override;
    int step_cost(const Tile_position &from, Tile_position &to) override;
    int estimated_cost(const Tile_position &from, const Tile_position &to) override;
    bool reached_goal(const Tile_position &tile, const Tile_position &goal) override;

    // Nothing blocks the straight line between the two tiles.
    static bool is_line_clear(const Tile_position &t1, Tile_position t2);
    // The avatar can walk from one tile to next to the other.
    static bool is_reachable(const Tile_position &from, const Tile_position &to);

protected:
    int goal_distance;
};

// The single-tile blocked tests of one search, kept: the search asks after
// the same tiles again from each neighbour it expands, and the world does
// not change while it runs.
class Tile_test_memo {
public:
    // Map_chunk::is_blocked of the tile (x, y) (wrapped here) at a lift.
    bool blocked(int x, int y, int lift, int &new_lift, int height, int move_flags, int max_drop) {
        // Most asks are of a tile kept in the grid at the same lift.
        const uint16_t *cell = grid.find(x, y);
        if (cell && static_cast<unsigned>(lift) < 128u &&
            (*cell >> 8) == (0x80u | static_cast<unsigned>(lift))) {
            const unsigned result = *cell & 0xffu;
            if (result == blocked_mark)
                return true;
            new_lift = static_cast<int>(result);
            return false;
        }
        return test(x, y, lift, new_lift, height, move_flags, max_drop);
    }
    // Unit steps from `from` to its eight neighbours to[i] (as a search
    // hands them out, Pathfinder_client::step_costs) at from's lift: cost 1
    // with to[i]'s lift the new lift, or -1 where blocked() says blocked.
    void unit_steps_around(const Tile_position &from, Tile_position (&to)[8], int (&costs)[8],
                           int height, int move_flags, int max_drop);

private:
    bool test(int x, int y, int lift, int &new_lift, int height, int move_flags, int max_drop);
    bool tile_blocked(int x, int y, int lift, int &new_lift, int height, int move_flags,
                      int max_drop);
    void place_grid(int x, int y) {
        if (!grid_placed)
            grid.centre_on(x, y);
        grid_placed = true;
    }
    void grow();
    // By tile about the first one asked: 0 for none, else 0x8000, the lift
    // asked at (7 bits) and the new lift or blocked_mark in the low byte.
    static constexpr unsigned blocked_mark = 0xff;
    // The cell of a tile tested at a lift; 0 (none) when it cannot be kept.
    static uint16_t memo_cell(int lift, bool blocked, int new_lift);
    Tile_grid<uint16_t> grid;
    bool grid_placed = false;
    Chunk_blocking_cache *cache = nullptr; // of the chunk tested last
    int cache_cx = -1, cache_cy = -1;
    // Tiles beyond the grid and second lifts of a tile.
    std::vector<uint32_t> keys; // 0: an empty slot
    std::vector<int8_t> lifts;  // the new lift, -1 when blocked
    size_t used = 0;
    // The table has 2 to the power of 32 - shift slots.
    static constexpr int initial_shift = 22;
    int shift = initial_shift;
};

// A creature of any footprint closing in on a target.
class Monster_pathfinder_client : public Fast_pathfinder_client {
public:
    Monster_pathfinder_client(Actor *npc, int dist, Game_object *target);
    Monster_pathfinder_client(Actor *npc, const Tile_position &dest, int dist);

    int max_total_cost(int start_estimate) override;
    int step_cost(const Tile_position &from, Tile_position &to) override;
    void step_costs(const Tile_position &from, Tile_position (&to)[8], int (&costs)[8]) override;
    bool reached_goal(const Tile_position &tile, const Tile_position &goal) override;

    const Rectangle &get_goal_box() const { return goal_box; }

private:
    void set_extents(Actor *npc);
    int footprint_step_cost(const Tile_position &from, Tile_position &to);
    Rectangle goal_box;
    int intelligence = 0;
    int x_tiles = 1, y_tiles = 1, z_tiles = 1;
    Tile_test_memo memo;
};
