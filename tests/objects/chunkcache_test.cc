/*
 * Checks the blocking cache a map chunk can keep: for each tile and lift a small counter of the
 * solid things there, and for each tile bits for the eggs whose areas cover it. The fixture builds
 * a small world of made-up shapes. Tests then move objects or add eggs into it, which updates the
 * caches that already exist, and read the counters and bits back or ask the chunk's blocking and
 * egg functions for a verdict. A chunk has no cache until one is built, so some tests call
 * need_cache first to follow changes one by one, while others drop the cache and compare the
 * rebuilt one.
 */
#include "objects/chunkcache.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/egg.h"
#include "objects/iregobj.h"
#include "support/world/world_fixture.h"

namespace {

// Shape numbers above 255, so a flat's number takes two bytes in a terrain record.
enum {
    ground = 300,
    water = 301,
    rock = 302,
    post = 310,  // solid 1 x 1 x 2
    block = 311, // solid 2 x 2 x 1
    tall = 312,  // solid 1 x 1 x 4
    door = 313,
    egg_shape = 320,
    door_ew = 321, // 3 x 1
    door_ns = 322  // 1 x 2
};

// Members are destroyed in reverse order of declaration: the world goes first and the terrain
// after it, so the order of the two below must stay.
class Chunk_cache : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock switch is static and outlasts the fixture, which is why TearDown puts the real
        // one back for later tests.
        Ticks::use_virtual(0);
        w.shape(ground).flats = {1};
        w.shape(water).flats = {2};
        w.shape(water).tfa[0] = World_fixture::tfa0_water;
        w.shape(rock).flats = {3};
        w.shape(rock).tfa[0] = World_fixture::tfa0_solid;
        solid(post, 1, 1, 2);
        solid(block, 2, 2, 1);
        solid(tall, 1, 1, 4);
        w.shape(door).tfa[1] = World_fixture::tfa1_door;
        w.shape(egg_shape);
        for (int d : {door_ew, door_ns}) {
            auto &s = w.shape(d);
            s.xtiles = d == door_ew ? 3 : 1;
            s.ytiles = d == door_ew ? 1 : 2;
            s.ztiles = 2;
            s.tfa[1] = World_fixture::tfa1_door;
        }
        // Shapes have to be described before this call, and the map is fetched from the window the
        // built world provides.
        w.build();
        map = w.gwin()->get_map();
    }
    void TearDown() override { Ticks::use_real(); }
    // Gives a shape its size and the solid flag; used in SetUp ahead of w.build().
    void solid(int shnum, int x, int y, int z) {
        auto &s = w.shape(shnum);
        s.xtiles = x;
        s.ytiles = y;
        s.ztiles = z;
        s.tfa[0] = World_fixture::tfa0_solid;
    }
    // An object enters the world through move(), which also enters it in the caches that cover it.
    // Its tile is the south-east corner of its footprint, so a 2 x 2 block placed at (22, 10)
    // covers x 21..22 and y 9..10. A test that takes the object out with remove_this(true) still
    // has to delete it.
    Ireg_game_object *place(int shape, int x, int y, int lift = 0) {
        auto *obj = new Ireg_game_object(shape, 0, 0, 0);
        obj->move(x, y, lift);
        return obj;
    }
    // A terrain of one flat everywhere but tile (3, 3), given to chunk (0, 0).
    void give_terrain(int flat, int odd_flat) {
        unsigned char data[Chunk_terrain::record_size];
        for (int i = 0; i < 256; i++) {
            // Tiles are stored row by row, so tile (3, 3) is entry 3 * 16 + 3 = 51.
            int shnum = i == 3 * 16 + 3 ? odd_flat : flat;
            // Low byte first: water, 301, is stored as 45 then 1, since 45 + 256 = 301.
            data[2 * i] = static_cast<unsigned char>(shnum & 0xff);
            data[2 * i + 1] = static_cast<unsigned char>(shnum >> 8);
        }
        std::unique_ptr<Chunk_terrain> ter(new Chunk_terrain(data));
        map->get_chunk(0, 0)->create_terrain_objects(ter.get());
        terrain = std::move(ter); // the old one is let go only now
    }

    std::unique_ptr<Chunk_terrain> terrain; // outlives the map's chunks
    World_fixture w;
    Game_map *map = nullptr;
};

