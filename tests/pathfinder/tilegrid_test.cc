#include "pathfinder/tilegrid.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(Tile_grid, KeepsValuesByTileInsideItsWindow) {
    Tile_grid<int> g(-1);
    g.centre_on(1000, 2000);
    EXPECT_EQ(*g.find(1000, 2000), -1); // never written
    *g.get(1000, 2000) = 5;
    *g.get(1001, 2000) = 6;
    *g.get(1000 - 128, 2000 + 127) = 7; // the window's corners
    EXPECT_EQ(*g.find(1000, 2000), 5);
    EXPECT_EQ(*g.find(1001, 2000), 6);
    EXPECT_EQ(*g.find(872, 2127), 7);
    EXPECT_EQ(*g.find(1000, 2001), -1);
    // Beyond the window there is no place.
    for (const auto &t : {std::pair{871, 2000}, {1128, 2000}, {1000, 1871}, {1000, 2128}}) {
        EXPECT_EQ(g.find(t.first, t.second), nullptr) << t.first << "," << t.second;
        EXPECT_EQ(g.get(t.first, t.second), nullptr) << t.first << "," << t.second;
    }
    // A new centre forgets everything.
    g.centre_on(1000, 2000);
    EXPECT_EQ(*g.find(1000, 2000), -1);
    EXPECT_EQ(*g.find(872, 2127), -1);
}

// The window does not wrap: tiles across the world's edge from its centre
// lie outside it, and a coordinate outside the world is a place of its own.
TEST(Tile_grid, StopsAtTheWorldsEdge) {
    Tile_grid<int> g;
    g.centre_on(2, 5);
    *g.get(-1, 5) = 3;
    EXPECT_EQ(g.find(c_num_tiles - 1, 5), nullptr);
    EXPECT_EQ(*g.find(-1, 5), 3);
    EXPECT_EQ(*g.find(0, 5), 0);
}

// A tile whose neighbours share its block hands them out around its value;
// on a block's edge it hands out nothing.
TEST(Tile_grid, NeighboursAroundATile) {
    Tile_grid<int> g;
    g.centre_on(500, 500);
    int inner = -1, edge = -1;
    for (int x = 400; x < 420 && (inner < 0 || edge < 0); x++) {
        if (g.around(x, 501))
            inner = x;
        else
            edge = x;
    }
    ASSERT_GE(inner, 0);
    ASSERT_GE(edge, 0);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            *g.get(inner + dx, 501 + dy) = 10 * dy + dx;
    const int *centre = g.around(inner, 501);
    ASSERT_NE(centre, nullptr);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            EXPECT_EQ(centre[dy * Tile_grid<int>::row + dx], 10 * dy + dx) << dx << "," << dy;
    EXPECT_EQ(g.around(inner, 500), nullptr); // a block's edge in y
    EXPECT_EQ(g.around(100, 501), nullptr);   // outside the window
}

} // namespace
