#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/modal_loops.h"
#include "engine/ticks.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/iregobj.h"
#include "shapes/shapeman.h"
#include "support/world/world_fixture.h"
#include "video/ibuf8.h"
#include "video/input.h"

namespace {

enum {
    ground = 300,
    box8 = 301,  // 8 x 8, colour 7
    tall = 302,  // 8 x 24, colour 9
    cover = 303, // 16 x 16, colour 12
    lamp = 304   // a light source
};

class World_painting : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        w.shape(ground).flats = {21, 22};
        for (int s : {box8, tall, cover, lamp})
            w.shape(s).ztiles = 1;
        w.shape(box8).rle = {World_fixture::box(8, 8, 7)};
        w.shape(tall).rle = {World_fixture::box(8, 24, 9)};
        w.shape(cover).xtiles = w.shape(cover).ytiles = 2;
        w.shape(cover).rle = {World_fixture::box(16, 16, 12)};
        auto &l = w.shape(lamp);
        l.rle = {World_fixture::box(8, 8, 5)};
        l.tfa[2] = 1 << 6;
        w.sprite(10) = {World_fixture::box(64, 40, 5)}; // the look-around window
        w.build(320, 200);
        gw = w.gwin();
        mark_superchunks_read(gw->get_map());
        gw->set_scroll_corner(0, 0);
    }
    void TearDown() override {
        for (Game_object *o : placed) {
            o->remove_this(true);
            delete o;
        }
        // The chunks let go of the terrains before these are freed.
        gw->get_map()->clear();
        terrains.clear();
        Ticks::use_real();
    }
    struct Test_actor : Actor {
        using Actor::Actor;
        void handle_event(uint32_t, intptr_t) override {}
    };
    Actor *make_test_actor() {
        auto *a = new Test_actor("", box8, 0);
        a->move(12, 12, 0);
        placed.push_back(a);
        return a;
    }
    Game_object *place(int shape, int x, int y, int lift = 0) {
        auto *obj = new Ireg_game_object(shape, 0, 0, 0);
        obj->move(x, y, lift);
        placed.push_back(obj);
        return obj;
    }
    unsigned char pix(int x, int y) { return gw->get_win_ib8()->get_pixel8(x, y); }
    // A terrain of one ground frame everywhere, given to chunk (cx, cy).
    Chunk_terrain *give_terrain(int cx, int cy, int frame) {
        std::vector<unsigned char> r(512);
        for (int i = 0; i < 256; i++) {
            r[2 * i] = ground & 0xff;
            r[2 * i + 1] = static_cast<unsigned char>((ground >> 8) | (frame << 2));
        }
        terrains.emplace_back(new Chunk_terrain(r.data()));
        gw->get_map()->get_chunk(cx, cy)->create_terrain_objects(terrains.back().get());
        return terrains.back().get();
    }

    World_fixture w;
    Game_window *gw = nullptr;
    std::vector<Game_object *> placed;
    std::vector<std::unique_ptr<Chunk_terrain>> terrains;
};

TEST_F(World_painting, GroundAndObjectsAtTheirScreenPlaces) {
    give_terrain(0, 0, 0);
    give_terrain(1, 0, 1);
    place(box8, 10, 10);
    gw->paint();
    EXPECT_EQ(pix(0, 0), 21);
    EXPECT_EQ(pix(127, 127), 21);
    EXPECT_EQ(pix(128, 0), 22); // the next chunk's ground
    EXPECT_EQ(pix(80, 80), 7);  // tile (10, 10) covers (80..87, 80..87)
    EXPECT_EQ(pix(87, 87), 7);
    EXPECT_EQ(pix(88, 88), 21);
    EXPECT_TRUE(gw->get_painted());
    EXPECT_FALSE(gw->is_dirty());
}

TEST_F(World_painting, NearerObjectsOverFartherOnesOnceEach) {
    Game_object *back = place(cover, 11, 11);
    Game_object *front = place(tall, 10, 12); // south of it: in front
    gw->paint();
    EXPECT_EQ(pix(84, 98), 9);
    EXPECT_EQ(pix(84, 90), 9);
    EXPECT_EQ(pix(90, 90), 12);
    int pass = gw->get_render_pass();
    EXPECT_EQ(back->get_paint_stamp(), static_cast<uint32_t>(pass));
    EXPECT_EQ(front->get_paint_stamp(), static_cast<uint32_t>(pass));
}

TEST_F(World_painting, TallObjectBelowTheRectangleIsBroughtIn) {
    // 24 pixels high, standing half a chunk below a rectangle at the top.
    place(tall, 5, 18);
    gw->paint(0, 120, 320, 20);
    EXPECT_EQ(pix(40, 130), 9);
}

TEST_F(World_painting, SkipLiftHidesHighObjectsAndZeroPaintsGroundOnly) {
    give_terrain(0, 0, 0);
    place(box8, 10, 10, 11);
    gw->set_skip_lift(11);
    gw->paint();
    EXPECT_EQ(pix(80 - 44, 80 - 44), 21);
    gw->set_skip_lift(12);
    gw->paint();
    EXPECT_EQ(pix(80 - 44, 80 - 44), 7);
    gw->set_skip_lift(0);
    gw->get_win_ib8()->fill_all(0);
    EXPECT_EQ(gw->paint_map_area(gw->get_render_state(), 0, 0, 320, 200), 10);
    EXPECT_EQ(pix(80 - 44, 80 - 44), 21);
}