TEST_F(Chunk_cache, CountersSaturateAtThree) {
    Map_chunk *c = map->get_chunk(0, 0);
    // Built before the posts come, so each arrival and departure below is counted singly.
    c->need_cache();
    std::vector<Ireg_game_object *> posts;
    for (int i = 0; i < 4; i++)
        posts.push_back(place(post, 5, 5));
    // Four arrivals leave the counter at its ceiling of 3, and the fourth is not remembered
    // anywhere. Three departures then bring it to 0.
    EXPECT_EQ(c->get_cache()->get_blocked_count(5, 5, 0), 3);
    for (int i = 0; i < 3; i++)
        posts[i]->remove_this(true);
    // The fourth post still stands there, but the counter is spent.
    EXPECT_EQ(c->get_cache()->get_blocked_count(5, 5, 0), 0);
    // The last post is still in the map, so just the three removed ones are deleted here.
    for (int i = 0; i < 3; i++)
        delete posts[i];
}

TEST_F(Chunk_cache, SingleTileTest) {
    // One question put to a single tile. The new lift is compared only where the move is allowed,
    // so its value in the blocked rows has no effect.
    struct Case {
        const char *what;
        int under; // lifts 0..under-1 at the tile are occupied (0: none)
        int height, lift, flags, drop, rise;
        bool blocked;
        int new_lift;
    };
    const int walk = move_walk, fly = move_fly;
    // A rise of -1 asks for the default. With lifts 0 and 1 occupied, a walker at lift 0 has to
    // climb to 2: an explicit rise of 2 allows it and the default does not, while a flyer's
    // default equals its drop of 2. In the falling rows the mover starts at lift 2 over open
    // ground, so a drop of 2 reaches lift 0 and a drop of 1 falls short; editing then accepts lift
    // 1.
    const Case cases[] = {
        {"falls to the ground", 0, 1, 2, walk, 2, -1, false, 0},
        {"too deep a fall", 0, 1, 2, walk, 1, -1, true, 0},
        {"a fall cut short when editing", 0, 1, 2, walk | move_edit, 1, -1, false, 1},
        {"keeps its lift", 0, 1, 2, walk | move_keep_lift, 0, -1, false, 2},
        {"ethereal", 2, 1, 0, move_ethereal, 0, 0, false, 0},
        {"steps up with rise 2", 2, 4, 0, walk, 1, 2, false, 2},
        {"no step up with the default rise", 2, 4, 0, walk, 1, -1, true, 0},
        {"flyers rise as far as they drop", 2, 4, 0, fly, 2, -1, false, 2},
        {"stands on top", 2, 1, 2, walk, 1, -1, false, 2},
        {"swimmers cannot stand on objects", 2, 1, 2, move_swim, 1, -1, true, 2},
    };
    Map_chunk *c = map->get_chunk(0, 0);
    Chunk_blocking_cache *cache = c->need_cache();
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        // One clearing takes one off each counter for lifts 0 to 14, and a counter holds at most
        // 3, so three rounds empty the tile whatever the case before left. Counters already at 0
        // have to stay there.
        cache->set_blocked_area(7, 7, 7, 7, 0, 15, false);
        cache->set_blocked_area(7, 7, 7, 7, 0, 15, false);
        cache->set_blocked_area(7, 7, 7, 7, 0, 15, false);
        if (t.under)
            cache->set_blocked_area(7, 7, 7, 7, 0, t.under, true);
        // A value no case expects, so a lift that was never written shows up.
        int nl = -99;
        EXPECT_EQ(cache->is_blocked(t.height, t.lift, 7, 7, nl, t.flags, t.drop, t.rise),
                  t.blocked);
        if (!t.blocked) {
            EXPECT_EQ(nl, t.new_lift);
        }
    }
}

