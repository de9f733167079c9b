// Barges: gathering riders, moving and turning with them (across chunk
// edges and the world's seam), travel on the time queue, and riders or
// barges that go away meanwhile.
#include "objects/barge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/egg.h"
#include "objects/iregobj.h"
#include "support/world/usecode_recorder.h"
#include "support/world/world_builder.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    sh_barge = 961,
    part = 300,      // a piece of the vehicle, 1 x 1 x 1
    long_part = 301, // 2 x 1 x 1
    cargo = 302,     // 1 x 1 x 1
    flat = 303,      // no height
    rock = 304,      // solid 1 x 1 x 4
    egg_shape = 275,
    control = 251,
    cycle4 = 774,
    cycle16 = 796,
    ground = 310,
    water = 311
};

struct Test_npc : Npc_actor {
    using Npc_actor::Npc_actor;
    void handle_event(uint32_t, intptr_t) override {}
};

class Barges : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        for (int s : {part, long_part, cargo, cycle4, cycle16, control}) {
            auto &d = w.shape(s);
            d.ztiles = 1;
            d.rle.assign(48, World_fixture::box(4, 4));
        }
        w.shape(part).tfa[1] = World_fixture::tfa1_barge;
        w.shape(long_part).tfa[1] = World_fixture::tfa1_barge;
        w.shape(long_part).xtiles = 2;
        w.shape(flat);
        auto &r = w.shape(rock);
        r.ztiles = 4;
        r.tfa[0] = World_fixture::tfa0_solid;
        w.shape(egg_shape).shape_class = 7;
        w.shape(sh_barge);
        w.shape(ground).flats = {1};
        w.shape(water).flats = {2};
        w.shape(water).tfa[0] = World_fixture::tfa0_water;
        w.build();
        map = w.gwin()->get_map();
        mark_superchunks_read(map);
    }
    void TearDown() override {
        w.gwin()->set_moving_barge(nullptr);
        Quarn_Game = FIRST_GAME_PART;
        Ticks::use_real();
    }
    Barge_object *barge(int x, int y, int xt, int yt, int dir = 0, int lift = 0) {
        auto *b = new Barge_object(sh_barge, 0, 0, 0, 0, xt, yt, dir);
        b->move(x, y, lift);
        return b;
    }
    Ireg_game_object *place(int shape, int x, int y, int lift = 0, int frame = 0) {
        auto *obj = new Ireg_game_object(shape, frame, 0, 0);
        obj->move(x, y, lift);
        return obj;
    }
    static bool in_chunk_list(Game_object *obj) {
        Map_chunk *c = obj->get_chunk();
        if (!c)
            return false;
        Object_iterator next(c->get_objects());
        while (Game_object *o = next.get_next())
            if (o == obj)
                return true;
        return false;
    }
    // One flat everywhere in chunk (0, 0) but columns x >= land_from.
    void give_terrain(int sea, int land, int land_from) {
        unsigned char data[Chunk_terrain::record_size];
        for (int i = 0; i < 256; i++) {
            int shnum = i % 16 >= land_from ? land : sea;
            data[2 * i] = static_cast<unsigned char>(shnum & 0xff);
            data[2 * i + 1] = static_cast<unsigned char>(shnum >> 8);
        }
        std::unique_ptr<Chunk_terrain> ter(new Chunk_terrain(data));
        map->get_chunk(0, 0)->create_terrain_objects(ter.get());
        terrain = std::move(ter);
    }
    // Runs the time queue until nothing more is due at the current time.
    void run_queue() { w.gwin()->get_tqueue()->activate(Ticks::now()); }

    std::unique_ptr<Chunk_terrain> terrain; // outlives the map's chunks
    World_fixture w;
    Game_map *map = nullptr;
};

TEST_F(Barges, GathersWhatStandsOnTheFootprint) {
    // 4 x 3 at (17, 20): tiles 14..17 by 18..20, across chunks 0 and 1.
    Barge_object *b = barge(17, 20, 4, 3);
    // A piece of the vehicle may stand higher than anything else aboard.
    std::vector<Game_object *> aboard = {place(part, 14, 18), place(cargo, 17, 20),
                                         place(part, 15, 19, 6), place(cargo, 16, 20, 4),
                                         place(rock, 16, 18)};
    place(cargo, 18, 20);    // beside it
    place(cargo, 14, 17);    // beyond its north edge
    place(flat, 15, 20);     // no height: lies under it
    place(cargo, 15, 19, 5); // too high
    Egg_word wd;
    auto *egg = new Egg_object(egg_shape, 0, 0, 0, 0, wd, 100, 0, 0);
    egg->move(16, 19, 0);
    b->collect_riders();
    EXPECT_TRUE(b->is_gathered());
    std::vector<Game_object *> riders = b->get_riders();
    std::sort(riders.begin(), riders.end());
    std::sort(aboard.begin(), aboard.end());
    EXPECT_EQ(riders, aboard);
    EXPECT_EQ(b->get_centre(), Tile_position(15, 19, 0));
    EXPECT_EQ(b->get_boat(), 0); // no terrain under the centre
}

