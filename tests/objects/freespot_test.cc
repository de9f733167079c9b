#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/iregobj.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    water = 500,
    post = 501,   // solid 1 x 1 x 1
    item = 502,   // solid, draggable 1 x 1 x 1
    pillar = 503, // solid 1 x 1 x 2
    crate = 504   // solid 2 x 2 x 1
};

class Free_spots : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(0);
        w.shape(water).flats = {2};
        w.shape(water).tfa[0] = World_fixture::tfa0_water;
        solid(post, 1, 1, 1);
        solid(item, 1, 1, 1).weight = 3;
        solid(pillar, 1, 1, 2);
        solid(crate, 2, 2, 1);
        w.build();
        map = w.gwin()->get_map();
    }
    void TearDown() override {
        for (Game_object *o : placed) {
            if (o->in_world())
                o->remove_this(true);
            delete o;
        }
        Ticks::use_real();
    }
    World_fixture::Shape_def &solid(int shnum, int x, int y, int z) {
        auto &s = w.shape(shnum);
        s.xtiles = x;
        s.ytiles = y;
        s.ztiles = z;
        s.tfa[0] = World_fixture::tfa0_solid;
        return s;
    }
    Game_object *place(int shape, int x, int y, int lift = 0) {
        auto *obj = new Ireg_game_object(shape, 0, 0, 0);
        obj->move(x, y, lift);
        placed.push_back(obj);
        return obj;
    }

    std::unique_ptr<Chunk_terrain> terrain;
    World_fixture w;
    Game_map *map = nullptr;
    std::vector<Game_object *> placed;
};

TEST_F(Free_spots, FirstTileOfTheRingByDirection) {
    place(post, 50, 50);
    struct Case {
        int dir;
        Tile_position expect;
    };
    const Case cases[] = {
        {0, {50, 49, 0}}, // north
        {7, {49, 49, 0}}, // north-west
        {2, {51, 50, 0}}, // east
        {4, {50, 51, 0}}, // south
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.dir);
        EXPECT_EQ(Map_chunk::find_spot(Tile_position(50, 50, 0), 3, post, 0, 0, t.dir), t.expect);
    }
    // Clockwise from the given direction: north taken, north-east next.
    place(post, 50, 49);
    EXPECT_EQ(Map_chunk::find_spot(Tile_position(50, 50, 0), 3, post, 0, 0, 0),
              Tile_position(51, 49, 0));
    // Distance 0 tests the position only.
    EXPECT_EQ(Map_chunk::find_spot(Tile_position(50, 50, 0), 0, post, 0, 0, 0),
              Tile_position(-1, -1, -1));
}

TEST_F(Free_spots, TheSecondRingAndNoSpotAtAll) {
    for (int y = 49; y <= 51; y++)
        for (int x = 49; x <= 51; x++)
            place(post, x, y);
    // Distance 2, direction 0: the ring starts at index 2 - 1 = 1 from
    // (48, 48), the tile north of the centre's column.
    EXPECT_EQ(Map_chunk::find_spot(Tile_position(50, 50, 0), 2, post, 0, 0, 0),
              Tile_position(49, 48, 0));
    EXPECT_EQ(Map_chunk::find_spot(Tile_position(50, 50, 0), 1, post, 0, 0, 0),
              Tile_position(-1, -1, -1));
}

TEST_F(Free_spots, AFreePositionIsItselfAndRoofsAreTestedOnTheRing) {
    place(post, 49, 49, 6); // a roof above the north-west tile
    // Free: the position itself, even though a roof is asked for.
    EXPECT_EQ(Map_chunk::find_spot(Tile_position(50, 50, 2), 1, post, 0, 2, 0, 1),
              Tile_position(50, 50, 0));
    place(post, 50, 50);
    EXPECT_EQ(Map_chunk::find_spot(Tile_position(50, 50, 0), 1, post, 0, 0, 0, 1),
              Tile_position(49, 49, 0));
    EXPECT_EQ(Map_chunk::find_spot(Tile_position(50, 50, 0), 1, post, 0, 0, 7, 2),
              Tile_position(50, 49, 0)); // north-west is roofed: north comes next
}

TEST_F(Free_spots, WaterDoesNotBlockASpot) {
    unsigned char data[Chunk_terrain::record_size];
    for (int i = 0; i < 256; i++) {
        data[2 * i] = static_cast<unsigned char>(water & 0xff);
        data[2 * i + 1] = static_cast<unsigned char>(water >> 8);
    }
    terrain.reset(new Chunk_terrain(data));
    map->get_chunk(3, 3)->create_terrain_objects(terrain.get());
    Tile_position on_water(50, 50, 0);
    EXPECT_TRUE(Map_chunk::is_blocked(on_water, 1, move_walk));
    EXPECT_EQ(Map_chunk::find_spot(on_water, 0, post, 0, 0, 0), on_water);
}

TEST_F(Free_spots, TheSpotNearAnObjectStartsTowardIt) {
    place(post, 50, 50);
    Game_object *target = place(post, 60, 50);
    EXPECT_EQ(Map_chunk::find_spot_near_object(Tile_position(50, 50, 0), 2, target),
              Tile_position(51, 50, 0));
    // A 2 x 2 crate: its corner tile stands for it.
    EXPECT_EQ(Map_chunk::find_spot(Tile_position(51, 51, 0), 2, crate, 0, 0, 4),
              Tile_position(51, 52, 0));
}

TEST_F(Free_spots, UnsupportedObjectsFallOneByOne) {
    Game_object *support = place(post, 5, 5);
    Game_object *a = place(item, 5, 5, 1);
    Game_object *b = place(item, 5, 5, 2);
    Game_object *high = place(pillar, 8, 5);
    Game_object *c = place(item, 8, 5, 2);
    support->remove_this(true);
    high->remove_this(true);
    Map_chunk::drop_unsupported_objects(Rectangle(5, 5, 1, 1), 0);
    EXPECT_EQ(a->get_lift(), 0);
    EXPECT_EQ(b->get_lift(), 1);
    // Two lifts of nothing under it: not selected, it stays.
    Map_chunk::drop_unsupported_objects(Rectangle(8, 5, 1, 1), 0);
    EXPECT_EQ(c->get_lift(), 2);
    // Objects that are neither draggable nor of a falling class stay.
    Game_object *fixed = place(post, 12, 5, 3);
    Map_chunk::drop_unsupported_objects(Rectangle(12, 5, 1, 1), 0);
    EXPECT_EQ(fixed->get_lift(), 3);
}

} // namespace