TEST_F(Chunk_cache, GroundAtLiftZero) {
    struct Case {
        int flat, flags;
        bool blocked;
    };
    // Here the terrain decides, not an object. Water admits swimmers and refuses walkers, plain
    // ground does the reverse, and rock refuses both. Flyers pass over water and rock alike, and
    // editing or ethereal movement ignores the rock.
    const Case cases[] = {
        {water, move_walk, true},
        {water, move_swim, false},
        {water, move_fly, false},
        {rock, move_walk, true},
        {rock, move_swim, true},
        {rock, move_fly, false},
        {ground, move_walk, false},
        {ground, move_swim, true},
        {rock, move_walk | move_edit, false},
        {rock, move_ethereal, false},
    };
    for (const auto &t : cases) {
        // Names the case in a failure: flat times 1000 plus the flags.
        SCOPED_TRACE(t.flat * 1000 + t.flags);
        // Only the tested tile gets the case's flat; the rest of the chunk is plain ground.
        give_terrain(ground, t.flat);
        Tile_position p(3, 3, 0);
        EXPECT_EQ(Map_chunk::is_blocked(p, 1, t.flags), t.blocked);
    }
    // Outside the world nothing is blocked.
    Tile_position out(-1, 3, 0);
    EXPECT_FALSE(Map_chunk::is_blocked(out, 1, 0));
}

TEST_F(Chunk_cache, LowestAndHighestBlocked) {
    // A cache can stand alone, without a chunk, when its areas are set by hand.
    Chunk_blocking_cache cache;
    cache.set_blocked_area(2, 2, 2, 2, 3, 2, true); // lifts 3, 4
    cache.set_blocked_area(2, 2, 2, 2, 9, 1, true);
    EXPECT_EQ(cache.get_lowest_blocked(0, 2, 2), 3);
    EXPECT_EQ(cache.get_lowest_blocked(5, 2, 2), 9);
    EXPECT_EQ(cache.get_lowest_blocked(10, 2, 2), -1);
    // The upward search returns the first blocked lift it meets. The downward one starts below the
    // given lift: lift 9 is itself blocked, yet the answer is 4, and from 3 there is nothing left.
    // Passing 16, one past the top lift, searches the whole column. Both give -1 when they find
    // nothing.
    EXPECT_EQ(cache.get_highest_blocked(9, 2, 2), 4);
    EXPECT_EQ(cache.get_highest_blocked(16, 2, 2), 9);
    EXPECT_EQ(cache.get_highest_blocked(3, 2, 2), -1);
}

// Counts the tiles the blocked tests visit by making each cache answer.
TEST_F(Chunk_cache, FootprintTestsOnlyTheNewTiles) {
    // Entry i of blocked is the verdict expected when blockers[i] is the one occupied tile. Tiles
    // the mover already covers and tiles outside its new footprint must not count.
    struct Case {
        Tile_position from, to;
        std::vector<std::pair<int, int>> blockers; // one blocked tile each run
        std::vector<bool> blocked;
    };
    // A 2 x 2 mover whose own tile is its south-east corner.
    const Case cases[] = {
        // East: only the new column x = 21 (rows 9, 10) counts.
        {{20, 10, 0},
         {21, 10, 0},
         {{21, 9}, {21, 10}, {20, 9}, {19, 10}, {22, 10}},
         {true, true, false, false, false}},
        // West: the new column x = 18.
        {{20, 10, 0},
         {19, 10, 0},
         {{18, 9}, {18, 10}, {19, 9}, {20, 10}},
         {true, true, false, false}},
        // South-east: new row 11 (x 20, 21) and column 21 above it (row 10).
        {{20, 10, 0},
         {21, 11, 0},
         {{20, 11}, {21, 11}, {21, 10}, {21, 9}, {19, 11}},
         {true, true, true, false, false}},
        // North across the world's edge: the new row is y = 3070.
        {{20, 0, 0},
         {20, 3071, 0},
         {{19, 3070}, {20, 3070}, {20, 0}, {20, 3071}},
         {true, true, false, false}},
    };
    for (const auto &t : cases) {
        for (size_t i = 0; i < t.blockers.size(); i++) {
            SCOPED_TRACE(t.to.tx * 10000 + t.to.ty * 10 + static_cast<int>(i));
            auto *b = place(post, t.blockers[i].first, t.blockers[i].second);
            // Copied for each run, because the test can write the new lift into the position it is
            // given.
            Tile_position to = t.to;
            EXPECT_EQ(Map_chunk::is_footprint_blocked(2, 2, 1, t.from, to, move_walk),
                      t.blocked[i]);
            // Taken out before the next run, otherwise two blockers would stand at once and the
            // verdict could come from the wrong one.
            b->remove_this(true);
            delete b;
        }
    }
}

