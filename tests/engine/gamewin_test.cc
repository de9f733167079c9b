/*
 * Checks the window's view geometry: tile to pixel conversion, dirty areas, scrolling, the camera,
 * and what happens to objects when the view moves to other chunks. The Geometry fixture builds a
 * small world from a few made-up shapes, and tests mark superchunks as read so that the map takes
 * them as they are. Tables of cases give the expected numbers for rectangles, tile wrapping and
 * part joining, which need no world. The Settings tests swap the global configuration for a local
 * one and build a window from it. Actors on the stack must leave the world, and the window where
 * it holds them, before their test ends.
 */
#include "engine/gamewin.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "actors/actors.h"
#include "config/configuration.h"
#include "effects/effects.h"
#include "effects/weather.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "objects/barge.h"
#include "objects/chunks.h"
#include "objects/egg.h"
#include "objects/iregobj.h"
#include "schedules/combat.h"
#include "support/world/world_fixture.h"
#include "video/ibuf8.h"

namespace {

// The shape called nothing is never set up in the fixture, so it serves as the one without any
// extent.
enum {
    tile8 = 100,
    tall = 101,
    nothing = 102,
    slab = 103
};

// An actor needs a time-queue callback to exist.
struct Test_actor : Actor {
    using Actor::Actor;
    void handle_event(uint32_t, intptr_t) override {}
};

class Geometry : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        w.shape(tile8);
        // The block is 10 by 20 pixels and reaches 3 left of and 15 above its origin; the shape
        // rectangle test relies on these numbers.
        w.shape(tall).rle = {Shape_builder::Block::solid(10, 20, 5, 3, 15)};
        auto &s = w.shape(slab);
        // Two by two tiles and one lift thick, solid, so that it can act as a roof over an actor's
        // head.
        s.xtiles = s.ytiles = 2;
        s.ztiles = 1;
        s.tfa[0] = World_fixture::tfa0_solid;
        w.build(320, 200);
        gw = w.gwin();
    }
    void TearDown() override { Ticks::use_real(); }
    // Superchunks marked read are taken as they are, without files.
    void mark_read(std::initializer_list<int> schunks) {
        for (int s : schunks)
            gw->get_map()->set_superchunk_read(s, true);
    }
    void mark_all_read() { mark_superchunks_read(gw->get_map()); }
    // Puts a new object into the world through move, which files it under the chunk of its tile.
    // The temporary flag is set first, and it decides whether the object goes when the view leaves
    // its chunk. Callers do not delete the result.
    Ireg_game_object *place(int shape, int x, int y, int lift = 0, bool temporary = false) {
        auto *obj = new Ireg_game_object(shape, 0, 0, 0);
        if (temporary)
            obj->set_flag(is_temporary_flag);
        obj->move(x, y, lift);
        return obj;
    }
    World_fixture w;
    Game_window *gw = nullptr;
};

TEST_F(Geometry, TileLocationsWrapOnlyFromTheLeftAndTop) {
    struct Case {
        int sx, sy, tx, ty, lift, x, y;
    };
    // A tile's pixel is (tile - scroll + 1) * 8 - 1, less 4 for each lift. Tile 2 at lift 2 from
    // scroll 0 gives 24 - 1 - 8 = 15. A tile slightly behind the corner stays negative, as 99 from
    // 100 gives -1, but tile 1 from 3070 is 3069 behind and is taken as 3 ahead, giving 31.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 7, 7},
        {0, 0, 2, 3, 2, 23 - 8, 31 - 8},
        {0, 0, 3071, 3071, 0, 3072 * 8 - 1, 3072 * 8 - 1}, // far right, not -1
        {3070, 3070, 1, 0, 0, 4 * 8 - 1, 3 * 8 - 1},       // across the edge
        {100, 100, 99, 99, 0, -1, -1},
        {100, 100, 90, 100, 1, -9 * 8 - 5, 8 - 5},
    };
    for (const auto &c : cases) {
        gw->set_scroll_corner(c.sx, c.sy);
        int x, y;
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
    // Tile 12 is 2 from the corner, so x is 24 - 1 - 4 = 19, and y is 27 in the same way. The
    // rectangle then starts at (16, 12).
    EXPECT_EQ(x, 3 * 8 - 4 - 1);
    EXPECT_EQ(y, 4 * 8 - 4 - 1);
    EXPECT_EQ(gw->get_shape_rect(&obj), Rectangle(x - 3, y - 15, 10, 20));
    Ireg_game_object none(nothing, 0, 0, 0);
    EXPECT_EQ(gw->get_shape_rect(&none), Rectangle(0, 0, 0, 0));
    // With true the object leaves its chunk but is not deleted, which matters because it lives on
    // the stack.
    obj.remove_this(true);
}

