#include "objects/chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/egg.h"
#include "objects/iregobj.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    flat = 200,
    cube = 201,
    wide = 202,
    roof = 203,
    marker = 180,
    qm_marker = 941,
    solid2 = 204
};

class Chunks : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(0);
        w.shape(flat);
        auto &c = w.shape(cube);
        c.ztiles = 1;
        c.rle = {World_fixture::box(16, 16)}; // screen areas of neighbours overlap
        auto &wd = w.shape(wide);
        wd.xtiles = wd.ytiles = 2;
        wd.ztiles = 1;
        w.shape(roof).tfa[2] = World_fixture::tfa2_roof;
        w.shape(roof).ztiles = 1;
        w.shape(marker).xtiles = 2;
        w.shape(marker).ytiles = 2;
        w.shape(qm_marker);
        auto &s = w.shape(solid2);
        s.xtiles = s.ytiles = 2;
        s.ztiles = 2;
        s.tfa[0] = World_fixture::tfa0_solid;
        w.build();
        map = w.gwin()->get_map();
    }
    void TearDown() override {
        Quarn_Game = FIRST_GAME_PART;
        Ticks::use_real();
    }
    Ireg_game_object *place(int shape, int x, int y, int lift = 0, int frame = 0) {
        auto *obj = new Ireg_game_object(shape, frame, 0, 0);
        obj->move(x, y, lift);
        return obj;
    }
    static std::vector<Game_object *> list_of(Map_chunk *c) {
        std::vector<Game_object *> v;
        Object_iterator next(c->get_objects());
        while (Game_object *o = next.get_next())
            v.push_back(o);
        return v;
    }
    struct Counters {
        int below, right, below_right;
        bool operator==(const Counters &o) const {
            return below == o.below && right == o.right && below_right == o.below_right;
        }
    };
    Counters counters(int cx, int cy) {
        Map_chunk *c = map->get_chunk(cx, cy);
        return {c->get_from_below(), c->get_from_right(), c->get_from_below_right()};
    }

    World_fixture w;
    Game_map *map = nullptr;
};

TEST_F(Chunks, OneElementRingAndBackToEmpty) {
    auto *obj = place(flat, 20, 20);
    Map_chunk *c = map->get_chunk(1, 1);
    EXPECT_EQ(c->get_objects().get_first(), obj);
    EXPECT_EQ(obj->get_next(), obj);
    EXPECT_EQ(obj->get_prev(), obj);
    EXPECT_EQ(c->remove(obj), nullptr);
    EXPECT_TRUE(c->get_objects().is_empty());
    EXPECT_EQ(obj->get_cx(), 255);
    EXPECT_EQ(obj->get_cy(), 255);
    delete obj;
}

TEST_F(Chunks, FlatsFirstInOrderThenNonFlatsNewestFirst) {
    auto *f1 = place(flat, 20, 20);
    auto *n1 = place(cube, 21, 20);
    auto *f2 = place(flat, 22, 20);
    auto *n2 = place(cube, 23, 24);
    auto *f3 = place(flat, 24, 20);
    auto *lifted = place(flat, 25, 20, 1); // a flat shape above the ground is not flat
    Map_chunk *c = map->get_chunk(1, 1);
    EXPECT_EQ(list_of(c), (std::vector<Game_object *>{f1, f2, f3, lifted, n2, n1}));
    EXPECT_EQ(c->get_first_nonflat(), lifted);
    c->remove(lifted);
    EXPECT_EQ(c->get_first_nonflat(), n2);
    c->remove(n2);
    c->remove(n1);
    EXPECT_EQ(c->get_first_nonflat(), nullptr);
    for (auto *o : {lifted, n2, n1})
        delete o;
}

TEST_F(Chunks, PaintDependenciesNameEachOtherAndAreDroppedOnRemove) {
    auto *a = place(cube, 20, 20);
    auto *b = place(cube, 21, 20); // east of a: painted after it
    auto *c = place(cube, 20, 21); // south of a
    EXPECT_EQ(b->get_paint_before(), (Object_vector{a}));
    EXPECT_EQ(c->get_paint_before(), (Object_vector{b, a})); // south-west of b: after it too
    EXPECT_EQ(a->get_paint_after().front(), b);
    a->remove_this(true);
    for (Game_object *o : {static_cast<Game_object *>(b), static_cast<Game_object *>(c)})
        for (Game_object *dep : o->get_paint_before())
            EXPECT_NE(dep, a);
    EXPECT_TRUE(a->get_paint_before().empty());
    EXPECT_TRUE(a->get_paint_after().empty());
    delete a;
}