TEST_F(Chunk_cache, FootprintTakesTheNewLiftAndRefusesTwoLifts) {
    // Stepping east onto a 2 x 2 block's top: both new tiles at lift 1.
    auto *b = place(block, 22, 10);
    Tile_position to(21, 10, 0);
    // From (20, 10) the new column x = 21 holds the block's west half.
    EXPECT_FALSE(Map_chunk::is_footprint_blocked(2, 2, 1, Tile_position(20, 10, 0), to, move_walk));
    EXPECT_EQ(to.tz, 1);
    // Half on the block, half on a post of height 2: two lifts.
    auto *p = place(post, 21, 11);
    Tile_position down(21, 11, 0);
    // The new tiles lie at different heights: (20, 10) and (20, 11) are open ground, (21, 10) is
    // the block's top at lift 1 and (21, 11) the post's top at lift 2. With a rise of 2 each would
    // be in reach by itself, so it is their disagreement that refuses the step.
    EXPECT_TRUE(
        Map_chunk::is_footprint_blocked(2, 2, 1, Tile_position(21, 9, 0), down, move_walk, 1, 2));
    int nl = -1;
    // (21, 9) is the north-west tile of the block's footprint, x 21..22 and y 9..10, whose tops
    // all lie at lift 1.
    EXPECT_FALSE(Map_chunk::is_volume_blocked(1, 0, 21, 9, 2, 2, nl, move_walk));
    EXPECT_EQ(nl, 1);
    for (auto *o : {b, p}) {
        o->remove_this(true);
        delete o;
    }
}

TEST_F(Chunk_cache, ADoorIsClosedWhenBothEndsAreBlocked) {
    struct Case {
        int shape;
        std::pair<int, int> end1, end2;
    };
    // The ends are the tiles just beyond the footprint. The 3 x 1 door at (20, 20) covers x
    // 18..20, so its ends are 17 and 21; the 1 x 2 door covers y 19..20, so its ends are 18 and
    // 21.
    const Case cases[] = {
        {door_ew, {17, 20}, {21, 20}}, // its run is along x
        {door_ns, {20, 18}, {20, 21}},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.shape);
        auto *d = place(t.shape, 20, 20);
        auto *a = place(post, t.end1.first, t.end1.second);
        // One blocked end is not enough; the second post below completes the pair.
        EXPECT_FALSE(d->is_closed_door());
        auto *b = place(post, t.end2.first, t.end2.second);
        EXPECT_TRUE(d->is_closed_door());
        EXPECT_FALSE(a->is_closed_door()); // not a door
        for (auto *o : {d, a, b}) {
            o->remove_this(true);
            delete o;
        }
    }
}

