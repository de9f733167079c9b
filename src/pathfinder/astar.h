// Best-first search over the wrapping tile grid, and the planner that walks
// its result.
#pragma once

#include <memory>
#include <vector>

#include "pathfinder/pathfinder.h"

// One visited tile of a search.
struct Path_node {
    Tile_position tile; // with the lift step_cost left
    short cost_so_far = 0;
    short cost_to_goal = 0;
    short total_cost = 0;             // bucket in the open set
    Path_node *parent = nullptr;      // null for the start
    Path_node *bucket_next = nullptr; // null while not in the open set
    Path_node *bucket_prev = nullptr;
    Path_node *hash_next = nullptr; // the other lifts of the tile
};

// Nodes one search may create before it answers "no path": the cost limit
// alone lets a far goal expand millions of nodes.
constexpr int astar_node_budget = 40000;

// The tiles after the start up to the one that satisfied the goal test, in
// walking order (count of them in count), or null with count 0 when there
// is no path. A start that is already the goal gives an empty array.
std::unique_ptr<Tile_position[]> astar_search(const Tile_position &start, const Tile_position &goal,
                                              Pathfinder_client *client, int &count,
                                              int node_budget = astar_node_budget);

class Astar : public virtual PathFinder {
public:
    bool start_path(const Tile_position &from, const Tile_position &to,
                    Pathfinder_client *client) override;
    bool next_tile(Tile_position &tile, bool &done) override;
    bool reverse_path() override;
    bool is_smart_path() override { return true; }
    int steps_left() override { return (end_index - next_index) * direction; }
    // Searches of this planner stop with "no path" after so many nodes.
    void set_node_budget(int n) { node_budget = n; }

private:
    std::vector<Tile_position> tiles; // the path without the start tile
    int tile_count = 0;
    int direction = 1; // -1 after reverse_path
    int end_index = 0;
    int next_index = 0;
    int node_budget = astar_node_budget;
};