TEST_F(World_painting, DirtyAreaClippedAndEmptied) {
    place(box8, 10, 10);
    gw->clear_dirty(); // placing marked its area
    gw->add_dirty(Rectangle(84, 84, 100, 100));
    gw->paint_dirty();
    EXPECT_EQ(pix(84, 84), 7);
    EXPECT_EQ(pix(83, 83), 0); // outside the dirty area
    EXPECT_FALSE(gw->is_dirty());
    int pass = gw->get_render_pass();
    gw->get_win_ib8()->fill_all(0);
    gw->add_dirty(Rectangle(400, 400, 10, 10)); // wholly outside: not taken
    gw->paint_dirty();
    EXPECT_EQ(gw->get_render_pass(), pass);
    EXPECT_FALSE(gw->is_dirty());
}

TEST_F(World_painting, LightSourcesInViewReachTheClock) {
    place(lamp, 10, 10);
    EXPECT_EQ(gw->paint_map_area(gw->get_render_state(), 0, 0, 320, 200), 1);
}

TEST_F(World_painting, MapAtTilePutsTheViewBack) {
    place(box8, 1000 + 2, 1000 + 2);
    gw->set_scroll_corner(7, 9);
    gw->paint_map_at_tile(0, 0, 64, 64, 1000, 1000, 16);
    EXPECT_EQ(pix(16, 16), 7);   // tile (1002, 1002) seen from (1000, 1000)
    EXPECT_EQ(pix(100, 100), 0); // outside the clip
    EXPECT_EQ(gw->get_scrolltx(), 7);
    EXPECT_EQ(gw->get_scrollty(), 9);
    EXPECT_EQ(gw->get_skip_lift(), 16);
}

// The map editor sees the chunks' edges, the whole world (no dungeon's
// darkness), its selection outlined and, when asked, the tile grid.
TEST_F(World_painting, TheMapEditorMarksChunksSelectionAndGrid) {
    give_terrain(0, 0, 0);
    give_terrain(1, 0, 0);
    Game_object *box = place(box8, 10, 10);
    gw->set_skip_above_actor(1);
    gw->set_in_dungeon(1); // no chunk has a dungeon: everything is outside
    Shape_manager *sman = w.sman();
    const unsigned char line = sman->get_special_pixel(Shape_manager::CURSED_PIXEL);
    const unsigned char outline = sman->get_special_pixel(Shape_manager::HIT_PIXEL);
    const unsigned char grid = sman->get_xform(8).colors[21];
    ASSERT_NE(line, 21);
    ASSERT_NE(grid, 21);
    gw->paint();
    EXPECT_EQ(pix(64, 64), 0); // darkened outside the dungeon
    cheat.set_map_editor(true);
    cheat.add_to_selection(box);
    gw->paint();
    EXPECT_EQ(pix(64, 0), line); // the chunks' top edges
    EXPECT_EQ(pix(200, 0), line);
    EXPECT_EQ(pix(128, 64), line); // the second chunk's left edge
    EXPECT_EQ(pix(64, 64), 21);    // no darkness
    EXPECT_EQ(pix(80, 84), outline);
    EXPECT_EQ(pix(84, 84), 7);
    cheat.set_tile_grid(true);
    cheat.set_edit_lift(1); // the grid lies 5 pixels up and left
    gw->paint();
    EXPECT_EQ(pix(20, 3), grid);
    EXPECT_EQ(pix(3, 20), grid);
    EXPECT_EQ(pix(20, 4), 21);
    cheat.set_tile_grid(false);
    cheat.set_edit_lift(0);
    cheat.clear_selection();
    cheat.set_map_editor(false);
}

// A light the party carries counts for the clock even with no lamp in view.
TEST_F(World_painting, ALightTheAvatarCarriesReachesTheClock) {
    Actor *av = make_test_actor();
    gw->set_main_actor(av);
    gw->paint();
    EXPECT_EQ(gw->get_clock()->get_light_sources(), 0);
    auto *torch = new Ireg_game_object(lamp, 0, 0, 0);
    ASSERT_TRUE(av->add(torch));
    ASSERT_EQ(av->get_light_sources(), 1);
    gw->paint();
    EXPECT_EQ(gw->get_clock()->get_light_sources(), 1);
    place(lamp, 10, 10);
    gw->paint();
    EXPECT_EQ(gw->get_clock()->get_light_sources(), 2);
    gw->set_main_actor(nullptr);
}

// Looking around, the view shows through the window of sprite 10 in the
// middle, and everything round it is black.
TEST_F(World_painting, LookingAroundShowsTheViewThroughTheSpritesWindow) {
    give_terrain(0, 0, 0);
    give_terrain(1, 0, 0);
    Scripted_input in;
    set_input_source(&in);
    run_view_scroll_mode(60);
    set_input_source(nullptr);
    EXPECT_EQ(pix(150, 100), 5); // the window, at (128, 80) to (191, 119)
    for (auto [x, y] : {std::pair{10, 10}, std::pair{150, 79}, std::pair{150, 120},
                        std::pair{127, 100}, std::pair{192, 100}})
        EXPECT_EQ(pix(x, y), 0) << x << "," << y;
}

} // namespace
