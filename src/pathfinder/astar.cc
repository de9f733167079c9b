#include "pathfinder/astar.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "pathfinder/tilegrid.h"

namespace {

// One step from a coordinate inside the world, wrapped: the same as
// wrap_tile, without its divisions.
inline short step_wrap(int t) {
    if (t < 0)
        t += c_num_tiles;
    else if (t >= c_num_tiles)
        t -= c_num_tiles;
    if (t < 0 || t >= c_num_tiles)
        t = wrap_tile(t);
    return static_cast<short>(t);
}

// Buckets of open nodes by total cost; each bucket is a circle through its
// entry node, linked both ways so a node leaves it at once.
class Open_set {
public:
    Open_set() : buckets(256, nullptr), size(256), lowest(256) {}

    void add(Path_node *node) {
        int t = node->total_cost;
        const int old_size = size;
        if (t >= size) {
            buckets.resize(t + 1, nullptr);
            size = t + 1;
        }
        Path_node *&entry = buckets[t];
        if (!entry) {
            entry = node;
            node->bucket_next = node->bucket_prev = node;
        } else {
            // Right after the entry: the next one taken.
            Path_node *after = entry->bucket_next;
            node->bucket_next = after;
            node->bucket_prev = entry;
            after->bucket_prev = node;
            entry->bucket_next = node;
        }
        // Lowest at or past the old size means "empty": it must follow a
        // node added above the old table too.
        if (t < lowest || lowest >= old_size)
            lowest = t;
    }
    Path_node *take() {
        if (lowest >= size || !buckets[lowest])
            return nullptr;
        Path_node *taken = buckets[lowest]->bucket_next;
        remove(taken);
        return taken;
    }
    void remove(Path_node *node) {
        int t = node->total_cost;
        Path_node *&entry = buckets[t];
        if (node->bucket_next == node) {
            entry = nullptr;
        } else {
            node->bucket_prev->bucket_next = node->bucket_next;
            node->bucket_next->bucket_prev = node->bucket_prev;
            if (entry == node)
                entry = node->bucket_next;
        }
        node->bucket_next = node->bucket_prev = nullptr;
        if (!entry && t == lowest)
            move_lowest_up();
    }

private:
    void move_lowest_up() {
        while (lowest < size && !buckets[lowest])
            lowest++;
    }
    std::vector<Path_node *> buckets;
    int size;   // of buckets
    int lowest; // no bucket below it holds a node
};

// Every node of one search, pooled, and found by tile: through a grid of
// the ground about the start, a hash of the tiles beyond it.
class Node_table {
public:
    explicit Node_table(const Tile_position &centre) { near.centre_on(centre.tx, centre.ty); }

    Path_node *find(const Tile_position &t) const {
        Path_node *const *head = near.find(t.tx, t.ty);
        return find_lift(head ? *head : far_head(t), t.tz);
    }
    // The nodes of a tile (all of one x and y) hold the one of the lift.
    static Path_node *find_lift(Path_node *n, int tz) {
        for (; n; n = n->hash_next)
            if (n->tile.tz == tz)
                return n;
        return nullptr;
    }
    // The first nodes of a tile inside the world and of its eight
    // neighbours (Tile_grid::around), or null.
    Path_node *const *heads_around(const Tile_position &t) const {
        const unsigned inner = c_num_tiles - 2;
        if (static_cast<unsigned>(t.tx - 1) >= inner || static_cast<unsigned>(t.ty - 1) >= inner)
            return nullptr; // a neighbour wraps
        return near.around(t.tx, t.ty);
    }
    Path_node *create(const Tile_position &t) {
        if (slabs.empty() || slabs.back().size() == slabs.back().capacity()) {
            // Slabs never grow in place: their nodes keep their addresses.
            const size_t n =
                slabs.empty() ? 64 : std::min<size_t>(2 * slabs.back().capacity(), 4096);
            slabs.emplace_back();
            slabs.back().reserve(n);
        }
        slabs.back().emplace_back();
        Path_node *node = &slabs.back().back();
        node->tile = t;
        Path_node **head = near.get(t.tx, t.ty);
        if (!head)
            head = &far[far_key(t)];
        node->hash_next = *head;
        *head = node;
        count++;
        return node;
    }
    size_t size() const { return count; }

private:
    static uint32_t far_key(const Tile_position &t) {
        return static_cast<uint16_t>(t.tx) | static_cast<uint32_t>(static_cast<uint16_t>(t.ty))
                                                 << 16;
    }
    Path_node *far_head(const Tile_position &t) const {
        if (far.empty())
            return nullptr;
        auto it = far.find(far_key(t));
        return it == far.end() ? nullptr : it->second;
    }
    Tile_grid<Path_node *> near;                   // first node of each tile
    std::unordered_map<uint32_t, Path_node *> far; // the same beyond the grid
    std::vector<std::vector<Path_node>> slabs;
    size_t count = 0;
};

} // namespace