TEST_F(Geometry, DirtyAreaClipsAndGrows) {
    gw->clear_dirty();
    // The rectangle ends at (5, 5), so clipping to the window leaves 5 by 5 pixels.
    gw->add_dirty(Rectangle(-10, -10, 15, 15));
    EXPECT_EQ(gw->get_dirty(), Rectangle(0, 0, 5, 5));
    gw->add_dirty(Rectangle(400, 10, 10, 10)); // outside: nothing
    EXPECT_EQ(gw->get_dirty(), Rectangle(0, 0, 5, 5));
    // Clipped to 10 by 10 in the far corner. One rectangle is kept for everything, so joining it
    // with the small one at the origin covers the whole window.
    gw->add_dirty(Rectangle(310, 190, 20, 20));
    EXPECT_EQ(gw->get_dirty(), Rectangle(0, 0, 320, 200));
    gw->clear_dirty();
    Ireg_game_object obj(tile8, 0, 0, 0);
    obj.move(100, 100, 0); // far outside the view at scroll (0, 0)
    // Cleared again after the move, so that the checks below see nothing but what add_dirty itself
    // does.
    gw->clear_dirty();
    EXPECT_FALSE(gw->add_dirty(&obj));
    EXPECT_FALSE(gw->is_dirty());
    obj.remove_this(true);
}

TEST_F(Geometry, ScrollBoundsSitAtTheCentre) {
    gw->set_scroll_corner(100, 200);
    // The view is 40 by 25 tiles. Half of that less one, in whole numbers, is 19 and 11, and the
    // box is 2 tiles each way.
    EXPECT_EQ(gw->get_scroll_bounds(), Rectangle(100 + 19, 200 + 11, 2, 2));
}

TEST(Rectangle_ops, TouchingIsNotIntersecting) {
    // Right and bottom edges are exclusive: a covers x 0 to 9 and b starts at 10, so they share no
    // pixel. The rectangle at (9, 9) shares exactly one.
    Rectangle a(0, 0, 10, 10), b(10, 0, 5, 5);
    EXPECT_FALSE(a.intersects(b));
    EXPECT_TRUE(a.intersects(Rectangle(9, 9, 5, 5)));
    EXPECT_EQ(a.add(b), Rectangle(0, 0, 15, 10));
    EXPECT_TRUE(a.intersect(b).is_empty());
}