TEST_F(Chunks, DependenciesReachAcrossChunkEdges) {
    // In chunk (2, 1) at its west column: reaches into chunk (1, 1).
    auto *east = place(cube, 32, 20);
    EXPECT_EQ(counters(1, 1), (Counters{0, 1, 0}));
    // An object of chunk (1, 1) right beside it is compared with it.
    auto *west = place(cube, 31, 20);
    EXPECT_EQ(east->get_paint_before(), (Object_vector{west}));
    EXPECT_EQ(west->get_paint_after(), (Object_vector{east}));
}

TEST_F(Chunks, MovesAcrossChunkSuperchunkAndWorldEdges) {
    auto *obj = place(cube, 15, 15);
    struct Step {
        int x, y, cx, cy;
    };
    const Step steps[] = {
        {16, 16, 1, 1},         // the next chunk
        {256, 255, 16, 15},     // the next superchunk
        {3071, 3071, 191, 191}, // the world's last tile
        {0, 0, 0, 0},           // round the wrap
    };
    Map_chunk *prev = map->get_chunk(0, 0);
    for (const auto &t : steps) {
        SCOPED_TRACE(t.x);
        obj->move(t.x, t.y, 2);
        Map_chunk *c = map->get_chunk(t.cx, t.cy);
        EXPECT_EQ(list_of(c), (std::vector<Game_object *>{obj}));
        if (prev != c) {
            EXPECT_TRUE(list_of(prev).empty());
        }
        EXPECT_EQ(obj->get_tile(), Tile_position(t.x, t.y, 2));
        prev = c;
    }
}

