// The planners that hand a walker the tiles of its way, and the policy
// object that tells a search what steps cost.
#pragma once

#include "base/tiles.h"

// The eight steps from a tile, in the order a search takes them (x, y).
constexpr int path_neighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                       {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

class Pathfinder_client {
public:
    int move_flags = 0; // the walker's type-flag word

    // Cost limit of a search whose start estimate is given.
    virtual int max_total_cost(int start_estimate) {
        int limit = 3 * start_estimate;
        return limit < 74 ? 74 : limit;
    }
    // Cost of stepping to a neighbour, -1 when impossible; may change to's
    // lift.
    virtual int step_cost(const Tile_position &from, Tile_position &to) = 0;
    // The eight steps of a search from one tile at once, each as step_cost
    // gives it: to[i] is from moved by path_neighbours[i], wrapped into the
    // world. A client may share the work between neighbours.
    virtual void step_costs(const Tile_position &from, Tile_position (&to)[8], int (&costs)[8]) {
        for (int i = 0; i < 8; i++)
            costs[i] = step_cost(from, to[i]);
    }
    virtual int estimated_cost(const Tile_position &from, const Tile_position &to) = 0;
    // Same x and y, and the goal's lift is -1 (any) or equal.
    virtual bool reached_goal(const Tile_position &tile, const Tile_position &goal) {
        return tile.tx == goal.tx && tile.ty == goal.ty && (goal.tz == -1 || goal.tz == tile.tz);
    }

protected:
    // Clients live on their caller's stack and are never deleted through
    // this base.
    ~Pathfinder_client() = default;
};

class PathFinder {
public:
    Tile_position start_tile; // start of the last planned path
    Tile_position goal_tile;  // goal of the last planned path

    virtual bool start_path(const Tile_position &from, const Tile_position &to,
                            Pathfinder_client *client) = 0;
    // The next tile; done is set with the last one. False when none is left.
    virtual bool next_tile(Tile_position &tile, bool &done) = 0;
    virtual bool reverse_path() { return false; }
    virtual bool is_smart_path() { return false; }
    virtual int steps_left() = 0;
    virtual ~PathFinder() = default;
};
