#include <gtest/gtest.h>

#include "actors.h"
#include "files/databuf.h"
#include "game.h"
#include "gumps/paperdoll.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/weaponinf.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    person = 500,
    sword = 510,   // one-handed
    halberd = 511, // two-handed (ready byte 160)
    shield = 512,
    ring_shape = 513, // a finger spot (first part: byte 48)
    big_ring = 514,   // two-fingered (first part: byte 168)
    helm = 515,
    backpack = 516,
    bag = 517,
    stone = 518, // fits no spot
    torch = 519  // a light source in the hand
};

class Ready : public ::testing::Test {
protected:
    void SetUp() override {
        w.shape(backpack).shape_class = 6;
        w.shape(bag).shape_class = 6;
        w.shape(torch).tfa[2] = World_fixture::tfa2_roof; // the light-source bit
        w.build();
        Shape_manager *sm = w.sman();
        sm->get_info(sword).set_ready_type(0);
        sm->get_info(halberd).set_ready_type(160);
        sm->get_info(shield).set_ready_type(0);
        sm->get_info(ring_shape).set_ready_type(48);
        sm->get_info(big_ring).set_ready_type(168);
        sm->get_info(helm).set_ready_type(32);
        sm->get_info(backpack).set_ready_type(0);
        sm->get_info(stone).set_ready_type(8);
        sm->get_info(torch).set_ready_type(0);
        set_weapon_damage(w.sman(), sword, 6);
        set_weapon_damage(w.sman(), halberd, 9);
        set_armour(helm, 3);
        set_armour(shield, 2);
        // The paperdoll table says which spots show which objects.
        Paperdoll_gump::add_item_record(ring_shape, -1, 4);
        Paperdoll_gump::add_item_record(ring_shape, -1, 7);
        Paperdoll_gump::add_item_record(big_ring, -1, 4);
        Paperdoll_gump::add_item_record(helm, -1, 10);
        Paperdoll_gump::add_item_record(backpack, -1, 1);
        Paperdoll_gump::add_item_record(bag, -1, 1);
    }
    void TearDown() override { Paperdoll_gump::clear_item_records(); }
    void set_armour(int shnum, int value) {
        unsigned char rec[Armor_data::record_size] = {};
        rec[0] = static_cast<unsigned char>(shnum & 0xff);
        rec[1] = static_cast<unsigned char>(shnum >> 8);
        rec[2] = static_cast<unsigned char>(value);
        BufferDataSource in(rec, sizeof(rec));
        w.sman()->get_info(shnum).set_armor_info(true)->read(in);
    }
    static Game_object *make(int shnum) { return new Ireg_game_object(shnum, 0, 0, 0); }
    World_fixture w;
    Npc_actor npc{"", person, 3};
};

TEST_F(Ready, OneHandedWeaponsFillBothHands) {
    Game_object *a = make(sword), *b = make(sword);
    ASSERT_TRUE(npc.add(a));
    ASSERT_TRUE(npc.add(b));
    EXPECT_EQ(npc.spot_of(a), 3);
    EXPECT_EQ(npc.spot_of(b), 8);
    int points = 0, shape = 0;
    EXPECT_NE(npc.best_hand_weapon(points, shape), nullptr);
    EXPECT_EQ(points, 6);
    EXPECT_FALSE(npc.is_two_handed());
}

TEST_F(Ready, TwoHandedWeaponLocksTheSecondHandUntilRemoved) {
    Game_object *h = make(halberd);
    ASSERT_TRUE(npc.add(h));
    EXPECT_EQ(npc.spot_of(h), 3);
    EXPECT_TRUE(npc.is_two_handed());
    Game_object *s = make(shield);
    EXPECT_FALSE(npc.spot_accepts(s, 8, Actor::kind_plain));
    ASSERT_TRUE(npc.add(s, true)); // loose, not in a hand
    EXPECT_EQ(npc.spot_of(s), -1);
    npc.remove(h);
    EXPECT_FALSE(npc.is_two_handed());
    EXPECT_TRUE(npc.spot_accepts(s, 8, Actor::kind_plain));
    delete h;
}