// An egg whose area, activity and hatch are set by the test.
struct Test_egg : Egg_object {
    // The area is assigned in the body, after the base constructor has run, so it replaces
    // whatever the base stored.
    Test_egg(const Rectangle &a, bool solid, int type = 0)
        : Egg_object(egg_shape, 0, 0, 0, 0, static_cast<unsigned char>(type)) {
        area = a;
        solid_area = solid;
    }
    // Left empty so that placing the egg in a chunk cannot recompute the area from criteria.
    void set_area() override {} // the test's own
    // Ignores the mover, the lift and the tile come from, which lets a test pass a null mover.
    bool is_active(Game_object *, int tx, int ty, int, int, int) override {
        return active && area.has_point(tx, ty);
    }
    // The counter and flag are updated before the callback, so a callback that looks at the egg
    // sees the present hatch counted.
    void hatch(Game_object *, bool now) override {
        hatches++;
        hatched_now = now;
        if (on_hatch)
            on_hatch();
    }
    bool active = true;
    int hatches = 0;
    bool hatched_now = false;
    std::function<void()> on_hatch;
};

TEST_F(Chunk_cache, EggsOfTheTileHatchInSlotOrder) {
    Map_chunk *c = map->get_chunk(0, 0);
    std::vector<std::unique_ptr<Test_egg>> eggs;
    std::vector<int> order;
    // Seventeen eggs are more than the sixteen egg bits of a tile, so the last ones share a bit
    // and must still be found, each once.
    for (int i = 0; i < 17; i++) {
        eggs.emplace_back(new Test_egg(Rectangle(0, 0, 4, 4), true));
        Test_egg *e = eggs.back().get();
        e->on_hatch = [&order, i] { order.push_back(i); };
        // The position within the chunk is set before add_egg, which does not take one.
        e->set_shape_pos(1, 1);
        c->add_egg(e);
    }
    // Its bit stays set; the egg itself declines when asked, and the others must go on in order.
    eggs[2]->active = false;
    // No need_cache here: adding an egg whose area covers the chunk has already built the cache.
    Chunk_blocking_cache *cache = c->get_cache();
    cache->activate_eggs(nullptr, c, 2, 2, 0, 9, 9, cache->get_egg_bits(2, 2), true);
    std::vector<int> expect;
    for (int i = 0; i < 17; i++)
        if (i != 2)
            expect.push_back(i);
    EXPECT_EQ(order, expect);
    EXPECT_TRUE(eggs[0]->hatched_now);
    // A hatch that replaces the chunk's cache ends the round.
    order.clear();
    // Egg 0 throws the cache away while that cache is still working through its eggs. Going on
    // would read slots of an object no longer in use, so the other fifteen active eggs must stay
    // silent.
    eggs[0]->on_hatch = [&] {
        order.push_back(0);
        c->cache_out();
        c->need_cache();
    };
    cache->activate_eggs(nullptr, c, 2, 2, 0, 9, 9, cache->get_egg_bits(2, 2), false);
    EXPECT_EQ(order, (std::vector<int>{0}));
    // Done through the chunk, since the old cache pointer is stale by now. The eggs have to leave
    // before their owners in the vector destroy them.
    for (auto &e : eggs)
        c->remove_egg(e.get());
}