// The areas a repaint paints for its dirty parts: far-apart parts apart,
// overlapping or neighbouring ones as one, the box when they fill it.
TEST(Separate_parts, JoinWhatOverlapsOrFitsTheBox) {
    using R = Rectangle;
    const R box(0, 0, 300, 200);
    struct Case {
        const char *name;
        std::vector<R> parts;
        std::vector<R> want;
    };
    // In the chained case the third part spans x 15 to 215 and y 0 to 110. It overlaps both of the
    // others, which do not touch each other, so all three end as one part of 220 by 120. With no
    // parts at all the whole box is returned.
    const Case cases[] = {
        {"far apart",
         {R(0, 0, 20, 30), R(250, 150, 20, 30)},
         {R(0, 0, 20, 30), R(250, 150, 20, 30)}},
        {"overlapping",
         {R(10, 10, 20, 30), R(18, 10, 20, 30), R(250, 150, 20, 30)},
         {R(10, 10, 28, 30), R(250, 150, 20, 30)}},
        {"side by side",
         {R(10, 10, 20, 30), R(30, 10, 20, 30), R(250, 150, 20, 30)},
         {R(10, 10, 40, 30), R(250, 150, 20, 30)}},
        // A part joined brings a third within reach.
        {"chained",
         {R(0, 0, 20, 20), R(200, 100, 20, 20), R(15, 0, 200, 110)},
         {R(0, 0, 220, 120)}},
        {"filling the box", {R(0, 0, 300, 100), R(0, 100, 300, 100)}, {box}},
        {"outside the box", {R(5, 5, 10, 10), R(400, 5, 10, 10)}, {R(5, 5, 10, 10)}},
        {"none", {}, {box}},
    };
    for (const Case &c : cases) {
        const std::vector<R> got = separate_parts(c.parts, box);
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(Tile_ops, WrappedDistance) {
    // Going over the edge, 3070 to 2 is 4 tiles. The lifts differ by 5 and do not count, or the
    // result would be larger.
    EXPECT_EQ(Tile_position(3070, 0, 0).distance(Tile_position(2, 0, 5)), 4);
    // Half the world, 1536, is the furthest two tiles can be apart on one axis. The 3 on the other
    // axis does not add to it.
    EXPECT_EQ(Tile_position(0, 0, 0).distance(Tile_position(1536, 3, 0)), 1536);
}

TEST(Tile_ops, WrapTileAnyInt) {
    // The remainder of a negative number is negative in C++, so it needs a further 3072: -6145
    // leaves -1 and becomes 3071. The extreme values check that nothing overflows on the way.
    const int cases[][2] = {
        {0, 0},         {3071, 3071},    {3072, 0},       {3073, 1},     {-1, 3071},
        {-3071, 1},     {-3072, 0},      {-3073, 3071},   {-6145, 3071}, {6149, 5},
        {-30725, 3067}, {INT_MAX, 2047}, {INT_MIN, 1024},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wrap_tile(c[0]), c[1]) << c[0];
}

TEST(Tile_ops, MovedWrapsTilesNotLift) {
    struct Case {
        Tile_position from;
        int dx, dy, dz;
        Tile_position to;
    };
    // In the third case 10 - 3082 is -3072, which wraps to 0, and 20 + 6164 is 6184, which wraps
    // to 40. The lift is added plainly, so it may end at -3 or 31.
    const Case cases[] = {
        {{3071, 0, 4}, 1, -1, 0, {0, 3071, 4}},      {{0, 3071, 0}, -1, 1, 3, {3071, 0, 3}},
        {{10, 20, 2}, -3082, 6164, -5, {0, 40, -3}}, // past a whole turn; lift below 0
        {{5, 5, 15}, 0, 0, 16, {5, 5, 31}},          {{100, 200, 1}, 3072, -3072, 0, {100, 200, 1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.from.moved(c.dx, c.dy, c.dz), c.to) << c.from.tx << "," << c.from.ty;
    EXPECT_EQ(Tile_position(7, 8, 9).moved(-8, -9), Tile_position(3071, 3071, 9));
}

TEST_F(Geometry, ScrollIfNeededShiftsOncePerAxis) {
    mark_all_read();
    // With the corner at (100, 100) the centre box is (119, 111, 2, 2).
    struct Case {
        int tx, ty, lift, sx, sy;
        bool moved;
    };
    // The box holds x 119 to 120 and y 111 to 112. Each two lifts draw a tile one further up and
    // left: at lift 3 tile 122 counts as 121 and scrolls, at lift 4 it counts as 120 and does not.
    // Tile 3000 is 2881 ahead of the box but 191 behind it across the edge, so the view goes left.
    const Case cases[] = {
        {120, 112, 0, 100, 100, false}, {118, 112, 0, 99, 100, true},
        {121, 112, 0, 101, 100, true},  {120, 110, 0, 100, 99, true},
        {122, 114, 3, 101, 101, true},  // moved up-left by 1
        {122, 114, 4, 100, 100, false}, // by 2
        {122, 114, 5, 100, 100, false}, // still 2
        {600, 900, 0, 101, 101, true},  // far off: still one step each
        {3000, 112, 0, 99, 100, true},  // behind across half the world
    };
    for (const auto &c : cases) {
        gw->set_scroll_corner(100, 100);
        bool moved = gw->scroll_if_needed(Tile_position(c.tx, c.ty, c.lift));
        EXPECT_EQ(moved, c.moved) << c.tx << "," << c.ty << "@" << c.lift;
        EXPECT_EQ(gw->get_scrolltx(), c.sx) << c.tx << "," << c.ty << "@" << c.lift;
        EXPECT_EQ(gw->get_scrollty(), c.sy) << c.tx << "," << c.ty << "@" << c.lift;
    }
    // Across the world's edge the box and the tile compare the short way.
    gw->set_scroll_corner(3060, 100);
    // The box starts at 3060 + 19 = 3079, which wraps to 7, so it holds tiles 7 and 8. Tile 10
    // lies beyond it.
    EXPECT_FALSE(gw->scroll_if_needed(Tile_position(8, 112, 0)));
    EXPECT_TRUE(gw->scroll_if_needed(Tile_position(10, 112, 0)));
    EXPECT_EQ(gw->get_scrolltx(), 3061);
}

TEST_F(Geometry, ShiftMovesPixelsUnlessAGumpIsOpen) {
    mark_all_read();
    Image_buffer8 *ib = gw->get_win_ib8();
    ib->fill_all(0);
    ib->fill8(9, 4, 4, 20, 20);
    gw->set_scroll_corner(100, 100);
    gw->clear_dirty();
    gw->add_dirty(Rectangle(20, 20, 4, 4));
    gw->shift_view_left();
    EXPECT_EQ(gw->get_scrolltx(), 99);
    EXPECT_EQ(gw->get_scroll_bounds().x, 99 + 19);
    // Scrolling one tile left moves the picture 8 pixels right, so the pixel from (20, 20) is now
    // at column 28 of row 20.
    EXPECT_EQ(ib->get_bits()[20 * ib->get_line_width() + 28], 9);
    // The pending area moves with its pixels; the new strip is painted.
    EXPECT_EQ(gw->get_dirty(), Rectangle(28, 20, 4, 4));
    int pass = gw->get_render_pass();
    gw->shift_view_down();
    EXPECT_EQ(ib->get_bits()[12 * ib->get_line_width() + 28], 9);
    EXPECT_EQ(gw->get_dirty(), Rectangle(28, 12, 4, 4));
    // A shift counts as a single render pass, though it paints a new strip.
    EXPECT_EQ(gw->get_render_pass(), pass + 1);

    Gump bar(nullptr, 0, 0, 0); // any open window
    gw->get_gump_man()->append_gump(&bar);
    gw->clear_dirty();
    // Copying pixels would drag the open gump along with the map. The corner still moves, but the
    // picture stays and the whole window is marked for repainting.
    gw->shift_view_right();
    EXPECT_EQ(gw->get_scrolltx(), 100);
    EXPECT_EQ(ib->get_bits()[12 * ib->get_line_width() + 28], 9); // not moved
    EXPECT_EQ(gw->get_dirty(), gw->get_win_rect());
    // The gump is on the stack, so the manager must give it up before the test ends.
    gw->get_gump_man()->remove_gump(&bar);
}

TEST_F(Geometry, CachedAreaIsTheThreeByThreeSuperchunksAroundTheCamera) {
    mark_all_read();
    Test_actor cam("", tile8);
    cam.move(5, 5, 0); // superchunk 0
    gw->set_camera_actor(&cam);
    struct Case {
        int tx, ty;
        bool in;
    };
    // The world is 12 by 12 superchunks of 256 tiles. Around superchunk 0 the near columns and
    // rows are 11, 0 and 1, as the world wraps. Tile 300 is in number 1 and passes, 600 is in
    // number 2 and fails, and both axes must pass.
    const Case cases[] = {
        {0, 0, true},
        {300, 300, true},
        {11 * 256 + 5, 0, true},
        {0, 11 * 256, true},
        {11 * 256, 11 * 256, true},
        {2 * 256, 0, false},
        {5 * 256, 11 * 256, false},
        {300, 600, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gw->is_in_cached_area(c.tx, c.ty), c.in) << c.tx << "," << c.ty;
    cam.remove_this(true);
}

TEST_F(Geometry, ChunkChangeDropsTemporaryObjectsLeftBehind) {
    // Nothing read, so no superchunk is written out.
    auto *left = place(tile8, 10 * 16 + 3, 10 * 16 + 3, 0, true);    // chunk (10, 10)
    auto *kept = place(tile8, 12 * 16 + 3, 10 * 16 + 3, 0, true);    // (12, 10): still near
    auto *lasting = place(tile8, 9 * 16 + 3, 10 * 16 + 3, 0, false); // not temporary
    // An old chunk of -1 means there was no area before, so nothing counts as left behind.
    gw->emulate_cache(-1, 5, 13, 10);
    EXPECT_TRUE(left->in_world());
    // Chunk 10 is three away from the new chunk 13 and is left, while chunk 12 is one away and
    // stays. The lasting object is left behind too, but without the temporary flag it keeps its
    // place.
    gw->emulate_cache(10, 10, 13, 10);
    EXPECT_FALSE(left->in_world());
    // A removed object waits in this list instead of being deleted at once, which is why the
    // pointer can still be asked.
    EXPECT_TRUE(gw->get_removed().contains(left));
    EXPECT_TRUE(kept->in_world());
    EXPECT_TRUE(lasting->in_world());
    // Near the world's corner the old area's negative chunks are skipped.
    auto *corner = place(tile8, 1 * 16, 0, 0, true);
    gw->emulate_cache(0, 0, 5, 5);
    EXPECT_FALSE(corner->in_world());
}

// Eggs of the chunks left behind are reset, so that they hatch again when
// the camera comes back; weather started far from the avatar ends.
TEST_F(Geometry, ChunkChangeResetsEggsLeftBehindAndEndsFarWeather) {
    Test_actor avatar("", tile8);
    avatar.move(13 * 16 + 3, 10 * 16 + 3, 0);
    gw->set_main_actor(&avatar);
    auto egg_at = [](int x, int y) {
        Egg_word wd;
        // The eggs start as hatched, so a reset shows as the flag being cleared.
        wd.hatched = true;
        wd.criteria = Egg_object::external_criteria;
        auto *e = new Egg_object(tile8, 0, 0, 0, 0, wd, 100, 0, 0);
        e->move(x, y, 0);
        return e;
    };
    Egg_object *left = egg_at(10 * 16 + 3, 10 * 16 + 3); // chunk (10, 10)
    Egg_object *near = egg_at(12 * 16 + 3, 10 * 16 + 3); // still within two chunks
    // Does nothing when its turn comes, so it cannot end by itself. The number passed in is what
    // get_weather reports, which tells the two storms apart.
    struct Test_weather : Weather_effect {
        Test_weather(int num, Game_object *egg) : Weather_effect(10, 0, num, egg) {}
        void handle_event(uint32_t, intptr_t) override {}
    };
    // The limit itself already counts as far: weather whose egg is far_weather tiles away ends,
    // and one tile less keeps it going.
    Game_object *far_egg = place(tile8, avatar.get_tile().tx + Game_window::far_weather, 100);
    Game_object *close_egg = place(tile8, avatar.get_tile().tx + Game_window::far_weather - 1, 100);
    gw->get_effects()->add_effect(new Test_weather(1, far_egg));
    gw->get_effects()->add_effect(new Test_weather(2, close_egg));
    gw->emulate_cache(10, 10, 13, 10);
    EXPECT_FALSE(left->is_hatched());
    EXPECT_TRUE(near->is_hatched());
    EXPECT_EQ(gw->get_effects()->get_weather(), 2); // the far storm has ended
    gw->get_effects()->remove_all_effects(false);
    // The avatar is a local of this test, so the window must forget it before it goes.
    gw->set_main_actor(nullptr);
    avatar.remove_this(true);
}

// A new size centres the view on the avatar and says what it is, unless a
// window of the gumps is open.
TEST_F(Geometry, ResizingShowsTheNewSize) {
    mark_all_read();
    Test_actor avatar("", tile8);
    avatar.move(400, 300, 0);
    gw->set_main_actor(&avatar);
    gw->resized(320, 200, 2, 0);
    Text_effect *text = gw->get_effects()->get_texts();
    // Fatal on failure, because the next check reads through the pointer.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_msg(), "320x200x2");
    // The view is 320 / 8 = 40 tiles wide, so its corner lies 20 tiles left of the avatar, at 380.
    EXPECT_EQ(gw->get_scrolltx(), 400 - 320 / 8 / 2);
    gw->get_effects()->remove_all_effects(false);
    gw->set_main_actor(nullptr);
    avatar.remove_this(true);
}

TEST_F(Geometry, MovingIsTheBargesTravelOrTheAvatarsWalk) {
    EXPECT_FALSE(gw->is_moving());
    Test_actor avatar("", tile8);
    gw->set_main_actor(&avatar);
    EXPECT_FALSE(gw->is_moving());
    // A frame time other than 0 is what marks the avatar as walking.
    avatar.set_frame_time(100);
    EXPECT_TRUE(gw->is_moving());
    mark_all_read();
    auto *barge = new Barge_object(tile8, 0, 0, 0, 0, 4, 4, 0);
    barge->move(500, 500, 0);
    // Once a barge is set it alone decides. The avatar's frame time is still 100 here, yet the
    // window does not count as moving until the barge travels.
    gw->set_moving_barge(barge);
    EXPECT_FALSE(gw->is_moving()); // the barge stands
    ASSERT_TRUE(barge->travel_to_tile(Tile_position(520, 500, 0), 100));
    EXPECT_TRUE(gw->is_moving());
    gw->set_moving_barge(nullptr);
    barge->remove_this();
    gw->set_main_actor(nullptr);
}

TEST_F(Geometry, CameraBackToTheAvatarTakesItsRoofAndDungeon) {
    // The avatar at tile 100 is in superchunk 0 and the other actor at tile 324 is in superchunk
    // 1, so these two are enough.
    mark_read({0, 1});
    Test_actor avatar("", tile8), other("", tile8);
    avatar.move(6 * 16 + 4, 6 * 16 + 4, 0);
    other.move(20 * 16 + 4, 6 * 16 + 4, 0);
    gw->set_main_actor(&avatar);
    gw->set_camera_actor(&other);
    auto *temp = place(tile8, 20 * 16 + 8, 6 * 16 + 8, 0, true);
    // The slab lies at lift 6 and covers the avatar's tile, so objects from lift 6 upward are to
    // be skipped when he is the camera.
    place(slab, 6 * 16 + 5, 6 * 16 + 5, 6); // over the avatar's head
    // Tile (4, 4) of chunk (6, 6) is the one the avatar stands on.
    gw->get_map()->get_chunk(6, 6)->set_dungeon_levels(Rectangle(4, 4, 1, 1), 3);

    gw->set_camera_actor(&avatar);
    EXPECT_FALSE(temp->in_world()); // the camera's old chunk was left behind
    EXPECT_EQ(gw->get_camera_actor(), &avatar);
    // Both are at tile 100. Half the view is 20 tiles across and 12 down, 25 / 2 being rounded
    // down, so the corner is (80, 88).
    EXPECT_EQ(gw->get_scrolltx(), 6 * 16 + 4 - 20);
    EXPECT_EQ(gw->get_scrollty(), 6 * 16 + 4 - 12);
    EXPECT_EQ(gw->get_skip_above_actor(), 6);
    EXPECT_EQ(gw->get_in_dungeon(), 3);
    EXPECT_EQ(gw->get_dirty(), gw->get_win_rect());

    gw->set_camera_actor(&other);
    // With no roof above the camera the limit goes back to 31, and outside the dungeon the level
    // is 0.
    EXPECT_EQ(gw->get_skip_above_actor(), 31);
    EXPECT_EQ(gw->get_in_dungeon(), 0);
    avatar.remove_this(true);
    other.remove_this(true);
}

TEST_F(Geometry, ClearWorldEmptiesTheWorldButKeepsSettings) {
    Test_actor avatar("", tile8);
    gw->set_main_actor(&avatar);
    gw->get_npcs().push_back(&avatar);
    gw->set_time_stop_end(-1);
    gw->set_in_combat(true);
    auto *obj = place(tile8, 40, 40);
    // Lives on the stack with an entry waiting in the queue. The entry must be dropped by
    // clear_world, or the queue would keep a pointer to an actor that is gone.
    Test_actor queued("", tile8);
    gw->get_tqueue()->add(5000, &queued, 0);
    gw->clear_world();
    EXPECT_EQ(gw->get_num_npcs(), 0);
    EXPECT_EQ(gw->get_main_actor(), nullptr);
    EXPECT_TRUE(gw->get_tqueue()->empty());
    EXPECT_FALSE(queued.in_queue());
    EXPECT_EQ(gw->get_time_stop_end(), -1);
    EXPECT_FALSE(gw->in_combat_mode());
    EXPECT_EQ(gw->get_theft_cx(), -1);
    // Tile 40 is in chunk 2, as 40 / 16 is 2. The object went along with its chunk, so obj must
    // not be read from here on.
    EXPECT_EQ(gw->get_map()->peek_chunk(2, 2), nullptr); // went with the map
    (void)obj;
}

TEST_F(Geometry, TenSaveSlotsHoldTheirNames) {
    // Slots run from 0 to 9. Reading outside them gives an empty name, and storing there changes
    // nothing.
    for (int slot : {-1, 0, 9, 10})
        EXPECT_EQ(gw->get_save_name(slot), "");
    gw->set_save_name(0, "first");
    gw->set_save_name(9, "last");
    gw->set_save_name(10, "none");
    EXPECT_EQ(gw->get_save_name(0), "first");
    EXPECT_EQ(gw->get_save_name(9), "last");
    EXPECT_EQ(gw->get_save_name(10), "");
}

class Settings : public ::testing::Test {
protected:
    // The configuration pointer is global and the test points it at a local object, so it has to
    // be put back for the tests that follow.
    void TearDown() override { config = saved; }
    Configuration *saved = config;
};

TEST_F(Settings, GameplaySettingsAreReadOnceAndStoredBack) {
    struct Case {
        std::string text;
        bool mouse3rd, fastmouse, dbl_right, keypause;
        int delta, textbg;
        std::string mouse3rd_back, dbl_right_back, delta_back;
    };
    // Missing keys take their defaults and are stored. A step delta of 0 or -5 is raised to 1, and
    // that is what goes back. The match is exact: "YES" does not switch mouse3rd on but keeps its
    // text, while "maybe" turns the double right move off and is stored as "no". Formation ends as
    // yes even when the text says no.
    const Case cases[] = {
        {"<config/>", false, false, true, false, 8, -1, "no", "yes", "8"},
        {"<config><gameplay><formation>no</formation><step_tile_delta>0</step_tile_delta>"
         "<mouse3rd>YES</mouse3rd><fastmouse>yes</fastmouse>"
         "<allow_double_right_move>maybe</allow_double_right_move>"
         "<textbackground>7</textbackground><combat><mode>keypause</mode></combat>"
         "</gameplay></config>",
         false, true, false, true, 1, 7, "YES", "no", "1"},
        {"<config><gameplay><step_tile_delta>-5</step_tile_delta></gameplay></config>", false,
         false, true, false, 1, -1, "no", "yes", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Configuration conf;
        ASSERT_TRUE(conf.read_config_string(c.text));
        config = &conf;
        // Noted before the window is built, to tell later whether the window added the key.
        bool had_textbg = conf.key_exists("config/gameplay/textbackground");
        {
            // The settings are read as the window is built, so each case needs its own, and it is
            // gone before the configuration is put back.
            Game_window win(320, 200);
            EXPECT_EQ(win.get_mouse3rd(), c.mouse3rd);
            EXPECT_EQ(win.get_fastmouse(), c.fastmouse);
            EXPECT_EQ(win.get_allow_double_right_move(), c.dbl_right);
            EXPECT_EQ(Combat_schedule::pause_mode, c.keypause);
            EXPECT_EQ(win.get_step_tile_delta(), c.delta);
            EXPECT_EQ(win.get_text_bg(), c.textbg);
            EXPECT_TRUE(win.get_walk_in_formation());
        }
        std::string v;
        conf.value("config/gameplay/formation", v);
        EXPECT_EQ(v, "yes");
        conf.value("config/gameplay/mouse3rd", v);
        EXPECT_EQ(v, c.mouse3rd_back);
        conf.value("config/gameplay/allow_double_right_move", v);
        EXPECT_EQ(v, c.dbl_right_back);
        conf.value("config/gameplay/step_tile_delta", v);
        EXPECT_EQ(v, c.delta_back);
        conf.value("config/gameplay/combat/difficulty", v);
        EXPECT_EQ(v, "0");
        // The text background is read but never added.
        EXPECT_EQ(conf.key_exists("config/gameplay/textbackground"), had_textbg);
        config = saved;
    }
}

} // namespace
