// The step-cost policies of the path searches: one per kind of walker.
#pragma once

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
};