TEST_F(Chunk_cache, EggsAroundAreTriedOnceAndNotFromInsideAHatch) {
    auto *mover = place(post, 3000, 10); // near the world's east edge
    // Each area spans the whole world, so the area never decides here; what does is the egg's own
    // tile and its type.
    Test_egg near(Rectangle(0, 0, 3072, 3072), true);
    Test_egg across(Rectangle(0, 0, 3072, 3072), true);
    Test_egg jukebox(Rectangle(0, 0, 3072, 3072), true, Egg_object::jukebox);
    Test_egg far(Rectangle(0, 0, 3072, 3072), true);
    // In chunk (188, 1) this is tile (3012, 20), 12 east and 10 south of the mover.
    near.set_shape_pos(4, 4);
    map->get_chunk(188, 1)->add(&near);
    across.set_shape_pos(4, 4);
    map->get_chunk(1, 0)->add(&across); // east of the square: x does not wrap
    jukebox.set_shape_pos(5, 5);
    map->get_chunk(188, 1)->add(&jukebox);
    // Tile (2400, 0), 600 tiles west of the mover and so out of reach.
    far.set_shape_pos(0, 0);
    map->get_chunk(150, 0)->add(&far);
    // North of the world's edge: the square wraps to the bottom rows.
    Test_egg wrapped(Rectangle(0, 0, 3072, 3072), true);
    // Tile (2994, 3058). Going north over the edge from y 10 it is 24 rows away.
    wrapped.set_shape_pos(2, 2);
    map->get_chunk(187, 191)->add(&wrapped);
    int nested = 0;
    // This egg is active wherever the mover stands, so if a call from inside a hatch could hatch
    // eggs, it would set itself off again without end.
    near.on_hatch = [&] {
        Map_chunk::try_eggs_around(mover, 3000, 10, 0, 2999, 10);
        nested = near.hatches;
    };
    Map_chunk::try_eggs_around(mover, 3000, 10, 0, 2999, 10);
    EXPECT_EQ(near.hatches, 1);
    EXPECT_EQ(nested, 1); // the nested call hatched nothing more
    EXPECT_EQ(wrapped.hatches, 1);
    EXPECT_EQ(jukebox.hatches, 0);
    EXPECT_EQ(far.hatches, 0);
    EXPECT_EQ(across.hatches, 0);
    // The eggs are local variables, so they must be out of their chunks before the test returns.
    for (Test_egg *e : {&near, &across, &jukebox, &far, &wrapped})
        e->get_chunk()->remove(e);
}

TEST_F(Chunk_cache, EggAreasByCriteria) {
    struct Case {
        const char *what;
        int criteria, distance, probability, type, x, y;
        Rectangle area;
        bool solid;
    };
    // A distance of 2 gives 2 * 2 + 1 = 5 tiles a side, and the far criterion adds one tile all
    // round, making 7. The cached-in area ignores its distance: it runs 32 tiles either way and is
    // clipped, not wrapped, so x from -22 up to 42 becomes 0 with width 42, and y from 3039 up to
    // 3103 stops at 3072 with height 33. The footpad takes the 1 x 2 shape's tiles, y 99..100.
    // Type matters too: the teleport is solid where a plain party_near egg marks just its border.
    const Case cases[] = {
        {"party near", Egg_object::party_near, 2, 100, 1, 100, 100, {98, 98, 5, 5}, false},
        {"avatar far", Egg_object::avatar_far, 2, 100, 1, 100, 100, {97, 97, 7, 7}, false},
        {"cached in, clipped at the corner",
         Egg_object::cached_in,
         5,
         100,
         1,
         10,
         3071,
         {0, 3039, 42, 33},
         true},
        {"footpad: the shape's footprint",
         Egg_object::party_footpad,
         9,
         100,
         1,
         100,
         100,
         {100, 99, 1, 2},
         false},
        {"external, short distance",
         Egg_object::external_criteria,
         1,
         100,
         1,
         100,
         100,
         {99, 99, 5, 5},
         false},
        {"something on", Egg_object::something_on, 0, 100, 1, 100, 100, {100, 100, 1, 1}, true},
        {"teleport: solid",
         Egg_object::party_near,
         1,
         100,
         Egg_object::teleport,
         100,
         100,
         {99, 99, 3, 3},
         true},
        {"never hatching: empty", Egg_object::party_near, 2, 0, 1, 100, 100, {0, 0, 0, 0}, false},
        {"a path: empty",
         Egg_object::party_near,
         2,
         100,
         Egg_object::path,
         100,
         100,
         {0, 0, 0, 0},
         false},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        Egg_word word;
        word.type = t.type;
        word.criteria = t.criteria;
        word.distance = t.distance;
        // Split into chunk and tile: y 3071 is tile 15 of chunk row 191.
        Egg_object egg(door_ns, 0, t.x % 16, t.y % 16, 0, word, t.probability, 0, 0);
        Map_chunk *c = map->get_chunk(t.x / 16, t.y / 16);
        c->add_egg(&egg);
        // Looked at only once the egg is in its chunk, because the area is in world tiles and
        // depends on which chunk that is.
        EXPECT_EQ(egg.get_area(), t.area);
        EXPECT_EQ(egg.is_solid_area(), t.solid);
        c->remove_egg(&egg);
    }
}

