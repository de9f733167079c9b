/*
 * Checks the window's tile-to-pixel arithmetic, its dirty area and its scroll bounds, along with
 * the rectangle and tile helpers. The fixture builds a small world with a 320 x 200 window, which
 * is 40 x 25 tiles of 8 pixels. Its tests set the state they need, a scroll corner or an empty
 * dirty area, before they measure. The helper tests at the end work on plain values and need no
 * world.
 */
#include "gamewin.h"

#include <gtest/gtest.h>

#include "objects/iregobj.h"
#include "support/world/world_fixture.h"

namespace {

enum { tile8 = 100, tall = 101, nothing = 102 };

class Geometry : public ::testing::Test {
protected:
    void SetUp() override {
        w.shape(tile8);
        w.shape(tall).rle = {Shape_builder::Block::solid(10, 20, 5, 3, 15)};
        w.build(320, 200);
        gw = w.gwin();
    }
    World_fixture w;
    Game_window *gw = nullptr;
};

TEST_F(Geometry, TileLocationsWrapOnlyFromTheLeftAndTop) {
    struct Case { int sx, sy, tx, ty, lift, x, y; };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 7, 7},
        {0, 0, 2, 3, 2, 23 - 8, 31 - 8},
        {0, 0, 3071, 3071, 0, 3072 * 8 - 1, 3072 * 8 - 1},  // far right, not -1
        {3070, 3070, 1, 0, 0, 4 * 8 - 1, 3 * 8 - 1},          // across the edge
        {100, 100, 99, 99, 0, -1, -1},
        {100, 100, 90, 100, 1, -9 * 8 - 5, 8 - 5},
    };
    for (const auto &c : cases) {
        gw->set_scroll_corner(c.sx, c.sy);
        int x, y;
        // A tile is located by its lower right pixel, 8 * (tile - corner) + 7, less 4 per lift:
        // tile 2 at lift 2 gives 23 - 8 = 15. Across the edge 1 - 3070 + 3072 = 3 gives 31, while
        // 99 - 100 stays at -1.
        gw->get_tile_location(Tile_position(c.tx, c.ty, c.lift), x, y);
        EXPECT_EQ(x, c.x) << c.tx;
        EXPECT_EQ(y, c.y) << c.ty;
    }
}

TEST_F(Geometry, ShapeRectFromFrameExtents) {
    gw->set_scroll_corner(10, 10);
    Ireg_game_object obj(tall, 0, 0, 0);
    obj.move(12, 13, 1);
    int x, y;
    gw->get_shape_location(&obj, x, y);
    EXPECT_EQ(x, 3 * 8 - 4 - 1);
    EXPECT_EQ(y, 4 * 8 - 4 - 1);
    EXPECT_EQ(gw->get_shape_rect(&obj), Rectangle(x - 3, y - 15, 10, 20));
    Ireg_game_object none(nothing, 0, 0, 0);
    EXPECT_EQ(gw->get_shape_rect(&none), Rectangle(0, 0, 0, 0));
    obj.remove_this(true);
}

TEST_F(Geometry, DirtyAreaClipsAndGrows) {
    gw->clear_dirty();
    gw->add_dirty(Rectangle(-10, -10, 15, 15));
    EXPECT_EQ(gw->get_dirty(), Rectangle(0, 0, 5, 5));
    gw->add_dirty(Rectangle(400, 10, 10, 10));  // outside: nothing
    EXPECT_EQ(gw->get_dirty(), Rectangle(0, 0, 5, 5));
    gw->add_dirty(Rectangle(310, 190, 20, 20));
    EXPECT_EQ(gw->get_dirty(), Rectangle(0, 0, 320, 200));
    gw->clear_dirty();
    Ireg_game_object obj(tile8, 0, 0, 0);
    obj.move(100, 100, 0);  // far outside the view at scroll (0, 0)
    // Cleared again because the move itself may have marked something.
    gw->clear_dirty();
    EXPECT_FALSE(gw->add_dirty(&obj));
    EXPECT_FALSE(gw->is_dirty());
    obj.remove_this(true);
}

TEST_F(Geometry, ScrollBoundsSitAtTheCentre) {
    gw->set_scroll_corner(100, 200);
    // (40 - 2) / 2 = 19 and (25 - 2) / 2 = 11, rounded down.
    EXPECT_EQ(gw->get_scroll_bounds(), Rectangle(100 + 19, 200 + 11, 2, 2));
}

TEST(Rectangle_ops, TouchingIsNotIntersecting) {
    Rectangle a(0, 0, 10, 10), b(10, 0, 5, 5);
    EXPECT_FALSE(a.intersects(b));
    EXPECT_TRUE(a.intersects(Rectangle(9, 9, 5, 5)));
    EXPECT_EQ(a.add(b), Rectangle(0, 0, 15, 10));
    EXPECT_TRUE(a.intersect(b).is_empty());
}

TEST(Tile_ops, WrappedDistance) {
    // 3070 to 2 is 4 tiles across the edge; the 5 lifts between them do not count.
    EXPECT_EQ(Tile_position(3070, 0, 0).distance(Tile_position(2, 0, 5)), 4);
    EXPECT_EQ(Tile_position(0, 0, 0).distance(Tile_position(1536, 3, 0)), 1536);
}

}  // namespace