TEST_F(Barges, StepCarriesRidersAcrossAChunkEdge) {
    Barge_object *b = barge(15, 20, 2, 2, 1);
    auto *bow = place(part, 15, 19);
    auto *wheel = place(cycle4, 14, 20, 0, 0x20);
    auto *oar = place(cycle16, 15, 20, 0, 0);
    auto *left = place(cargo, 13, 20);
    const int wheel_frames[] = {0x21, 0x22, 0x23, 0x20};
    const int oar_frames[] = {4, 8, 12, 0};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(b->step(Tile_position(16 + i, 20, 0), -1));
        EXPECT_EQ(b->get_tile(), Tile_position(16 + i, 20, 0));
        EXPECT_EQ(bow->get_tile(), Tile_position(16 + i, 19, 0));
        EXPECT_EQ(wheel->get_tile(), Tile_position(15 + i, 20, 0));
        EXPECT_EQ(wheel->get_framenum(), wheel_frames[i]);
        EXPECT_EQ(oar->get_framenum(), oar_frames[i]);
    }
    // Each rider is listed in the chunk it now stands in.
    EXPECT_EQ(bow->get_cx(), 1);
    EXPECT_TRUE(in_chunk_list(bow));
    EXPECT_TRUE(in_chunk_list(wheel));
    EXPECT_EQ(left->get_tile(), Tile_position(13, 20, 0));
}

TEST_F(Barges, AStepHatchesTheEggsOfTheNewTileForTheAvatar) {
    Test_npc avatar("", cargo);
    avatar.set_flag(in_party_flag);
    w.gwin()->set_main_actor(&avatar);
    Egg_word wd;
    wd.type = Egg_object::usecode;
    wd.criteria = Egg_object::party_near;
    auto *ahead = new Egg_object(egg_shape, 0, 0, 0, 0, wd, 100, 0, 0);
    ahead->move(22, 20, 0);
    Barge_object *b = barge(20, 20, 2, 2, 1);
    ASSERT_TRUE(b->step(Tile_position(21, 20, 0), -1));
    EXPECT_FALSE(ahead->is_hatched());
    ASSERT_TRUE(b->step(Tile_position(22, 20, 0), -1));
    EXPECT_TRUE(ahead->is_hatched());
    w.gwin()->set_main_actor(nullptr);
}

TEST_F(Barges, TravelCrossesTheWorldsSeamWithItsRiders) {
    // Facing west at x = 1, footprint 3070..1; the trip ends at x = 3068.
    Barge_object *b = barge(1, 40, 4, 2, 3);
    auto *stern = place(part, 0, 39);
    auto *deck = place(cargo, 3070, 40);
    w.gwin()->set_moving_barge(b);
    ASSERT_EQ(w.gwin()->get_moving_barge(), b);
    EXPECT_EQ(b->get_riders().size(), 2u);
    ASSERT_TRUE(b->travel_to_tile(Tile_position(3068, 40, 0), 100));
    EXPECT_EQ(b->get_dir(), 3); // already facing the way
    // The first event takes one step, every later one two.
    run_queue();
    EXPECT_EQ(b->get_tile().tx, 0);
    EXPECT_EQ(stern->get_tile(), Tile_position(3071, 39, 0));
    EXPECT_EQ(deck->get_tile(), Tile_position(3069, 40, 0));
    EXPECT_EQ(stern->get_cx(), 191);
    Ticks::advance(100);
    run_queue();
    EXPECT_EQ(b->get_tile().tx, 3070);
    EXPECT_EQ(deck->get_tile(), Tile_position(3067, 40, 0));
    EXPECT_TRUE(in_chunk_list(deck));
    Ticks::advance(100);
    run_queue();
    EXPECT_EQ(b->get_tile().tx, 3068);
    EXPECT_EQ(stern->get_tile(), Tile_position(3067, 39, 0));
    // The path is spent: the next event stops the travel.
    Ticks::advance(100);
    run_queue();
    EXPECT_EQ(b->get_speed(), 0);
    EXPECT_FALSE(b->in_queue());
    EXPECT_EQ(b->get_tile().tx, 3068);
}