TEST_F(Chunk_cache, AnEggsAreaFollowsItWhereverItGoes) {
    Egg_word word;
    word.type = 1;
    word.criteria = Egg_object::something_on; // solid area
    word.distance = 2;
    auto *egg = new Egg_object(door_ns, 0, 0, 0, 0, word, 100, 0, 0);
    Map_chunk *east = map->get_chunk(2, 0);
    // The neighbour has its cache before the egg arrives, so the move must update it in place.
    east->need_cache();
    egg->move(30, 5, 0); // area 28..32: reaches into the chunk east
    EXPECT_EQ(egg->get_area(), Rectangle(28, 3, 5, 5));
    // Tile 0 of chunk column 2 is world x 32, the last column of the area.
    EXPECT_NE(east->get_cache()->get_egg_bits(0, 5), 0u);
    EXPECT_NE(map->get_chunk(1, 0)->get_cache()->get_egg_bits(13, 5), 0u);
    // The new area, x 58..62 and y 38..42, lies wholly in chunk (3, 2). The bits in both former
    // chunks must go, not just those in the egg's own.
    egg->move(60, 40, 0);
    EXPECT_EQ(east->get_cache()->get_egg_bits(0, 5), 0u);
    EXPECT_EQ(map->get_chunk(1, 0)->get_cache()->get_egg_bits(13, 5), 0u);
    EXPECT_NE(map->get_chunk(3, 2)->get_cache()->get_egg_bits(12, 8), 0u);
    // Refused: outside the world it stays put.
    egg->move(-1, 40, 0);
    EXPECT_EQ(egg->get_tile(), Tile_position(60, 40, 0));
    // Leaving by the plain way still empties every cache.
    egg->remove_this(true);
    EXPECT_EQ(map->get_chunk(3, 2)->get_cache()->get_egg_bits(12, 8), 0u);
    // A slot is emptied, not erased, so the other eggs keep their slot numbers and bits.
    for (Egg_object *e : map->get_chunk(3, 2)->get_cache()->get_eggs())
        EXPECT_EQ(e, nullptr);
    delete egg;
}

// What a cache says of every tile: the counters and which eggs cover it.
std::vector<uint64_t> snapshot(Chunk_blocking_cache *cache) {
    std::vector<uint64_t> v;
    for (int ty = 0; ty < 16; ty++)
        for (int tx = 0; tx < 16; tx++) {
            uint64_t word = 0;
            // Each counter is at most 3 and fits two bits, so sixteen lifts pack into 32 bits
            // without overlap.
            for (int l = 0; l < 16; l++)
                word |= static_cast<uint64_t>(cache->get_blocked_count(tx, ty, l)) << (2 * l);
            v.push_back(word);
            unsigned bits = cache->get_egg_bits(tx, ty);
            uint64_t eggs = 0;
            // The addresses are combined by exclusive or, which does not depend on order: a
            // rebuilt cache may give the same eggs other slots. Slots from 15 on are left out
            // because they share one bit, which cannot tell which of them covers the tile.
            for (size_t i = 0; i < cache->get_eggs().size() && i < 15; i++)
                if ((bits >> i) & 1)
                    eggs ^= reinterpret_cast<uintptr_t>(cache->get_eggs()[i]);
            v.push_back(eggs);
        }
    v.push_back(cache->get_doors().size());
    return v;
}