TEST_F(Chunks, OverlapCountersComeBackAfterRemove) {
    struct Case {
        int x, y;
        Counters west, northwest, north;
    };
    // chunk (1, 1) starts at tile (16, 16)
    const Case cases[] = {
        {16, 16, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, // reaches west and north
        {16, 20, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}}, // west only
        {20, 16, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, // north only
        {20, 20, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.x * 100 + t.y);
        auto *obj = place(wide, t.x, t.y);
        EXPECT_EQ(counters(0, 1), t.west);
        EXPECT_EQ(counters(0, 0), t.northwest);
        EXPECT_EQ(counters(1, 0), t.north);
        obj->remove_this(true);
        for (auto cc : {std::pair<int, int>{0, 1}, {0, 0}, {1, 0}})
            EXPECT_EQ(counters(cc.first, cc.second), (Counters{0, 0, 0}));
        delete obj;
    }
    // At tile x 0 of chunk column 0 a 1 x 1 object reaches nowhere.
    auto *edge = place(cube, 0, 5);
    EXPECT_EQ(counters(191, 0), (Counters{0, 0, 0}));
    auto *inner = place(cube, 16, 5); // tile x 0 < extent 1: reaches west
    EXPECT_EQ(counters(0, 0), (Counters{0, 1, 0}));
    (void)edge;
    (void)inner;
}

TEST_F(Chunks, ChangingAListWhileIteratingWarnsAndStillChanges) {
    auto *a = place(flat, 20, 20);
    Map_chunk *c = map->get_chunk(1, 1);
    testing::internal::CaptureStderr();
    Game_object *b;
    {
        Object_iterator next(c->get_objects());
        b = place(flat, 21, 20);
        c->remove(a);
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Danger! Danger! Object list modified while being iterated.\n"),
              std::string::npos);
    EXPECT_EQ(list_of(c), (std::vector<Game_object *>{b}));
    delete a;
}

TEST_F(Chunks, DungeonLevelsByGamePart) {
    struct Case {
        int game, shape, frame;
        int expect;
    };
    const Case cases[] = {
        {FIRST_GAME_PART, marker, 0, 3},  // the marker's lift
        {SECOND_GAME_PART, marker, 0, 5}, // always 5
        {FIRST_GAME_PART, qm_marker, 0, 0},
        {SECOND_GAME_PART, qm_marker, 0, 5},
    };
    int cx = 4;
    for (const auto &t : cases) {
        SCOPED_TRACE(cx);
        Quarn_Game = t.game;
        place(t.shape, cx * 16 + 5, 5 * 16 + 5, 3, t.frame);
        Map_chunk *c = map->get_chunk(cx, 5);
        c->setup_dungeon_levels();
        EXPECT_EQ(c->is_dungeon(5, 5), t.expect);
        EXPECT_EQ(c->is_dungeon(4, 4), t.expect); // footprint 2 x 2
        if (t.shape == qm_marker && t.expect)
            EXPECT_EQ(c->is_dungeon(15, 15), 5); // frame 0 marks the whole chunk
        else
            EXPECT_EQ(c->is_dungeon(6, 6), 0);
        cx++;
    }
}

TEST_F(Chunks, RoofsCountInsideOrOutside) {
    place(roof, 40, 40);
    Map_chunk *c = map->get_chunk(2, 2);
    EXPECT_EQ(c->get_roofs_outside(), 1);
    place(marker, 45, 45, 2); // marks (44..45, 44..45)
    c->setup_dungeon_levels();
    auto *inside = place(roof, 45, 44);
    EXPECT_EQ(c->get_roofs_inside(), 1);
    EXPECT_EQ(c->get_roofs_outside(), 1);
    inside->remove_this(true);
    EXPECT_EQ(c->get_roofs_inside(), 0);
    delete inside;
}

TEST_F(Chunks, FindInAreaMatchesShapeFrameAndTile) {
    place(cube, 15, 15);
    place(cube, 16, 16);
    place(cube, 17, 16, 0, 1); // other frame
    place(flat, 16, 17);
    Object_vector found;
    EXPECT_EQ(Map_chunk::find_in_area(found, Rectangle(14, 14, 4, 4), cube, 0), 2);
    EXPECT_EQ(found.size(), 2u);
    found.clear();
    EXPECT_EQ(Map_chunk::find_in_area(found, Rectangle(16, 16, 4, 4), cube, 0), 1);
}

TEST_F(Chunks, BlockingCacheFollowsAddAndRemove) {
    Map_chunk *c = map->get_chunk(1, 1);
    c->set_cache(std::unique_ptr<Chunk_blocking_cache>(new Chunk_blocking_cache()));
    auto *obj = place(solid2, 20, 20, 1);
    Chunk_blocking_cache *cache = c->get_cache();
    for (int l : {1, 2})
        for (int t : {3, 4})
            EXPECT_EQ(cache->get_blocked_count(t, t, l), 1);
    EXPECT_EQ(cache->get_blocked_count(4, 4, 3), 0);
    EXPECT_EQ(cache->get_blocked_count(4, 4, 0), 0);
    obj->remove_this(true);
    EXPECT_EQ(cache->get_blocked_count(4, 4, 1), 0);
    delete obj;
}

TEST_F(Chunks, IregObjectsSumTheirRecordSizes) {
    place(flat, 20, 20);
    place(cube, 21, 20);
    Object_vector objs, actors;
    EXPECT_EQ(map->get_chunk(1, 1)->get_ireg_objects(objs, actors), 22);
    EXPECT_EQ(objs.size(), 2u);
    EXPECT_TRUE(actors.empty());
}

// An egg whose area is set by hand (eggs compute theirs from criteria).
struct Area_egg : Egg_object {
    Area_egg(const Rectangle &a, bool solid)
        : Egg_object(flat, 0, 0, 0, 0, static_cast<unsigned char>(0)) {
        area = a;
        solid_area = solid;
    }
    void set_area() override {} // set by hand
};

TEST_F(Chunks, EggAreasFillTheEggBits) {
    struct Case {
        Rectangle area;
        bool solid;
        std::vector<std::pair<int, int>> marked, clear; // world tiles
    };
    const Case cases[] = {
        // A border only: corners and edges, not the inside.
        {Rectangle(2, 2, 4, 3), false, {{2, 2}, {5, 2}, {2, 3}, {5, 4}, {3, 4}}, {{3, 3}, {4, 3}}},
        {Rectangle(2, 2, 4, 3), true, {{3, 3}, {4, 3}, {2, 2}}, {{6, 3}}},
        // Height 1: the top and bottom rows coincide, no columns.
        {Rectangle(2, 2, 4, 1), false, {{2, 2}, {5, 2}}, {{2, 3}, {2, 1}}},
        // Across a chunk edge: both chunks' caches carry it.
        {Rectangle(14, 3, 4, 1), false, {{14, 3}, {15, 3}, {16, 3}, {17, 3}}, {{18, 3}}},
        {Rectangle(2, 2, 0, 3), true, {}, {{2, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.area.x * 100 + c.area.w * 10 + c.area.h);
        auto *egg = new Area_egg(c.area, c.solid);
        egg->set_shape_pos(4, 4);
        egg->set_lift(0);
        Map_chunk *home = map->get_chunk(0, 0);
        home->add_egg(egg);
        auto bits = [&](int x, int y) {
            Chunk_blocking_cache *cache = map->get_chunk(x / 16, y / 16)->need_cache();
            return cache->get_egg_bits(x % 16, y % 16);
        };
        for (auto t : c.marked)
            EXPECT_EQ(bits(t.first, t.second), 1u) << t.first << "," << t.second;
        for (auto t : c.clear)
            EXPECT_EQ(bits(t.first, t.second), 0u) << t.first << "," << t.second;
        // Every part is cleared again, also where strips share a chunk.
        home->remove_egg(egg);
        for (auto t : c.marked)
            EXPECT_EQ(bits(t.first, t.second), 0u) << t.first << "," << t.second;
        EXPECT_EQ(egg->get_cx(), 255);
        delete egg;
    }
}

TEST_F(Chunks, SixteenthEggSharesBitFifteen) {
    Map_chunk *home = map->get_chunk(0, 0);
    std::vector<Area_egg *> eggs;
    for (int i = 0; i < 17; i++) {
        eggs.push_back(new Area_egg(Rectangle(1, 1, 3, 3), true));
        home->add_egg(eggs.back());
    }
    Chunk_blocking_cache *cache = home->get_cache();
    EXPECT_EQ(cache->get_egg_bits(2, 2), 0xffffu);
    // Slots 15 and 16 share bit 15: it stays until both are gone.
    home->remove_egg(eggs[15]);
    EXPECT_EQ(cache->get_egg_bits(2, 2), 0xffffu);
    home->remove_egg(eggs[16]);
    EXPECT_EQ(cache->get_egg_bits(2, 2), 0x7fffu);
    home->remove_egg(eggs[3]);
    EXPECT_EQ(cache->get_egg_bits(2, 2), 0x7ff7u);
    // The freed slot goes to the next egg.
    auto *late = new Area_egg(Rectangle(0, 0, 1, 1), true);
    home->add_egg(late);
    EXPECT_EQ(cache->get_eggs()[3], late);
    EXPECT_EQ(cache->get_egg_bits(0, 0), 1u << 3);
    eggs.push_back(late);
    for (Area_egg *e : eggs) {
        if (e->in_world())
            home->remove_egg(e);
        delete e;
    }
}

TEST_F(Chunks, CacheBuiltOnDemandCoversNeighboursFootprints) {
    // A 2 x 2 solid object at tile x 16 reaches back into chunk 0.
    auto *obj = place(solid2, 16, 5, 0);
    Chunk_blocking_cache *c1 = map->get_chunk(1, 0)->need_cache();
    EXPECT_EQ(c1->get_blocked_count(0, 5, 1), 1);
    // Chunk 0's cache, built later, still counts the part reaching into it.
    EXPECT_EQ(map->get_chunk(0, 0)->get_cache(), nullptr);
    Chunk_blocking_cache *c0 = map->get_chunk(0, 0)->need_cache();
    EXPECT_EQ(c0->get_blocked_count(15, 4, 0), 1);
    EXPECT_EQ(map->get_chunk(1, 0)->get_lowest_blocked_above(0, 5, 0), 31);
    EXPECT_EQ(map->get_chunk(0, 0)->get_lowest_blocked_above(15, 5, -4), 0);
    obj->remove_this(true);
    EXPECT_EQ(c0->get_blocked_count(15, 4, 0), 0);
    delete obj;
}

// Many overlapping objects added, moved, removed and given other frames:
// after every step each object's paint lists equal those of a plain model
// that compares every new non-flat object with every non-flat object of
// the chunks it is to be ordered against, by walking their lists.
class Dense_chunks : public ::testing::Test {
protected:
    enum {
        small = 210,    // 1 x 1 x 1, three frames of other sizes
        big = 211,      // 2 x 2 x 2, occludes
        tall = 212,     // 1 x 3 x 4, occludes
        thin = 213,     // height 0: flat on the ground only
        longer = 214,   // 3 x 1 x 1; frame 32 is the reflection
        frameless = 300 // no frames: an empty area at the world's corner
    };
    void SetUp() override {
        Ticks::use_virtual(0);
        auto &s = w.shape(small);
        s.ztiles = 1;
        s.rle = {World_fixture::box(16, 16), World_fixture::box(40, 12),
                 World_fixture::box(10, 36)};
        auto &b = w.shape(big);
        b.xtiles = b.ytiles = b.ztiles = 2;
        b.occludes = true;
        b.rle = {World_fixture::box(32, 32), World_fixture::box(24, 48)};
        auto &t = w.shape(tall);
        t.ytiles = 3;
        t.ztiles = 4;
        t.occludes = true;
        t.rle = {World_fixture::box(20, 60), World_fixture::box(30, 30)};
        w.shape(thin).rle = {World_fixture::box(16, 16), World_fixture::box(24, 8)};
        auto &l = w.shape(longer);
        l.xtiles = 3;
        l.ztiles = 1;
        l.rle.assign(33, World_fixture::box(40, 16));
        l.rle[32] = World_fixture::box(16, 40);
        w.build();
        map = w.gwin()->get_map();
    }
    void TearDown() override { Ticks::use_real(); }

    struct Lists {
        Object_vector before, after;
    };
    static void enter(Object_vector &vec, Game_object *o) {
        for (auto &slot : vec)
            if (!slot) {
                slot = o;
                return;
            }
        vec.push_back(o);
    }
    static void erase_first(Object_vector &vec, Game_object *o) {
        auto it = std::find(vec.begin(), vec.end(), o);
        if (it != vec.end())
            vec.erase(it);
    }
    // The model's side of Map_chunk::remove.
    void model_remove(Game_object *obj) {
        Lists &l = model[obj];
        for (Game_object *o : l.before)
            erase_first(model[o].after, obj);
        for (Game_object *o : l.after)
            erase_first(model[o].before, obj);
        l = Lists();
    }
    // The model's side of Map_chunk::add, once the object is in its chunk.
    void model_add(Game_object *obj) {
        Lists &mine = model[obj];
        const Paint_order_record &rec = obj->get_order_record();
        if (rec.tz == 0 && rec.zs == 0)
            return;
        auto against = [&](Map_chunk *c) {
            Game_object *first = c->get_objects().get_first();
            for (Game_object *o = c->get_first_nonflat(); o;) {
                if (o != obj) {
                    int cmp = obj->compare_render_order(obj->get_order_record(), o);
                    if (cmp == -1) {
                        enter(model[o].before, obj);
                        enter(mine.after, o);
                    } else if (cmp == 1) {
                        enter(mine.before, o);
                        enter(model[o].after, obj);
                    }
                }
                o = o->get_next();
                if (o == first)
                    break;
            }
        };
        const int cx = obj->get_cx(), cy = obj->get_cy();
        Map_chunk *home = map->get_chunk(cx, cy);
        against(home);
        if (home->get_from_below())
            against(map->get_chunk(cx, (cy + 1) % c_num_chunks));
        if (home->get_from_right())
            against(map->get_chunk((cx + 1) % c_num_chunks, cy));
        if (home->get_from_below_right())
            against(map->get_chunk((cx + 1) % c_num_chunks, (cy + 1) % c_num_chunks));
        bool west = obj->get_tx() < rec.xs && cx > 0, north = obj->get_ty() < rec.ys && cy > 0;
        if (west)
            against(map->get_chunk(cx - 1, cy));
        if (west && north)
            against(map->get_chunk(cx - 1, cy - 1));
        if (north)
            against(map->get_chunk(cx, cy - 1));
    }
    // A small seeded generator of the test's own, so the steps never change.
    int next(int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    }
    void move_somewhere(Game_object *obj) {
        if (obj->in_world())
            model_remove(obj);
        obj->move(base + next(36), base + next(36), next(9));
        model_add(obj);
    }
    Game_object *make() {
        static const int shapes[] = {small, small, big, tall, thin, longer, frameless};
        int sh = shapes[next(frameless_too ? 7 : 6)];
        int frames = sh == small ? 3 : sh == longer ? 33 : 2;
        int fr = next(frames);
        if (sh == longer)
            fr = next(2) ? 32 : 0;
        auto *obj = new Ireg_game_object(sh, fr, 0, 0);
        live.push_back(obj);
        move_somewhere(obj);
        return obj;
    }
    // Every live object's lists against the model's; answers the number
    // of dependencies, each counted once.
    size_t check() {
        size_t deps = 0, wrong = 0;
        for (Game_object *o : live) {
            const Lists &l = model[o];
            if (o->get_paint_before() != l.before || o->get_paint_after() != l.after) {
                if (wrong++ == 0)
                    ADD_FAILURE() << "lists of the object at " << o->get_tile().tx << ", "
                                  << o->get_tile().ty << ", " << o->get_tile().tz
                                  << " differ from the model's";
            }
            deps += l.before.size();
        }
        EXPECT_EQ(wrong, 0u);
        return deps;
    }

    // Objects added, moved, removed and given new frames at random within
    // 36 x 36 tiles from (base, base).
    void scramble() {
        for (int i = 0; i < 500; i++)
            make();
        size_t deps = check();
        EXPECT_GT(deps, 1500u); // dense enough to order most neighbours
        for (int step = 0; step < 600; step++) {
            Game_object *obj = live[static_cast<size_t>(next(static_cast<int>(live.size())))];
            switch (next(5)) {
                case 0:
                case 1:
                    move_somewhere(obj);
                    break;
                case 2: { // a new frame in place changes the screen area
                    int sh = obj->get_shapenum();
                    int frames = sh == small ? 3 : sh == longer || sh == frameless ? 1 : 2;
                    obj->set_frame((obj->get_framenum() % 32 + 1) % frames);
                    break;
                }
                case 3:
                    model_remove(obj);
                    obj->remove_this(true);
                    live.erase(std::find(live.begin(), live.end(), obj));
                    model.erase(obj);
                    delete obj;
                    break;
                default:
                    make();
                    break;
            }
            if (step % 50 == 49)
                check();
            if (::testing::Test::HasFailure())
                return;
        }
        check();
    }

    // Objects added, then a few of them walking one tile at a time (across
    // chunk borders too), up and down a little, checked after every step.
    void walk_among(int objects) {
        for (int i = 0; i < objects; i++)
            make();
        check();
        for (int walker = 0; walker < 6; walker++) {
            Game_object *obj = live[static_cast<size_t>(next(static_cast<int>(live.size())))];
            for (int step = 0; step < 80; step++) {
                Tile_position t = obj->get_tile();
                int tx = std::clamp(t.tx + next(3) - 1, base, base + 35);
                int ty = std::clamp(t.ty + next(3) - 1, base, base + 35);
                int tz = std::clamp(t.tz + (next(4) == 0 ? next(3) - 1 : 0), 0, 8);
                model_remove(obj);
                obj->move(tx, ty, tz);
                model_add(obj);
                check();
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }

    // A walker stepping a tile at a time while the objects next to it get
    // other frames, go away or come, between its steps: what a chunk keeps
    // of the walker's last steps must follow every such change.
    void walk_while_others_change(int objects) {
        for (int i = 0; i < objects; i++)
            make();
        check();
        Game_object *walker = live[static_cast<size_t>(next(static_cast<int>(live.size())))];
        for (int step = 0; step < 400; step++) {
            Tile_position t = walker->get_tile();
            int tx = std::clamp(t.tx + next(3) - 1, base, base + 35);
            int ty = std::clamp(t.ty + next(3) - 1, base, base + 35);
            model_remove(walker);
            walker->move(tx, ty, t.tz);
            model_add(walker);
            check();
            // One whose area is within a few pixels of the walker's.
            Rectangle reach = walker->get_order_record().area;
            reach.enlarge(8);
            Game_object *near = nullptr;
            const size_t from = static_cast<size_t>(next(static_cast<int>(live.size())));
            for (size_t k = 0; k < live.size() && !near; k++) {
                Game_object *o = live[(from + k) % live.size()];
                if (o != walker &&
                    Paint_order_record::areas_meet(reach, o->get_order_record().area))
                    near = o;
            }
            switch (next(4)) {
                case 0: // a new frame in place, no relinking
                    if (near) {
                        int sh = near->get_shapenum();
                        int frames = sh == small ? 3 : sh == longer || sh == frameless ? 1 : 2;
                        near->set_frame((near->get_framenum() % 32 + 1) % frames);
                    }
                    break;
                case 1: // gone, without anything added after it
                    if (near) {
                        model_remove(near);
                        near->remove_this(true);
                        live.erase(std::find(live.begin(), live.end(), near));
                        model.erase(near);
                        delete near;
                    }
                    break;
                case 2:
                    make();
                    break;
                default:
                    break;
            }
            if (::testing::Test::HasFailure())
                return;
        }
        check();
    }

    World_fixture w;
    Game_map *map = nullptr;
    int base = 10;
    bool frameless_too = false;
    unsigned seed = 7;
    std::vector<Game_object *> live;
    std::map<Game_object *, Lists> model;
};

TEST_F(Dense_chunks, DependenciesEqualThoseOfComparingEveryPair) {
    // Chunk columns and rows 0 (which reach nowhere) to 2.
    scramble();
}

TEST_F(Dense_chunks, DependenciesEqualThoseOfComparingEveryPairFarFromTheCorner) {
    // Around chunk 40, with objects of no frame among them, whose empty
    // areas lie at the world's corner, far from their chunks.
    base = 40 * c_tiles_per_chunk;
    frameless_too = true;
    scramble();
}

TEST_F(Dense_chunks, DependenciesEqualThoseOfComparingEveryPairAfterSteps) {
    walk_among(300);
}

TEST_F(Dense_chunks, DependenciesEqualThoseOfComparingEveryPairAfterStepsAmongFew) {
    // Chunks with few areas, or none left, that the new area misses.
    walk_among(25);
}

TEST_F(Dense_chunks, DependenciesEqualThoseOfComparingEveryPairWhileNeighboursChange) {
    walk_while_others_change(200);
}

TEST_F(Dense_chunks, AStepOrdersAgainstANeighboursNewFrameAndNotAgainstOneGone) {
    // A walker going back and forth beside an object whose other frame
    // reaches over both of the walker's tiles; then the object goes.
    auto *walker = new Ireg_game_object(small, 0, 0, 0);
    auto *other = new Ireg_game_object(small, 0, 0, 0);
    live = {walker, other};
    other->move(23, 20, 0);
    model_add(other);
    walker->move(20, 20, 0);
    model_add(walker);
    auto steps = [&] {
        for (int step = 0; step < 4; step++) {
            model_remove(walker);
            walker->move(step % 2 ? 20 : 21, 20, 0);
            model_add(walker);
            check();
        }
    };
    for (int frame : {1, 0, 1}) {
        steps();
        other->set_frame(frame);
    }
    steps();
    EXPECT_FALSE(walker->get_paint_after().empty()); // the wide frame meets the walker
    model_remove(other);
    other->remove_this(true);
    live.pop_back();
    model.erase(other);
    delete other;
    steps();
    EXPECT_TRUE(walker->get_paint_after().empty());
}

TEST_F(Dense_chunks, DependenciesEqualThoseOfComparingEveryPairAfterStepsFarFromTheCorner) {
    base = 40 * c_tiles_per_chunk;
    frameless_too = true;
    walk_among(60);
}

} // namespace
