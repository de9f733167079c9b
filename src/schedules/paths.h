// The step-cost policies of the path searches: one per kind of walker.
#pragma once

#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "pathfinder/pathfinder.h"

class Actor;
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

// A creature of any footprint closing in on a target.
// The single-tile blocked tests of one search, kept: the search asks after
// the same tiles again from each neighbour it expands, and the world does
// not change while it runs.
class Tile_test_memo {
public:
    // Map_chunk::is_blocked of the tile (x, y) (wrapped here) at a lift.
    bool blocked(int x, int y, int lift, int &new_lift, int height, int move_flags, int max_drop);

private:
    void grow();
    std::vector<uint32_t> keys; // 0: an empty slot
    std::vector<int8_t> lifts;  // the new lift, -1 when blocked
    size_t used = 0;
    // The table has 2 to the power of 32 - shift slots.
    static constexpr int initial_shift = 22;
    int shift = initial_shift;
};

class Monster_pathfinder_client : public Fast_pathfinder_client {
public:
    Monster_pathfinder_client(Actor *npc, int dist, Game_object *target);
    Monster_pathfinder_client(Actor *npc, const Tile_position &dest, int dist);

    int max_total_cost(int start_estimate) override;
    int step_cost(const Tile_position &from, Tile_position &to) override;
    bool reached_goal(const Tile_position &tile, const Tile_position &goal) override;

    const Rectangle &get_goal_box() const { return goal_box; }

private:
    void set_extents(Actor *npc);
    Rectangle goal_box;
    int intelligence = 0;
    int x_tiles = 1, y_tiles = 1, z_tiles = 1;
    Tile_test_memo memo;
};