TEST_F(Chunk_cache, ACacheBuiltLateEqualsOneKeptAllAlong) {
    // Chunk (1, 1) keeps its cache from the start; neighbours east, south
    // and south-east reach into it, and eggs from two chunks away cover it.
    Map_chunk *c = map->get_chunk(1, 1);
    c->need_cache();
    // The chunk covers tiles 16..31 both ways. A 2 x 2 block at (32, 20) covers x 31..32 and so
    // reaches its column 15; the one at (20, 32) reaches row 15 at lift 1, and the one at (32, 32)
    // just the corner. The door is not solid and adds to the list of doors.
    std::vector<Ireg_game_object *> objs = {
        place(block, 20, 20),    place(post, 21, 22, 3), place(block, 32, 20), // from the east
        place(block, 20, 32, 1), place(block, 32, 32),   place(door, 25, 25),  place(tall, 30, 31)};
    // Covers x 10..39 and y 12..19, border only, so what crosses this chunk is the bottom row, y
    // 19. The egg itself sits at tile (48, 48).
    Test_egg egg(Rectangle(10, 12, 30, 8), false);
    egg.set_shape_pos(0, 0);
    map->get_chunk(3, 3)->add_egg(&egg);
    Test_egg own(Rectangle(18, 18, 3, 3), true);
    own.set_shape_pos(2, 2);
    c->add_egg(&own);
    std::vector<uint64_t> kept = snapshot(c->get_cache());
    EXPECT_EQ(c->get_cache()->get_blocked_count(15, 3, 0), 1);  // from the east chunk
    EXPECT_EQ(c->get_cache()->get_blocked_count(3, 15, 1), 1);  // from the south chunk
    EXPECT_EQ(c->get_cache()->get_blocked_count(15, 15, 0), 1); // from the south-east
    // After this nothing of the old cache is left, and the rebuild has to find again the objects
    // and eggs that reach in from other chunks.
    c->cache_out();
    EXPECT_EQ(c->get_cache(), nullptr);
    c->need_cache();
    EXPECT_EQ(snapshot(c->get_cache()), kept);
    // Removing what reaches in after the rebuild leaves nothing behind.
    objs[2]->remove_this(true);
    objs[4]->remove_this(true);
    EXPECT_EQ(c->get_cache()->get_blocked_count(15, 3, 0), 0);
    EXPECT_EQ(c->get_cache()->get_blocked_count(15, 15, 0), 0);
    map->get_chunk(3, 3)->remove_egg(&egg);
    c->remove_egg(&own);
    for (int ty = 0; ty < 16; ty++)
        for (int tx = 0; tx < 16; tx++)
            EXPECT_EQ(c->get_cache()->get_egg_bits(tx, ty), 0u);
    // Two of the objects were taken out above, so only those still in the world are removed before
    // all are deleted.
    for (auto *o : objs)
        if (o->in_world())
            o->remove_this(true);
    for (auto *o : objs)
        delete o;
}

TEST_F(Chunk_cache, AnEggsAreaLeavesNeighbourCachesWhenItsOwnChunkHasNone) {
    Map_chunk *next = map->get_chunk(1, 0);
    next->need_cache();
    // Spans x 10..19, across the border at 16; tile (2, 3) of the next chunk is world tile (18,
    // 3).
    Test_egg egg(Rectangle(10, 2, 10, 3), true);
    egg.set_shape_pos(4, 4);
    Map_chunk *home = map->get_chunk(0, 0);
    home->add_egg(&egg);
    EXPECT_NE(next->get_cache()->get_egg_bits(2, 3), 0u);
    // The home chunk loses its cache, but the neighbour's still holds the egg. Removal must clear
    // that one too, or its slot would keep pointing at an egg that is gone.
    home->cache_out();
    home->remove_egg(&egg);
    EXPECT_EQ(next->get_cache()->get_egg_bits(2, 3), 0u);
    EXPECT_EQ(next->get_cache()->get_eggs()[0], nullptr);
}

} // namespace
