#include "pathfinder/astar.h"

#include <cstdint>
#include <deque>

namespace {

const int neighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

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
// entry node.
class Open_set {
public:
    Open_set() : buckets(256, nullptr), lowest(256) {}

    void add(Path_node *node) {
        int t = node->total_cost;
        size_t old_size = buckets.size();
        if (static_cast<size_t>(t) >= buckets.size())
            buckets.resize(t + 1, nullptr);
        Path_node *&entry = buckets[t];
        if (!entry) {
            entry = node;
            node->bucket_next = node;
        } else {
            node->bucket_next = entry->bucket_next;
            entry->bucket_next = node;
        }
        // Lowest at or past the old size means "empty": it must follow a
        // node added above the old table too.
        if (t < lowest || static_cast<size_t>(lowest) >= old_size)
            lowest = t;
    }
    Path_node *take() {
        if (static_cast<size_t>(lowest) >= buckets.size() || !buckets[lowest])
            return nullptr;
        Path_node *&entry = buckets[lowest];
        Path_node *taken = entry->bucket_next;
        if (taken == entry)
            entry = nullptr;
        else
            entry->bucket_next = taken->bucket_next;
        taken->bucket_next = nullptr;
        if (!entry)
            move_lowest_up();
        return taken;
    }
    void remove(Path_node *node) {
        int t = node->total_cost;
        Path_node *&entry = buckets[t];
        if (node->bucket_next == node) {
            entry = nullptr;
        } else {
            Path_node *prev = entry;
            while (prev->bucket_next != node)
                prev = prev->bucket_next;
            prev->bucket_next = node->bucket_next;
            if (entry == node)
                entry = node->bucket_next;
        }
        node->bucket_next = nullptr;
        if (!entry && t == lowest)
            move_lowest_up();
    }

private:
    void move_lowest_up() {
        int size = static_cast<int>(buckets.size());
        while (lowest < size && !buckets[lowest])
            lowest++;
    }
    std::vector<Path_node *> buckets;
    int lowest; // no bucket below it holds a node
};

// Every node of one search, pooled, and found by tile.
class Node_table {
public:
    Node_table() : heads(1024, nullptr) {}

    Path_node *find(const Tile_position &t) const {
        for (Path_node *n = heads[slot(t)]; n; n = n->hash_next)
            if (n->tile == t)
                return n;
        return nullptr;
    }
    Path_node *create(const Tile_position &t) {
        if (pool.size() >= heads.size())
            grow();
        pool.emplace_back();
        Path_node *node = &pool.back();
        node->tile = t;
        Path_node *&head = heads[slot(t)];
        node->hash_next = head;
        head = node;
        return node;
    }
    size_t size() const { return pool.size(); }

private:
    static uint32_t hash(const Tile_position &t) {
        return static_cast<uint32_t>(t.tx) + 4096u * static_cast<uint32_t>(t.ty) +
               16777216u * static_cast<uint32_t>(t.tz);
    }
    size_t slot(const Tile_position &t) const {
        uint32_t h = hash(t);
        h ^= h >> 13;
        h *= 0x9e3779b1u;
        return (h ^ (h >> 16)) & (heads.size() - 1);
    }
    void grow() {
        heads.assign(heads.size() * 2, nullptr);
        for (Path_node &n : pool) {
            Path_node *&head = heads[slot(n.tile)];
            n.hash_next = head;
            head = &n;
        }
    }
    std::vector<Path_node *> heads; // power-of-two size
    std::deque<Path_node> pool;     // stable addresses
};

} // namespace

std::unique_ptr<Tile_position[]> astar_search(const Tile_position &start, const Tile_position &goal,
                                              Pathfinder_client *client, int &count,
                                              int node_budget) {
    count = 0;
    Open_set open;
    Node_table nodes;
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
        for (const auto &d : neighbours) {
            Tile_position next = node->tile;
            next.tx = step_wrap(next.tx + d[0]);
            next.ty = step_wrap(next.ty + d[1]);
            int step = client->step_cost(node->tile, next);
            if (step == -1)
                continue;
            int new_cost = node->cost_so_far + step;
            Path_node *old = nodes.find(next);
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