std::unique_ptr<Tile_position[]> astar_search(const Tile_position &start, const Tile_position &goal,
                                              Pathfinder_client *client, int &count,
                                              int node_budget) {
    count = 0;
    Open_set open;
    Node_table nodes(start);
    int e = client->estimated_cost(start, goal);
    Path_node *first = nodes.create(start);
    first->cost_to_goal = static_cast<short>(e);
    first->total_cost = static_cast<short>(e);
    open.add(first);
    // Totals live in 16 bits.
    int limit = client->max_total_cost(e);
    if (limit > 32767)
        limit = 32767;
    while (Path_node *node = open.take()) {
        if (client->reached_goal(node->tile, goal)) {
            int n = 0;
            for (Path_node *p = node->parent; p; p = p->parent)
                n++;
            std::unique_ptr<Tile_position[]> path(new Tile_position[n]);
            int i = n;
            for (Path_node *p = node; p->parent; p = p->parent)
                path[--i] = p->tile;
            count = n;
            return path;
        }
        // Wrapped once for the eight neighbours.
        const Tile_position at = node->tile;
        const short xs[3] = {step_wrap(at.tx - 1), step_wrap(at.tx), step_wrap(at.tx + 1)};
        const short ys[3] = {step_wrap(at.ty - 1), step_wrap(at.ty), step_wrap(at.ty + 1)};
        Tile_position nexts[8];
        for (int i = 0; i < 8; i++)
            nexts[i] =
                Tile_position(xs[path_neighbours[i][0] + 1], ys[path_neighbours[i][1] + 1], at.tz);
        int steps[8];
        client->step_costs(at, nexts, steps);
        Path_node *const *heads = nodes.heads_around(at);
#pragma GCC unroll 8
        for (int i = 0; i < 8; i++) {
            const int step = steps[i];
            if (step == -1)
                continue;
            const Tile_position &next = nexts[i];
            int new_cost = node->cost_so_far + step;
            Path_node *old = heads ? Node_table::find_lift(
                                         heads[path_neighbours[i][1] * Tile_grid<Path_node *>::row +
                                               path_neighbours[i][0]],
                                         next.tz)
                                   : nodes.find(next);
            if (old && new_cost >= old->cost_so_far)
                continue;
            int est = client->estimated_cost(next, goal);
            if (new_cost + est >= limit)
                continue;
            if (old) {
                if (old->bucket_next)
                    open.remove(old);
            } else {
                if (static_cast<int>(nodes.size()) >= node_budget)
                    return nullptr; // too far to be worth a search
                old = nodes.create(next);
            }
            old->cost_so_far = static_cast<short>(new_cost);
            old->cost_to_goal = static_cast<short>(est);
            old->total_cost = static_cast<short>(new_cost + est);
            old->parent = node;
            open.add(old);
        }
    }
    return nullptr;
}

bool Astar::start_path(const Tile_position &from, const Tile_position &to,
                       Pathfinder_client *client) {
    start_tile = from;
    goal_tile = to;
    tiles.clear();
    std::unique_ptr<Tile_position[]> path = astar_search(from, to, client, tile_count, node_budget);
    tiles.assign(path.get(), path.get() + tile_count);
    end_index = tile_count;
    next_index = 0;
    direction = 1;
    return path != nullptr;
}

bool Astar::next_tile(Tile_position &tile, bool &done) {
    if (next_index == end_index) {
        done = true;
        return false;
    }
    tile = tiles[next_index];
    next_index += direction;
    done = next_index == end_index;
    return true;
}

bool Astar::reverse_path() {
    next_index = tile_count - 1;
    end_index = -1;
    direction = -1;
    return true;
}