TEST_F(Ready, TwoHandedWeaponFoundAnotherSpotSetsNoFlag) {
    // With spot 8 taken the weapon hand refuses it; the spot found is
    // the stowed-weapon spot, and the flag stays clear.
    Paperdoll_gump::add_item_record(halberd, -1, 2);
    Game_object *s = make(shield);
    ASSERT_TRUE(npc.add_readied(s, 8));
    Game_object *h = make(halberd);
    ASSERT_TRUE(npc.add(h));
    EXPECT_EQ(npc.spot_of(h), 2);
    EXPECT_FALSE(npc.is_two_handed());
    EXPECT_EQ(npc.object_in_spot(8), s);
    npc.remove(h);
    delete h;
    EXPECT_EQ(npc.object_in_spot(8), s);
}

TEST_F(Ready, RingsGoOnFingersAndTwoFingeredOnesCloseTheSecond) {
    Game_object *r1 = make(ring_shape), *r2 = make(ring_shape);
    ASSERT_TRUE(npc.add(r1));
    ASSERT_TRUE(npc.add(r2));
    EXPECT_EQ(npc.spot_of(r1), 4);
    EXPECT_EQ(npc.spot_of(r2), 7);
    npc.remove(r1);
    npc.remove(r2);
    delete r1;
    delete r2;
    Game_object *big = make(big_ring);
    ASSERT_TRUE(npc.add(big));
    EXPECT_EQ(npc.spot_of(big), 4);
    EXPECT_TRUE(npc.is_two_fingered());
    Game_object *probe = make(ring_shape);
    EXPECT_FALSE(npc.spot_accepts(probe, 7, Actor::kind_plain));
    delete probe;
    npc.remove(big);
    EXPECT_FALSE(npc.is_two_fingered());
    delete big;
}

TEST_F(Ready, ArmourAddsUpOverTheArmourSpots) {
    ASSERT_TRUE(npc.add(make(helm)));
    EXPECT_EQ(npc.object_in_spot(10)->get_shapenum(), helm);
    ASSERT_TRUE(npc.add_readied(make(shield), 8));
    EXPECT_EQ(npc.total_armour(), 5);
    ASSERT_TRUE(npc.add_readied(make(helm), 3, false)); // a hand is not armour
    EXPECT_EQ(npc.total_armour(), 5);
}

TEST_F(Ready, WithoutASpotObjectsGoIntoHeldContainersThenLoose) {
    auto *pack = new Container_game_object(backpack, 0, 0, 0);
    ASSERT_TRUE(npc.add_readied(pack, 1));
    ASSERT_TRUE(npc.add_readied(make(sword), 3));
    ASSERT_TRUE(npc.add_readied(make(sword), 8));
    Game_object *s = make(stone);
    ASSERT_TRUE(npc.add(s));
    EXPECT_EQ(s->get_owner(), pack);
    // Readying onto an occupied spot fills the occupant when it holds things.
    Game_object *t = make(stone);
    ASSERT_TRUE(npc.add_readied(t, 1));
    EXPECT_EQ(t->get_owner(), pack);
    Game_object *u = make(stone);
    EXPECT_FALSE(npc.add_readied(u, 3)); // a sword holds nothing
    delete u;
    Game_object *far = make(stone);
    EXPECT_FALSE(npc.add_readied(far, 18));
    delete far;
    EXPECT_EQ(npc.get_readied(18), nullptr);
}

TEST_F(Ready, LightSourcesAreCounted) {
    Game_object *t = make(torch);
    ASSERT_TRUE(npc.add(t));
    EXPECT_EQ(npc.get_light_sources(), 1);
    npc.remove(t);
    EXPECT_EQ(npc.get_light_sources(), 0);
    delete t;
}

} // namespace
