/*
 * Runs the path finders on small made-up grids and checks the tiles they hand out. A client
 * supplies the ground: it answers a step with a cost, or -1 for a wall, estimates what remains and
 * records which tiles the search spreads from. Each test starts a path, and a shared loop draws
 * tiles until the finder reports the last. The searching finder works through that client, while
 * the line walker is given none.
 */
#include "pathfinder/astar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "pathfinder/zombie.h"

namespace {

// Unit steps on open ground but for walls; the estimate is the wrapped tile
// distance.
class Grid_client : public Pathfinder_client {
public:
    std::set<std::pair<int, int>> walls;
    std::vector<Tile_position> expanded_from;
    int limit = -1; // -1: the default limit

    int max_total_cost(int e) override {
        return limit < 0 ? Pathfinder_client::max_total_cost(e) : limit;
    }
    int step_cost(const Tile_position &from, Tile_position &to) override {
        // The search asks about several neighbours of one tile in a row; comparing with the last
        // entry records that tile once.
        if (expanded_from.empty() || expanded_from.back() != from)
            expanded_from.push_back(from);
        return walls.count({to.tx, to.ty}) ? -1 : 1;
    }
    int estimated_cost(const Tile_position &from, const Tile_position &to) override {
        return from.distance(to);
    }
};

// Stops after the tile that comes with done set, or at once when next_tile fails, so an empty path
// gives an empty list. The start tile is not included.
std::vector<Tile_position> walk(PathFinder &p) {
    std::vector<Tile_position> out;
    Tile_position t;
    bool done = false;
    while (p.next_tile(t, done)) {
        out.push_back(t);
        if (done)
            break;
    }
    return out;
}

using Tiles = std::vector<Tile_position>;

TEST(Astar, OpenGroundFollowsTheNeighbourOrder) {
    Grid_client c;
    Astar a;
    ASSERT_TRUE(a.start_path({10, 10, 0}, {13, 10, 0}, &c));
    EXPECT_TRUE(a.is_smart_path());
    EXPECT_EQ(a.steps_left(), 3);
    // Three steps of cost 1 are needed with or without the bend, so neighbour order settles the
    // tie. The estimate is exact here, and only three tiles are expanded.
    EXPECT_EQ(walk(a), (Tiles{{11, 11, 0}, {12, 11, 0}, {13, 10, 0}}));
    EXPECT_EQ(c.expanded_from, (Tiles{{10, 10, 0}, {11, 11, 0}, {12, 11, 0}}));
}

TEST(Astar, WrapsAtTheWorldsEdge) {
    Grid_client c;
    Astar a;
    ASSERT_TRUE(a.start_path({3071, 5, 0}, {1, 5, 0}, &c));
    EXPECT_EQ(walk(a), (Tiles{{0, 6, 0}, {1, 5, 0}}));
}

TEST(Astar, StartAtGoalIsAnEmptyPath) {
    Grid_client c;
    Astar a;
    // The goal's lift of -1 doesn't keep it from matching a start at lift 0.
    ASSERT_TRUE(a.start_path({7, 7, 0}, {7, 7, -1}, &c));
    EXPECT_EQ(a.steps_left(), 0);
    Tile_position t;
    bool done = false;
    EXPECT_FALSE(a.next_tile(t, done));
    EXPECT_TRUE(done);
}

TEST(Astar, GoesAroundAWall) {
    Grid_client c;
    for (int y = 0; y <= 20; y++)
        c.walls.insert({15, y});
    Astar a;
    ASSERT_TRUE(a.start_path({10, 10, 0}, {20, 10, 0}, &c));
    Tiles path = walk(a);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), Tile_position(20, 10, 0));
    Tile_position prev(10, 10, 0);
    for (const auto &t : path) {
        EXPECT_FALSE(c.walls.count({t.tx, t.ty}));
        EXPECT_LE(prev.distance(t), 1);
        prev = t;
    }
    // Row 21 is 11 rows from the start and a step changes y by at most one, so getting there alone
    // takes 11 steps.
    EXPECT_GE(path.size(), 11u); // over the wall's end at y 21
}