TEST_F(Barges, TravelTurnsTowardItsWayAndSetsOutFromWhereTheTurnLeftIt) {
    // 2 x 4 facing north at (50, 50); a right turn puts it at (51, 49).
    Barge_object *b = barge(50, 50, 2, 4, 0);
    auto *rider = place(cargo, 50, 50);
    w.gwin()->set_moving_barge(b);
    ASSERT_TRUE(b->travel_to_tile(Tile_position(60, 49, 0), 100));
    EXPECT_EQ(b->get_dir(), 1);
    EXPECT_EQ(b->get_tile(), Tile_position(51, 49, 0));
    const Tile_position turned = rider->get_tile();
    run_queue();
    // Straight east from there, the rider with it.
    EXPECT_EQ(b->get_tile(), Tile_position(52, 49, 0));
    EXPECT_EQ(rider->get_tile(), Tile_position(turned.tx + 1, turned.ty, 0));
    // No way to a tile it stands on.
    EXPECT_FALSE(b->travel_to_tile(b->get_tile(), 100));
    EXPECT_EQ(b->get_speed(), 0);
}

TEST_F(Barges, RidersThatLeaveDuringATripStayBehind) {
    Barge_object *b = barge(10, 10, 3, 3, 1);
    auto *kept = place(cargo, 9, 9);
    auto *taken = place(cargo, 8, 8);    // taken off the map, kept
    auto *deleted = place(cargo, 10, 8); // deleted while the barge travels
    auto *walker = place(cargo, 8, 10);  // steps off the footprint
    w.gwin()->set_moving_barge(b);
    ASSERT_EQ(b->get_riders().size(), 4u);
    ASSERT_TRUE(b->travel_to_tile(Tile_position(20, 10, 0), 50));
    run_queue();
    EXPECT_EQ(kept->get_tile().tx, 10);
    taken->remove_this(true);
    deleted->remove_this();
    // Deleted for good before the next event.
    Ticks::advance(Removed_objects::delete_delay + 1);
    w.gwin()->flush_removed_objects();
    walker->move(4, 10, 0);
    run_queue();
    EXPECT_EQ(kept->get_tile().tx, 12);
    EXPECT_FALSE(taken->in_world());
    EXPECT_EQ(walker->get_tile(), Tile_position(4, 10, 0));
    EXPECT_EQ(b->get_riders().size(), 1u);
    w.gwin()->set_moving_barge(nullptr);
    delete taken;
}

TEST_F(Barges, ABargeDestroyedWhileQueuedLeavesTheQueueAndTheWindow) {
    Barge_object *b = barge(10, 10, 2, 2, 1);
    auto *rider = place(cargo, 10, 10);
    w.gwin()->set_moving_barge(b);
    ASSERT_TRUE(b->travel_to_tile(Tile_position(30, 10, 0), 50));
    ASSERT_TRUE(b->in_queue());
    b->remove_this();
    Ticks::advance(Removed_objects::delete_delay + 1);
    w.gwin()->flush_removed_objects();
    EXPECT_EQ(w.gwin()->get_moving_barge(), nullptr);
    EXPECT_TRUE(w.gwin()->get_tqueue()->empty());
    run_queue();
    EXPECT_EQ(rider->get_tile(), Tile_position(10, 10, 0));
}

