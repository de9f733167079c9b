/*
 * Checks where objects lie and what follows from it: directions, blocked tiles, doors, swaps,
 * floating texts, damage, actor limits and removal. A shared fixture describes a few made-up
 * shapes, builds a world from them and then sets the weapon damages; its helper puts new objects
 * on the map, where the lookups under test find them by tile. Texts run through the game window's
 * time queue, which one test drives by hand on a virtual clock. An object's position names its
 * south-east bottom tile, so its extents reach west, north and up from there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "actors/actors.h"
#include "base/dir.h"
#include "cheats/cheat.h"
#include "effects/effects.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/databuf.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/contain.h"
#include "objects/gameobj.h"
#include "objects/iregobj.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/weaponinf.h"
#include "support/world/item_texts.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    item = 100,
    block = 101, // solid 2 x 2 x 3
    door = 102,  // solid door 3 x 1 x 2
    tall = 103,  // solid 1 x 1 x 4
    wide = 104,  // 3 x 1
    sword = 105,
    arrow = 106,
    person = 107
};

struct Test_npc : Npc_actor {
    using Npc_actor::Npc_actor;
    void handle_event(uint32_t, intptr_t) override {}
    // Holds its weapon without the ready spots of the actor code.
    Game_object *get_readied(int spot) const override { return spot == 3 ? weapon : nullptr; }
    // Borrowed, not owned: it points at an object of the test, which must outlive its use here.
    Game_object *weapon = nullptr;
};

// googletest makes a new fixture for each test, so each starts from a freshly built world and may
// reuse the same coordinates.
class Where : public ::testing::Test {
protected:
    void SetUp() override {
        w.shape(item);
        auto &b = w.shape(block);
        b.xtiles = b.ytiles = 2;
        b.ztiles = 3;
        b.tfa[0] = World_fixture::tfa0_solid;
        auto &d = w.shape(door);
        d.xtiles = 3;
        d.ztiles = 2;
        d.tfa[0] = World_fixture::tfa0_solid;
        d.tfa[1] = World_fixture::tfa1_door;
        auto &t = w.shape(tall);
        t.ztiles = 4;
        t.tfa[0] = World_fixture::tfa0_solid;
        w.shape(wide).xtiles = 3;
        w.shape(sword);
        w.shape(arrow);
        w.shape(person).shape_class = 12;
        w.build();
        set_weapon_damage(w_sman(), sword, 5);
        set_weapon_damage(w_sman(), arrow, 3);
    }
    static Shape_manager *w_sman() { return Shape_manager::get_instance(); }
    // Makes a heap object and lets move put it on the map. Tests don't delete the result while it
    // is in the world; remove_this(true) takes it out first.
    Game_object *place(int shnum, int x, int y, int lift = 0, int frame = 0) {
        auto *obj = new Ireg_game_object(shnum, frame, 0, 0);
        obj->move(x, y, lift);
        return obj;
    }
    World_fixture w;
};

// Deltas are up, then right, and directions count clockwise from 0 at north. The four-way result
// keeps the eight-way numbers 0, 2, 4 and 6. Exact diagonals such as 3,3 go to its east or west
// side, and a zero delta gives it east but gives the others south. For 5,-2 the angle is about 22
// degrees west of north: still 0 of eight, but already 15 of sixteen.
TEST(Directions, FromDeltas) {
    struct Case {
        int up, right, dir8, dir4, dir16;
    } cases[] = {
        {0, 0, 4, 2, 8},    {1, 2, 1, 2, 3},   {1, 3, 2, 2, 3},   {-5, 2, 4, 4, 7},
        {-5, 3, 3, 4, 7},   {3, 3, 1, 2, 2},   {3, -3, 7, 6, 14}, {-3, -3, 5, 6, 10},
        {4, 3, 1, 0, 2},    {1, 5, 2, 2, 3},   {1, 6, 2, 2, 4},   {-1, -6, 6, 6, 12},
        {10, 0, 0, 0, 0},   {-10, 0, 4, 4, 8}, {0, -7, 6, 6, 12}, {10, -1, 0, 0, 0},
        {-10, -1, 4, 4, 8}, {-10, 1, 4, 4, 8}, {5, -2, 0, 0, 15}, {-1, 2, 3, 2, 5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(direction_from_delta(c.up, c.right), c.dir8) << c.up << "," << c.right;
        EXPECT_EQ(direction4_from_delta(c.up, c.right), c.dir4) << c.up << "," << c.right;
        EXPECT_EQ(direction16_from_delta(c.up, c.right), c.dir16) << c.up << "," << c.right;
    }
}

// World y grows southward, so (110, 90) lies 10 up and 10 right of (100, 100), direction 1. The
// own tile is a zero delta and gives 4.
TEST_F(Where, DirectionToObjectsAndTiles) {
    Game_object *me = place(item, 100, 100);
    struct Case {
        int x, y, dir;
    } cases[] = {{100, 90, 0}, {110, 90, 1},  {103, 90, 0}, {100, 100, 4},
                 {90, 100, 6}, {110, 110, 3}, {95, 103, 5}};
    for (const Case &c : cases) {
        EXPECT_EQ(me->get_direction_to_tile(Tile_position(c.x, c.y, 0)), c.dir)
            << c.x << "," << c.y;
        Game_object *o = place(item, c.x, c.y);
        EXPECT_EQ(me->get_direction(o), c.dir);
    }
}

// The 2 x 2 x 3 block at (10, 10, 2) fills x and y 9 to 10 and lifts 2 to 4. So (9, 10, 4) is
// blocked, while lift 5 is above it, lift 1 below, and x 8 and 11 are just outside.
TEST_F(Where, BlockedTilesAndTheBlocker) {
    Game_object *b = place(block, 10, 10, 2);
    struct Case {
        int x, y, lift;
        bool blocked;
    } cases[] = {{9, 10, 4, true},   {10, 9, 2, true},   {8, 10, 2, false}, {10, 10, 5, false},
                 {10, 10, 1, false}, {11, 10, 2, false}, {9, 9, 3, true}};
    for (const Case &c : cases) {
        Tile_position t(c.x, c.y, c.lift);
        EXPECT_EQ(b->blocks_tile(t), c.blocked) << c.x << "," << c.y << "," << c.lift;
        EXPECT_EQ(Game_object::find_blocking(t), c.blocked ? b : nullptr);
    }
    // Not solid, or without height: blocks nothing.
    EXPECT_FALSE(place(wide, 20, 20)->blocks_tile(Tile_position(20, 20, 0)));
    // Only the tile's own chunk is looked at: the block at (16, 16) covers
    // (15, 15) in the chunk to the north-west.
    place(block, 16, 16);
    EXPECT_EQ(Game_object::find_blocking(Tile_position(15, 15, 0)), nullptr);
    EXPECT_NE(Game_object::find_blocking(Tile_position(16, 16, 0)), nullptr);
    EXPECT_EQ(Game_object::find_blocking(Tile_position(3072, 5, 0)), nullptr);
}

// The door reaches west from x 34 to 32 and fills lifts 0 and 1, so x 35 is beside it. Both 34 /
// 16 and 40 / 16 are 2, hence the cache expected in chunk (2, 2).
TEST_F(Where, DoorsAreFoundThroughTheChunkCache) {
    Game_object *d = place(door, 34, 40);
    EXPECT_EQ(Map_chunk::find_door(Tile_position(32, 40, 0)), d);
    EXPECT_NE(w.gwin()->get_map()->get_chunk(2, 2)->get_cache(), nullptr);
    EXPECT_EQ(Map_chunk::find_door(Tile_position(35, 40, 0)), nullptr);
    EXPECT_EQ(Map_chunk::find_door(Tile_position(33, 40, 2)), nullptr); // above it
    // A door added after the cache was built is found too.
    Game_object *d2 = place(door, 40, 44);
    // Tile (40, 44) is in chunk (2, 2) again, so this door must enter the cache that already
    // exists. It spans x 38 to 40.
    EXPECT_EQ(Map_chunk::find_door(Tile_position(39, 44, 1)), d2);
    d2->remove_this();
    // Removal must reach the cache too, or the lookup would hand out a pointer to a removed
    // object.
    EXPECT_EQ(Map_chunk::find_door(Tile_position(39, 44, 1)), nullptr);
}

// Only the footprint in x and y counts: one tile against 3 x 1 is refused, while the 4 lifts of
// tall don't stop its trade with item.
TEST_F(Where, SwapPositionsNeedsEqualExtents) {
    Game_object *a = place(item, 10, 10, 1), *b = place(tall, 50, 60, 2);
    Game_object *c = place(wide, 30, 30);
    EXPECT_FALSE(Game_object::swap_positions(a, c));
    EXPECT_EQ(a->get_tile(), Tile_position(10, 10, 1));
    EXPECT_EQ(c->get_tile(), Tile_position(30, 30, 0));
    EXPECT_TRUE(Game_object::swap_positions(a, b));
    EXPECT_EQ(a->get_tile(), Tile_position(50, 60, 2));
    EXPECT_EQ(b->get_tile(), Tile_position(10, 10, 1));
    EXPECT_EQ(a->get_chunk(), w.gwin()->get_map()->get_chunk(3, 3));
    // A reflected frame does not change the extents compared.
    Game_object *r = place(wide, 70, 70, 0, 32);
    EXPECT_TRUE(Game_object::swap_positions(c, r));
    EXPECT_EQ(r->get_tile(), Tile_position(30, 30, 0));
}

TEST_F(Where, SayShowsOneTextPerObject) {
    Item_texts texts(20, {{5, "Ouch"}, {6, "Hey"}});
    Effects_manager *effects = w.gwin()->get_effects();
    ASSERT_EQ(Game_singletons::eman, effects);
    Game_object *a = place(item, 10, 10), *b = place(item, 12, 10);
    a->say("Hello");
    a->say("Again"); // already showing one
    b->say(nullptr);
    ASSERT_NE(effects->get_texts(), nullptr);
    EXPECT_EQ(effects->get_texts()->get_msg(), "Hello");
    EXPECT_EQ(effects->find_item_text(b), nullptr);
    // A fixed seed makes the draws repeatable. With fair picks, 20 draws miss one of the two texts
    // with odds of 2 in 2^20.
    std::srand(7);
    bool said[2] = {false, false};
    for (int i = 0; i < 20; i++) {
        b->say_from_range(5, 6);
        const Text_effect *t = effects->find_item_text(b);
        ASSERT_NE(t, nullptr);
        // The comparison is the index: 0 for Ouch, 1 for Hey. Another text would also land in slot
        // 0, so the next check names the two allowed ones.
        said[t->get_msg() == "Hey"] = true;
        EXPECT_TRUE(t->get_msg() == "Ouch" || t->get_msg() == "Hey") << t->get_msg();
        // While a text shows, another say for the same object is dropped, so it must go before the
        // next draw.
        effects->remove_item_text(b);
    }
    EXPECT_TRUE(said[0] && said[1]);
    b->say_from_range(6, 5);   // empty range
    b->say_from_range(20, 20); // past the texts
    b->say_from_range(-3, -3);
    EXPECT_EQ(effects->find_item_text(b), nullptr);
}

// Each activation of the queue is one step of the text: the nine in the loop leave it alive,
// counting 1 to 9, and the tenth, after the loop, removes it. Each round advances the virtual
// clock by one frame delay, so that the next step is due.
TEST_F(Where, FloatingTextsEndAtTheirTenthStep) {
    Ticks::use_virtual(1000);
    Game_window *gw = w.gwin();
    Effects_manager *effects = gw->get_effects();
    Time_sensitive_queue *tq = gw->get_tqueue();
    Game_object *a = place(item, 10, 10);
    gw->clear_dirty();
    a->say("@Halt@");
    Text_effect *t = effects->find_item_text(a);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->get_msg(), "\"Halt\"");
    EXPECT_TRUE(t->is_always());
    EXPECT_TRUE(gw->is_dirty());
    EXPECT_EQ(t->get_pos(), Tile_position(10, 10, 0)); // the picture's top-left tile
    tq->pause(Ticks::now());                           // texts run while the queue is paused
    for (int step = 1; step < 10; step++) {
        tq->activate_always(Ticks::now());
        ASSERT_EQ(effects->find_item_text(a), t) << step;
        EXPECT_EQ(t->get_num_ticks(), step);
        if (step == 3)
            a->move(20, 12, 0); // the text follows at its next step
        if (step == 4) {
            EXPECT_EQ(t->get_pos(), Tile_position(20, 12, 0));
        }
        Ticks::advance(gw->get_frame_delay());
    }
    tq->activate_always(Ticks::now());
    EXPECT_EQ(effects->find_item_text(a), nullptr);
    EXPECT_TRUE(tq->empty());
    // Clearing the world takes the texts away with their queue entries.
    a->say("Again");
    gw->clear_world();
    EXPECT_EQ(effects->get_texts(), nullptr);
    // The clock is shared by the whole program, so later tests must get the real one back.
    Ticks::use_real();
}

// For an attacker the weapon's points, level bonus and strength add up: bare hands give 1 + 3 + 10
// = 14. Without one, only the weapon or ammunition record counts. A shape without a record gives 0
// even to an attacker, with no bonus added.
TEST_F(Where, AttackDamage) {
    Game_object *target = place(item, 10, 10);
    Test_npc npc("", person);
    npc.set_property(Actor::strength, 10);
    npc.set_property(Actor::exp, 250); // level bonus floor_log2(5) + 1 = 3
    Ireg_game_object blade(sword, 0, 0, 0);
    struct Case {
        bool attacker, armed, tremor;
        int weapon, ammo, damage;
    } cases[] = {
        {false, false, false, sword, 0, 5},  {false, false, false, item, 0, 0}, // no weapon record
        {false, false, false, 0, arrow, 3}, // the ammunition's record
        {false, false, false, 0, 0, 0},     // nothing to hit with
        {true, false, false, sword, 0, 18}, // 5 + 3 + 10
        {true, false, true, sword, 0, 28},  // strength doubled by a tremor
        {true, false, false, item, 0, 0},    {true, false, false, 0, 0, 14}, // bare hands count 1
        {true, true, false, 0, 0, 18},                                       // the sword in hand
        {true, false, false, -sword, 0, 14}, // a negative shape asks the hand
    };
    for (const Case &c : cases) {
        npc.weapon = c.armed ? &blade : nullptr;
        if (c.tremor)
            npc.set_flag(tremor_flag);
        else
            npc.clear_flag(tremor_flag);
        EXPECT_EQ(
            Game_object::get_attack_damage(target, c.attacker ? &npc : nullptr, c.weapon, c.ammo),
            c.damage)
            << c.attacker << c.armed << c.tremor << " " << c.weapon << " " << c.ammo;
    }
}

TEST_F(Where, ActorPropertiesKeepTheirLimits) {
    Test_npc npc("", person);
    struct Case {
        int prop, set, stored;
    } cases[] = {{Actor::combat, 40, 30},
                 {Actor::magic, 31, 30},
                 {Actor::training, -4, 0},
                 {Actor::food_level, 40, 36},
                 {Actor::food_level, -1, 0},
                 {Actor::strength, 60, 60},
                 {12, 5, 0}};
    for (const Case &c : cases) {
        npc.set_property(c.prop, c.set);
        EXPECT_EQ(npc.get_property(c.prop), c.stored) << c.prop;
    }
    npc.set_property(Actor::training, 0);
    npc.set_property(Actor::exp, 99);
    EXPECT_EQ(npc.get_property(Actor::training), 0);
    // By the rule in the damage test, 400 / 50 = 8 and floor_log2(8) + 1 = 4. The three levels
    // gained give three training points each; 99 was still level 1 and gave none.
    npc.set_property(Actor::exp, 400); // level 1 to 4
    EXPECT_EQ(npc.get_property(Actor::training), 9);
    npc.set_property(Actor::strength, 20);
    npc.set_flag(tremor_flag);
    // Doubling 20 would give 40, but the tremor's gain stops at 35. The curse then halves that, 35
    // / 2 = 17 in integers, and neither flag touches health.
    EXPECT_EQ(npc.adjusted_property(Actor::strength), 35);
    npc.set_flag(Actor::cursed_flag);
    EXPECT_EQ(npc.adjusted_property(Actor::strength), 17);
    EXPECT_EQ(npc.adjusted_property(Actor::health), npc.get_property(Actor::health));
}

TEST_F(Where, NpcsLeaveTheGameWhenRemovedForGood) {
    Test_npc npc("", person);
    npc.set_npc_num(3);
    npc.move(10, 10, 0);
    w.gwin()->get_tqueue()->add(500, &npc, 0);
    // A removal that keeps the npc takes it off the map and drops its queue entry, so the remove
    // below finds nothing, but doesn't mark it unused.
    npc.remove_this(true);
    EXPECT_FALSE(npc.in_world());
    EXPECT_FALSE(npc.is_unused());
    EXPECT_FALSE(w.gwin()->get_tqueue()->remove(&npc));
    npc.move(10, 10, 0);
    npc.remove_this();
    EXPECT_TRUE(npc.is_unused());
    EXPECT_FALSE(w.gwin()->get_removed().contains(&npc)); // never deleted
    Test_npc avatar("", person);
    // Number 0 is the exception: even a removal for good doesn't mark this npc unused.
    avatar.set_npc_num(0);
    avatar.move(11, 10, 0);
    avatar.remove_this();
    EXPECT_FALSE(avatar.is_unused());
}

// What is removed for good leaves the editor's selection, so that nothing
// freed by the flush is painted or moved as selected; what is kept stays.
TEST_F(Where, ObjectsRemovedForGoodLeaveTheSelection) {
    Game_object *kept = place(item, 50, 50);
    Game_object *loose = place(item, 52, 50);
    auto *chest = new Container_game_object(item, 0, 0, 0);
    chest->move(54, 50, 0);
    auto *pouch = new Container_game_object(item, 0, 0, 0);
    Game_object *coin = new Ireg_game_object(item, 0, 0, 0);
    ASSERT_TRUE(chest->add(pouch, true));
    ASSERT_TRUE(chest->add(coin, true));
    for (Game_object *obj : {kept, loose, static_cast<Game_object *>(pouch), coin})
        cheat.add_to_selection(obj);
    kept->remove_this(true);
    loose->remove_this(false); // from the world
    pouch->remove_this(false); // a container from its container
    coin->remove_this(false);  // a plain object from its container
    EXPECT_EQ(cheat.get_selected(), std::vector<Game_object *>{kept});
    // The selection holds plain pointers, so it is emptied before kept is deleted. After
    // remove_this(true) that object is the test's to free.
    cheat.clear_selection();
    delete kept;
}

} // namespace
