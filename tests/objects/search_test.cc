/*
 * Checks the searches that find objects near a tile: which tiles they cover, which objects they
 * let through and in what order they return them. Each test places its own objects in a small
 * built world and compares the result list, the returned count or the chosen object. Searches
 * append to the caller's list, so tests that reuse one clear it or count on the older entries. The
 * order of finds matters beyond the list itself, since it decides between equally close objects,
 * and the last tests compare that choice with a plain, slower search.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "map/gamemap.h"
#include "objects/chunks.h"
#include "objects/egg.h"
#include "objects/gameobj.h"
#include "objects/iregobj.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    item = 100,
    egg_shape = 101,   // class 7
    barge_shape = 102, // class 9
    hidden = 103,      // tfa byte 1 bit 7
    person = 104,      // class 12
    other = 105,
    bones = 400
};

// The empty handler keeps a timed event from making the actor do something during a test.
struct Test_npc : Npc_actor {
    using Npc_actor::Npc_actor;
    void handle_event(uint32_t, intptr_t) override {}
};

class Searches : public ::testing::Test {
protected:
    void SetUp() override {
        w.shape(item);
        w.shape(egg_shape).shape_class = 7;
        w.shape(barge_shape).shape_class = 9;
        // This shape is hidden by its own data, unlike objects that get invisible_flag later; the
        // mask test shows that the two are let through by different bits.
        w.shape(hidden).tfa[1] = 0x80;
        w.shape(person).shape_class = 12;
        w.shape(other);
        w.shape(bones);
        w.build();
    }
    // Passing true leaves the memory alone, since the unique_ptrs free the actors later. Objects
    // made by place stay with their chunks.
    void TearDown() override {
        // Actors are not owned by the chunks.
        for (auto &npc : npcs)
            npc->remove_this(true);
    }
    Game_object *place(int shnum, int x, int y, int lift = 0) {
        auto *obj = new Ireg_game_object(shnum, 0, 0, 0);
        obj->move(x, y, lift);
        return obj;
    }
    // The returned pointer is borrowed from npcs. It stays good when that vector grows, because
    // the growth moves the unique_ptrs and not the actors.
    Actor *place_npc(int x, int y) {
        npcs.emplace_back(new Test_npc("", person));
        npcs.back()->move(x, y, 0);
        return npcs.back().get();
    }
    // The order is kept, so comparing the result also checks the order in which objects were
    // found.
    static std::vector<Tile_position> tiles(const Object_vector &vec) {
        std::vector<Tile_position> t;
        for (Game_object *o : vec)
            t.push_back(o->get_tile());
        return t;
    }
    World_fixture w;
    std::vector<std::unique_ptr<Test_npc>> npcs;
};

TEST_F(Searches, SquareIsCutAtTheWorldsEdgesAndWalkedChunkByChunk) {
    for (auto t : {Tile_position(2, 3070, 0), Tile_position(0, 3065, 0), Tile_position(7, 3065, 0),
                   Tile_position(8, 3065, 0), Tile_position(3071, 3070, 0),
                   Tile_position(2, 3064, 0), Tile_position(7, 3071, 0),
                   // chunks (1, 1), (0, 1), (1, 0), (0, 0), placed in that order
                   Tile_position(25, 25, 0), Tile_position(12, 25, 2), Tile_position(25, 12, 0),
                   Tile_position(12, 12, 0), Tile_position(3071, 0, 0), Tile_position(0, 3071, 0)})
        place(item, t.tx, t.ty, t.tz);
    struct Case {
        Tile_position centre;
        int distance;
        std::vector<Tile_position> found;
    } cases[] = {
        {{2, 3070, 0},
         5,
         {{2, 3070, 0}, {0, 3065, 0}, {7, 3065, 0}, {7, 3071, 0}, {0, 3071, 0}}}, // not x 3071
        {{7, 3065, 9}, 0, {{7, 3065, 0}}}, // the centre's lift does not count
        {{8, 3066, 0}, 1, {{7, 3065, 0}, {8, 3065, 0}}},
        {{20, 20, 0}, 10, {{12, 12, 0}, {25, 12, 0}, {12, 25, 2}, {25, 25, 0}}},
        {{0, 0, 0}, 3, {}}, // (3071, 0) and (0, 3071) lie across the wrap
        {{3071, 3071, 0}, 0, {}},
        {{3071, 3071, 0}, 1, {{3071, 3070, 0}}},
    };
    // The square is cut, not wrapped. Centre (2, 3070) with distance 5 covers x 0 to 7 and y 3065
    // to 3071, which leaves out (8, 3065) and (2, 3064) by one tile. Around (20, 20) the chunks
    // come row by row, (0, 0) first, although their objects were placed in the opposite order;
    // within one chunk the finds keep the order of placing.
    for (const Case &c : cases) {
        Object_vector vec;
        int n = Game_object::find_nearby_at(vec, c.centre, item, c.distance, 0);
        EXPECT_EQ(n, static_cast<int>(c.found.size()));
        EXPECT_EQ(tiles(vec), c.found) << c.centre.tx << "," << c.centre.ty << " d " << c.distance;
    }
    // A negative distance searches 24 tiles around.
    Object_vector vec;
    // The object at (25, 25) is exactly 24 tiles away on both axes, so a reach one tile shorter
    // would miss it.
    EXPECT_EQ(Game_object::find_nearby_at(vec, Tile_position(49, 49, 0), item, -1, 0), 1);
    EXPECT_EQ(tiles(vec), std::vector<Tile_position>{Tile_position(25, 25, 0)});
}

// An egg that is always active and counts its hatches.
struct Counting_egg : Egg_object {
    Counting_egg() : Egg_object(egg_shape, 0, 0, 0, 0, 1) {}
    bool is_active(Game_object *, int, int, int, int, int) override { return true; }
    // Counting replaces the normal hatching, so an egg can be tried without further effects.
    void hatch(Game_object *, bool) override { hatches++; }
    int hatches = 0;
};

TEST_F(Searches, EggsAroundAnObjectWrapAtTheWorldsWestAndNorthEdges) {
    Game_map *map = w.gwin()->get_map();
    struct Case {
        Tile_position mover;
        int egg_cx, egg_cy; // an egg in this chunk is tried
        bool tried;
    } cases[] = {
        {{5, 1500, 0}, 190, 93, true},  // 27 tiles west across the edge
        {{5, 1500, 0}, 189, 93, false}, // beyond the square
        {{1500, 3, 0}, 93, 190, true},  // north across the edge
        {{3, 3, 0}, 190, 190, true},    // the corner
        {{3, 3, 0}, 2, 2, true},        {{3, 3, 0}, 3, 3, false},
    };
    // A chunk is 16 tiles wide and the world 192 chunks, so two chunks west of chunk 0 is 190 and
    // three is 189. Unlike the object searches above, this one does cross the edge.
    for (const Case &c : cases) {
        Game_object *mover = place(item, c.mover.tx, c.mover.ty);
        Counting_egg egg;
        egg.set_shape_pos(4, 4);
        map->get_chunk(c.egg_cx, c.egg_cy)->add(&egg);
        Map_chunk::try_eggs_around(mover, c.mover.tx, c.mover.ty, 0, c.mover.tx, c.mover.ty);
        EXPECT_EQ(egg.hatches, c.tried ? 1 : 0)
            << c.mover.tx << "," << c.mover.ty << " egg chunk " << c.egg_cx << "," << c.egg_cy;
        // The egg is a local variable, so the chunk must let go of it before the round ends.
        egg.get_chunk()->remove(&egg);
        mover->remove_this();
    }
}

TEST_F(Searches, MaskSaysWhichKindsPass) {
    std::map<Game_object *, std::string> label;
    auto put = [&](Game_object *obj, const char *name) { label[obj] = name; };
    put(place(item, 50, 50), "plain");
    put(place(egg_shape, 50, 51), "egg");
    put(place(barge_shape, 50, 52), "barge");
    put(place(hidden, 50, 53), "hidden");
    put(place(person, 50, 54), "person");
    Game_object *inv = place(item, 51, 50);
    inv->set_flag(invisible_flag);
    put(inv, "invisible");
    // An invisible party member is a case of its own: masks 0x04 and 0x40 let it through, while 0
    // and 0x08 do not.
    Game_object *ghost = place(person, 51, 51);
    ghost->set_flag(invisible_flag);
    ghost->set_flag(in_party_flag);
    put(ghost, "ghost");
    put(place(bones, 51, 52), "bones");
    Game_object *inv_bones = place(bones, 51, 53);
    inv_bones->set_flag(invisible_flag);
    put(inv_bones, "invisible bones");

    struct Case {
        int shape, mask;
        std::vector<std::string> found; // in label order
    } cases[] = {
        {-359, 0, {"bones", "person", "plain"}},
        {-1, 0, {"bones", "person", "plain"}},
        {-1,
         0x10,
         {"barge", "bones", "egg", "ghost", "invisible", "invisible bones", "person", "plain"}},
        {-1, 0x80, {"bones", "hidden", "person", "plain"}},
        {-1, 0x08, {"person"}},
        {-1, 0x04, {"ghost", "person"}},
        {-1, 0x40, {"bones", "ghost", "person", "plain"}},
        {-1, 0x0c, {"ghost", "person"}},
        {-1,
         0xb0,
         {"barge", "bones", "egg", "ghost", "hidden", "invisible", "invisible bones", "person",
          "plain"}},
        {bones, 0x04, {"bones"}}, // a shape search for characters is a plain search
        {bones, 0x08, {}},
        {person, 0x04, {"person"}}, // and so finds no invisible ones
    };
    // With no mask, eggs, barges, hidden shapes and invisible objects are left out. 0x10 brings
    // back all of these but the hidden shape, 0x80 brings back the hidden shape alone, and 0xb0
    // finds all nine objects. With 0x0c the result is that of 0x04, so the wider of the two
    // character searches wins.
    for (const Case &c : cases) {
        Object_vector vec;
        Game_object::find_nearby_at(vec, Tile_position(50, 50, 0), c.shape, 5, c.mask);
        std::vector<std::string> names;
        for (Game_object *o : vec)
            names.push_back(label[o]);
        // This test is about which objects pass, so the names are sorted and the order of finding
        // drops out.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.found) << "shape " << c.shape << " mask " << c.mask;
    }
}

TEST_F(Searches, QualityAndFrameFilters) {
    Game_object *a = place(item, 10, 10);
    a->set_raw_quality(5); // a shape without quality: the raw field counts
    Game_object *b = place(item, 11, 10);
    b->set_frame(3);
    Object_vector vec;
    EXPECT_EQ(Game_object::find_nearby_at(vec, a->get_tile(), item, 3, 0, 5), 1);
    EXPECT_EQ(vec, Object_vector{a});
    vec.clear();
    // The -359 leaves the quality open, so that the frame alone decides.
    EXPECT_EQ(Game_object::find_nearby_at(vec, a->get_tile(), item, 3, 0, -359, 3), 1);
    EXPECT_EQ(vec, Object_vector{b});
    vec.clear();
    // The searcher counts as a find when its own shape matches, which is why the result is 2.
    EXPECT_EQ(a->find_nearby(vec, item, 3, 0), 2);
    EXPECT_EQ(a->find_nearby(vec, other, 3, 0), 0);
    // The return value counts the new finds, not the length of the list: the second search gave 0
    // and left the two earlier entries in place.
    EXPECT_EQ(vec.size(), 2u);
}

TEST_F(Searches, EggAndActorSearchesAppendOnlyTheirKind) {
    auto *egg = new Egg_object(egg_shape, 0, 0, 0, 0, 1);
    egg->move(30, 30, 0);
    place(egg_shape, 31, 30); // of the egg class but not an egg
    Actor *npc = place_npc(32, 30);
    place(person, 33, 30);

    // The null entry stands for something the caller already had. It must survive in front, and
    // must not be counted.
    Egg_vector eggs{nullptr};
    EXPECT_EQ(npc->find_nearby_eggs(eggs, egg_shape, 5), 1);
    EXPECT_EQ(eggs, (Egg_vector{nullptr, egg}));
    Actor_vector actors;
    // The type decides here, not the shape: the plain object with the person shape at (33, 30) is
    // within reach but is no actor.
    EXPECT_EQ(egg->find_nearby_actors(actors, -1, 5), 1);
    EXPECT_EQ(actors, Actor_vector{npc});
    EXPECT_EQ(egg->find_nearby_actors(actors, person, 1), 0); // 2 tiles away
    Actor_vector at;
    EXPECT_EQ(Game_object::find_nearby_actors_at(at, Tile_position(32, 30, 0), -359, 0, 8), 1);
}

TEST_F(Searches, ClosestOfSeveralShapes) {
    Game_object *me = place(other, 100, 100);
    Game_object *b_far = place(item, 104, 100);
    Game_object *b_near = place(item, 102, 98);
    Game_object *p_near = place(bones, 98, 102); // as near as b_near, other shape
    place(hidden, 101, 100);                     // found with 0xb0
    int shapes[] = {item, bones};
    int reversed[] = {bones, item};
    // Distance is the larger of the two axis differences, so b_near and p_near are both 2 away,
    // and the order of the shape list settles the tie.
    EXPECT_EQ(me->find_closest(shapes, 2), b_near);
    EXPECT_EQ(me->find_closest(reversed, 2), p_near);
    // With a reach of 1 the two near objects are too far away, and an empty search gives null.
    EXPECT_EQ(me->find_closest(shapes, 2, 1), nullptr);
    int with_hidden[] = {item, hidden};
    // The hidden object is 1 tile away and beats the item at 2.
    EXPECT_EQ(me->find_closest(with_hidden, 2)->get_shapenum(), hidden);

    Object_vector vec;
    Game_object *first = me->find_closest_list(vec, shapes, 2);
    ASSERT_EQ(vec.size(), 3u);
    // The list comes back sorted by distance. The first two entries tie, so the test does not say
    // which of them leads.
    EXPECT_EQ(first, vec.front());
    EXPECT_EQ(vec.back(), b_far);
    EXPECT_EQ(me->get_tile().distance(vec[0]->get_tile()), 2);
    EXPECT_EQ(me->get_tile().distance(vec[1]->get_tile()), 2);

    Object_vector one;
    int just_far[] = {item};
    // A reach of 0 still covers the searcher's own tile, so it finds itself.
    EXPECT_EQ(b_far->find_closest_list(one, just_far, 1, 0), b_far);
    Object_vector none;
    int nothing[] = {person};
    EXPECT_EQ(me->find_closest_list(none, nothing, 1), nullptr);
    EXPECT_TRUE(none.empty());
    // Entries the caller had are sorted with the new ones.
    Object_vector held{b_far};
    // Nothing new is found, yet the result is not null: the closest is taken from the whole list,
    // including what the caller put there.
    EXPECT_EQ(me->find_closest_list(held, nothing, 1), b_far);
    EXPECT_EQ(me->find_closest_list(held, reversed, 1), p_near);
    // A count of 1 limits the search to the first shape, bones, so b_near is not added although
    // its shape stands second.
    EXPECT_EQ(held.size(), 2u);
}

// The closest object as a search shape by shape finds it: all the objects
// of the first shape in chunk order, then those of the next, and the first
// of the nearest among them.
Game_object *closest_by_model(Game_object *me, const int *shapes, int count, int dist) {
    Object_vector vec;
    for (int i = 0; i < count; i++)
        me->find_nearby(vec, shapes[i], dist, 0xb0, c_any, c_any);
    Game_object *best = nullptr;
    int best_d = 0;
    for (Game_object *obj : vec) {
        const int d = obj->get_tile().distance(me->get_tile());
        // The strict comparison keeps the earlier find on a tie. With "<=" the last of the nearest
        // would win, and the model would no longer state the rule.
        if (!best || d < best_d) {
            best = obj;
            best_d = d;
        }
    }
    return best;
}

TEST_F(Searches, ClosestTiesAcrossAChunkBorderGoToTheEarlierShapeThenTheEarlierChunk) {
    // Two objects one tile off on each side of the border between chunks
    // (0, 2) and (1, 2), the searcher beside the border.
    struct Case {
        int me_x, west_shape, east_shape;
        int shapes[2];
        bool west_wins;
    };
    const Case cases[] = {
        {15, bones, item, {item, bones}, false}, // the shape first in the list
        {15, item, bones, {item, bones}, true},
        {16, item, item, {item, bones}, true}, // the same shape: the chunk first in row order
        {15, item, item, {bones, item}, true},
    };
    // With the searcher at x 15 the neighbours stand at 14 and 16, in chunks 0 and 1. In the first
    // case the item is on the east side and leads the list, so it wins although its chunk comes
    // later.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.me_x * 100 + c.west_shape);
        Game_object *me = place(other, c.me_x, 40);
        Game_object *west = place(c.west_shape, c.me_x - 1, 40);
        Game_object *east = place(c.east_shape, c.me_x + 1, 40);
        // The model is held to the written answer first, so that a mistake in it is not blamed on
        // find_closest.
        EXPECT_EQ(closest_by_model(me, c.shapes, 2, 24), c.west_wins ? west : east);
        EXPECT_EQ(me->find_closest(c.shapes, 2), c.west_wins ? west : east);
        for (Game_object *o : {me, west, east})
            o->remove_this();
    }
}

TEST_F(Searches, ClosestMatchesTheShapeByShapeSearchInACrowdedBlock) {
    // A crowded block with many ties, at a corner of the world and in its
    // middle; some objects hidden, invisible or eggs.
    std::srand(11);
    const int kinds[] = {item, egg_shape, hidden, other, bones};
    std::vector<Game_object *> all;
    for (const Tile_position corner : {Tile_position(0, 0, 0), Tile_position(1000, 1000, 0)})
        for (int i = 0; i < 1500; i++) {
            Game_object *obj = place(kinds[std::rand() % 5], corner.tx + std::rand() % 80,
                                     corner.ty + std::rand() % 80, std::rand() % 3);
            if (std::rand() % 10 == 0)
                obj->set_flag(invisible_flag);
            all.push_back(obj);
        }
    // The -1 entries are padding beyond the matching number in counts and are never passed on as
    // shapes. The lists include one that names a shape twice, one with c_any among its shapes, and
    // one whose shape is not placed at all.
    const int lists[][3] = {{item, -1, -1},     {bones, item, -1},   {item, bones, other},
                            {hidden, item, -1}, {egg_shape, -1, -1}, {other, other, -1},
                            {bones, c_any, -1}, {person, -1, -1}};
    const int counts[] = {1, 2, 3, 2, 1, 2, 2, 1};
    const int dists[] = {-1, 0, 1, 3, 8, 15, 16, 20, 24, 32};
    int found = 0;
    for (int round = 0; round < 400; round++) {
        // The searcher is one of the crowd, so it can be its own nearest match at distance 0.
        Game_object *me = all[std::rand() % all.size()];
        const int dist = dists[std::rand() % 10];
        const int which = std::rand() % 8;
        Game_object *want = closest_by_model(me, lists[which], counts[which], dist);
        SCOPED_TRACE(testing::Message()
                     << "round " << round << " list " << which << " dist " << dist);
        ASSERT_EQ(me->find_closest(lists[which], counts[which], dist), want);
        found += want != nullptr;
    }
    // Two nulls also compare equal, so the rounds would prove little if too few of them found an
    // object.
    EXPECT_GT(found, 200); // most rounds find one
}

} // namespace