TEST_F(Barges, QuarterTurnsSwapTheExtentsAboutTheCentre) {
    // 4 x 8 at (100, 100): tiles 97..100 by 93..100, centre (98, 96).
    Barge_object *b = barge(100, 100, 4, 8, 0);
    auto *nw = place(part, 97, 93);
    auto *se = place(long_part, 100, 100); // covers 99..100 by 100
    ASSERT_TRUE(b->turn_right());
    EXPECT_EQ(b->get_xtiles(), 8);
    EXPECT_EQ(b->get_ytiles(), 4);
    EXPECT_EQ(b->get_dir(), 1);
    EXPECT_EQ(b->get_tile(), Tile_position(102, 98, 0));
    EXPECT_EQ(b->get_centre(), Tile_position(98, 96, 0));
    // North-west corner to north-east, south-east to south-west, the long
    // part now standing north-south.
    EXPECT_EQ(nw->get_tile(), Tile_position(102, 95, 0));
    EXPECT_EQ(se->get_tile(), Tile_position(95, 98, 0));
    EXPECT_EQ(se->get_framenum(), 0x21);
    EXPECT_EQ(se->get_footprint(), Rectangle(95, 97, 1, 2));
    // The record shows the new extents and direction.
    auto rec = World_builder::record_of(b);
    EXPECT_EQ(rec[5], 8);
    EXPECT_EQ(rec[6], 4);
    EXPECT_EQ(rec[8], 2);
    // A left turn undoes it.
    ASSERT_TRUE(b->turn_left());
    EXPECT_EQ(b->get_tile(), Tile_position(100, 100, 0));
    EXPECT_EQ(nw->get_tile(), Tile_position(97, 93, 0));
    EXPECT_EQ(se->get_tile(), Tile_position(100, 100, 0));
    EXPECT_EQ(se->get_framenum(), 0);
    EXPECT_EQ(b->get_dir(), 0);
}

TEST_F(Barges, AQuarterTurnOntoBlockedTilesDoesNothingAHalfTurnAlwaysTurns) {
    Barge_object *b = barge(100, 100, 4, 8, 0);
    auto *rider = place(part, 97, 93);
    place(rock, 102, 96); // where the turned footprint would reach
    EXPECT_FALSE(b->turn_right());
    EXPECT_FALSE(b->turn_left());
    EXPECT_EQ(b->get_tile(), Tile_position(100, 100, 0));
    EXPECT_EQ(b->get_xtiles(), 4);
    EXPECT_EQ(rider->get_tile(), Tile_position(97, 93, 0));
    b->turn_around();
    EXPECT_EQ(b->get_dir(), 2);
    EXPECT_EQ(b->get_xtiles(), 4);
    EXPECT_EQ(b->get_tile(), Tile_position(100, 100, 0));
    EXPECT_EQ(rider->get_tile(), Tile_position(100, 100, 0));
    EXPECT_EQ(rider->get_framenum(), 2);
    // Facing west (6) from south is a right turn, which is blocked.
    b->face_direction(6);
    EXPECT_EQ(b->get_dir(), 2);
}

TEST_F(Barges, WhatBlocksAStep) {
    struct Case {
        const char *what;
        int x, lift, to; // a 2 x 2 barge at (x, 8) stepping to (to, 8)
        int rock_lift;   // a rock at (8, 8) at this lift, -1 none
        bool moved;
        int boat;
    };
    // Water in columns 0..7 of chunk (0, 0), land from column 8.
    const Case cases[] = {
        {"boat on water", 4, 0, 5, -1, true, 1},
        {"boat onto land", 7, 0, 8, -1, false, 1},
        {"cart on land", 12, 0, 13, -1, true, 0},
        {"cart onto water", 9, 0, 8, -1, false, 0},
        {"flying over land", 7, 10, 8, -1, true, 0},
        {"flying into a rock at its lift", 7, 10, 8, 8, false, 0},
    };
    give_terrain(water, ground, 8);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Barge_object *b = barge(c.x, 8, 2, 2, 1, c.lift);
        Game_object *r = c.rock_lift >= 0 ? place(rock, 8, 8, c.rock_lift) : nullptr;
        EXPECT_EQ(b->step(Tile_position(c.to, 8, c.lift), -1), c.moved);
        EXPECT_EQ(b->get_tile().tx, c.moved ? c.to : c.x);
        EXPECT_EQ(b->get_lift(), c.lift); // never falls
        EXPECT_EQ(b->get_boat(), c.boat);
        b->remove_this(true);
        delete b;
        if (r) {
            r->remove_this(true);
            delete r;
        }
    }
}

TEST_F(Barges, ABoatThatStopsBeingSteeredUsesItsControl) {
    give_terrain(water, ground, 16);
    Usecode_recorder uc;
    Barge_object *b = barge(6, 6, 3, 3, 0);
    place(control, 4, 4, 0, 4); // frame bit 2 set: passed over
    auto *ctl = place(control, 5, 5, 0, 1);
    w.gwin()->set_moving_barge(b);
    EXPECT_EQ(b->get_boat(), 1);
    w.gwin()->set_moving_barge(nullptr);
    ASSERT_EQ(uc.calls.size(), 1u);
    EXPECT_EQ(uc.calls[0].item, ctl);
    EXPECT_EQ(uc.calls[0].event, 1);
    EXPECT_FALSE(b->is_gathered());
}

} // namespace