TEST(Astar, UnreachableGoalFailsWithinItsBudget) {
    Grid_client c;
    c.limit = 30000; // only the node budget bounds this search
    for (int d = -1; d <= 1; d++)
        for (int e = -1; e <= 1; e++)
            if (d || e)
                c.walls.insert({1000 + d, 1000 + e});
    Astar a;
    EXPECT_FALSE(a.start_path({10, 10, 0}, {1000, 1000, 0}, &c));
    EXPECT_EQ(a.steps_left(), 0);
    Tile_position t;
    bool done = false;
    EXPECT_FALSE(a.next_tile(t, done));
    EXPECT_TRUE(done);
    int count = 7;
    EXPECT_EQ(astar_search({10, 10, 0}, {1000, 1000, 0}, &c, count, 500), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(Astar, LongStraightPathPastTheFirstBuckets) {
    // Start estimate 200 with doubled steps: totals far above 256.
    struct Dear : Grid_client {
        int step_cost(const Tile_position &f, Tile_position &t) override {
            int s = Grid_client::step_cost(f, t);
            return s < 0 ? s : 2;
        }
        int estimated_cost(const Tile_position &f, const Tile_position &t) override {
            return 2 * f.distance(t);
        }
    } c;
    Astar a;
    // 200 tiles at 2 each make the start's estimate 400, and the total stays 400 along the line
    // because steps and estimate are both doubled. steps_left counts tiles, not cost.
    ASSERT_TRUE(a.start_path({100, 100, 0}, {300, 100, 0}, &c));
    EXPECT_EQ(a.steps_left(), 200);
}

TEST(Astar, LeavesADeadEndCorridor) {
    // A corridor 100 tiles long, closed at its east end; the goal lies
    // behind the start, so the search must climb out of higher totals.
    Grid_client c;
    c.limit = 1000;
    for (int x = 49; x <= 151; x++) {
        c.walls.insert({x, 49});
        c.walls.insert({x, 51});
    }
    c.walls.insert({151, 50});
    Astar a;
    // Leaving the corridor at x 48 takes 102 steps, and passing outside it to x 160 takes 112
    // more, 214 in all. The total starts at an estimate of 10 and has grown to 101 + 111 = 212 at
    // (49, 50).
    ASSERT_TRUE(a.start_path({150, 50, 0}, {160, 50, 0}, &c));
    Tiles path = walk(a);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), Tile_position(160, 50, 0));
    EXPECT_GE(path.size(), 100u);
}

TEST(Astar, CheaperRouteReplacesTheParent) {
    // Stepping onto (11,10) directly is dear; around through (11,11) it is
    // cheaper, so the path takes the detour.
    struct Dear_tile : Grid_client {
        int step_cost(const Tile_position &f, Tile_position &t) override {
            Grid_client::step_cost(f, t);
            return (t.tx == 11 && t.ty == 10 && f.ty == 10) ? 5 : 1;
        }
        int estimated_cost(const Tile_position &, const Tile_position &) override { return 0; }
    } c;
    Astar a;
    // With no estimate, cost alone ranks the tiles. The start reaches the goal directly at cost 5;
    // the way over a tile in another row costs 1 + 1 = 2 and must take over.
    ASSERT_TRUE(a.start_path({10, 10, 0}, {11, 10, 0}, &c));
    Tiles path = walk(a);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path.back(), Tile_position(11, 10, 0));
}

TEST(Astar, LiftsMakeDifferentNodes) {
    // Stepping east raises the lift by one; the goal wants lift 2.
    struct Stairs : Grid_client {
        int step_cost(const Tile_position &f, Tile_position &t) override {
            if (t.ty != f.ty)
                return -1;
            // The client may change the tile it is asked about, and the search must go on from the
            // lift set here: 1, then 2.
            if (t.tx > f.tx)
                t.tz = static_cast<short>(f.tz + 1);
            return 1;
        }
    } c;
    Astar a;
    ASSERT_TRUE(a.start_path({10, 10, 0}, {12, 10, 2}, &c));
    EXPECT_EQ(walk(a), (Tiles{{11, 10, 1}, {12, 10, 2}}));
}

TEST(Astar, ReversedWalkHandsOutTheTilesBackwards) {
    Grid_client c;
    Astar a;
    ASSERT_TRUE(a.start_path({0, 0, 0}, {4, 0, 0}, &c));
    Tiles forward = walk(a);
    ASSERT_EQ(forward.size(), 4u);
    // The walk back begins with the goal and ends with the first step, so the start tile is handed
    // out neither way.
    EXPECT_TRUE(a.reverse_path());
    EXPECT_EQ(a.steps_left(), 4);
    Tiles back = walk(a);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, forward);
}

TEST(Zombie, Lines) {
    struct Case {
        Tile_position from, to;
        Tiles tiles;
    };
    const Case cases[] = {
        {{10, 10, 0}, {14, 12, 0}, {{11, 10, 0}, {12, 11, 0}, {13, 11, 0}, {14, 12, 0}}},
        {{5, 5, 2},
         {3070, 5, 0},
         {{4, 5, 2}, {3, 5, 2}, {2, 5, 2}, {1, 5, 2}, {0, 5, 2}, {3071, 5, 2}, {3070, 5, 2}}},
        // Equal spans: y is the major axis and every step is diagonal.
        {{0, 0, 0}, {3070, 3070, 0}, {{3071, 3071, 0}, {3070, 3070, 0}}},
    };
    // From x 5 to 3070 the line goes west over the edge, 7 tiles instead of 3065, and its tiles
    // keep the start's lift 2 though the goal has 0.
    for (const auto &t : cases) {
        Zombie z;
        ASSERT_TRUE(z.start_path(t.from, t.to, nullptr));
        EXPECT_FALSE(z.is_smart_path());
        EXPECT_FALSE(z.reverse_path());
        EXPECT_EQ(z.steps_left(), static_cast<int>(t.tiles.size()));
        EXPECT_EQ(walk(z), t.tiles);
        EXPECT_EQ(z.steps_left(), 0);
    }
}

// Only the lifts differ, so there is no tile to walk to. The line fails here, where the search
// would succeed with an empty path.
TEST(Zombie, SameTileIsNoLine) {
    Zombie z;
    EXPECT_FALSE(z.start_path({3072 - 1, 4, 0}, {3071, 4, 5}, nullptr));
    Tile_position t;
    bool done = false;
    EXPECT_FALSE(z.next_tile(t, done));
    EXPECT_TRUE(done);
}

} // namespace
