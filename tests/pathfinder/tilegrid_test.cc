#include "pathfinder/tilegrid.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// The window spans 256 tiles a side about its centre, which lies in the
// middle of a block: from 112 tiles before it to 143 after.
TEST(Tile_grid, KeepsValuesByTileInsideItsWindow) {
    Tile_grid<int> g;
    g.centre_on(1000, 2000);
    EXPECT_EQ(*g.find(1000, 2000), 0); // never written
    *g.get(1000, 2000) = 5;
    *g.get(1001, 2000) = 6;
    *g.get(1000 - 112, 2000 + 143) = 7; // corners of the window
    *g.get(1000 + 143, 2000 - 112) = 8;
    EXPECT_EQ(*g.find(1000, 2000), 5);
    EXPECT_EQ(*g.find(1001, 2000), 6);
    EXPECT_EQ(*g.find(888, 2143), 7);
    EXPECT_EQ(*g.find(1143, 1888), 8);
    EXPECT_EQ(*g.find(1000, 2001), 0);
    // Beyond the window there is no place.
    for (const auto &t : {std::pair{887, 2000}, {1144, 2000}, {1000, 1887}, {1000, 2144}}) {
        EXPECT_EQ(g.find(t.first, t.second), nullptr) << t.first << "," << t.second;
        EXPECT_EQ(g.get(t.first, t.second), nullptr) << t.first << "," << t.second;
    }
    // A new centre forgets everything.
    g.centre_on(1000, 2000);
    EXPECT_EQ(*g.find(1000, 2000), 0);
    EXPECT_EQ(*g.find(888, 2143), 0);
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
    const int row = Tile_grid<int>::row;
    // The centre is inside its block; a block's edge lies row / 2 away.
    ASSERT_NE(g.around(500, 500), nullptr);
    EXPECT_EQ(g.around(500 + row / 2, 500), nullptr);
    EXPECT_EQ(g.around(500, 500 - row / 2 - 1), nullptr);
    EXPECT_NE(g.around(500 + row / 2 - 2, 500 - row / 2 + 1), nullptr);
    EXPECT_EQ(g.around(100, 500), nullptr); // outside the window
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            *g.get(500 + dx, 500 + dy) = 10 * dy + dx;
    const int *centre = g.around(500, 500);
    int *written = g.get_around(500, 500);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(written, centre);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            EXPECT_EQ(centre[dy * row + dx], 10 * dy + dx) << dx << "," << dy;
}

} // namespace
