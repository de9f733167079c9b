/*
 * Checks how an actor puts objects into its numbered spots, takes up weapons and ammunition, and
 * picks its inventory gump and attack frames. The fixture builds a small world and then fills in
 * the tables that decide where an object may go: ready types, weapon, armour and ammunition
 * records, and paperdoll entries. Most tests add, ready or remove objects on the fixture's one
 * actor and read the outcome back through its spots, flags and counts. The last two make a fresh
 * actor for each row of a table of cases instead. Shape frames and bits have to be in place before
 * the world is built, while the info records are set through the shape manager afterwards.
 */
#include <gtest/gtest.h>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "files/databuf.h"
#include "gumps/paperdoll_tables.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "shapes/ammoinf.h"
#include "shapes/armorinf.h"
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
    torch = 519, // a light source in the hand
    bow = 520,
    arrows = 521,      // the bow's ammunition family
    fire_arrows = 522, // of the family by its ammunition information
    swinger = 523,     // 32 frames; poses 5 and 8 blank
    no_weapon_shape = 595,
    many_frames_shape = 525,
    slime_shape = 529
};

class Ready : public ::testing::Test {
protected:
    // The paperdoll tables say which spots show which objects.
    Paperdoll_tables::Override paperdolls;
    void SetUp() override {
        for (int shnum : {swinger, many_frames_shape}) {
            // The gaps at 5 and 8 force the fallback poses in the swing test. many_frames_shape
            // gets them too, but its expected swing uses only frames 0 to 3 and 11 to 14, so they
            // do not show there.
            auto &frames = w.shape(shnum).rle;
            for (int f = 0; f < 32; f++)
                frames.push_back(f == 5 || f == 8 ? Shape_builder::Block::solid(8, 8, 255, 7, 7)
                                                  : World_fixture::box(8, 8));
        }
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
        sm->get_info(bow).set_ready_type(0);
        sm->get_info(arrows).set_ready_type(64); // spot 11 in the first part
        sm->get_info(fire_arrows).set_ready_type(64);
        // Bit 0x1 belongs to the pair for use in the hand and 0x8 to the pair for ranged use. The
        // swing test reads them back as the different middle frames of the two bow cases.
        set_weapon(bow, 3, arrows, 0x8 | 0x1);
        // A damage of 20 is more than the halberd's 9, so the best-weapon test shows that this
        // shape is passed over in spite of its damage.
        set_weapon(no_weapon_shape, 20, 0, 0);
        unsigned char arec[Ammo_data::record_size] = {};
        // The ammunition's own shape comes first and its family second, each low byte first: 522
        // is stored as 10, 2 and 521 as 9, 2. This record alone ties the fire arrows to the bow,
        // whose weapon record names only the plain arrows.
        arec[0] = fire_arrows & 0xff;
        arec[1] = fire_arrows >> 8;
        arec[2] = arrows & 0xff;
        arec[3] = arrows >> 8;
        BufferDataSource ain(arec, sizeof(arec));
        sm->get_info(fire_arrows).set_ammo_info(true)->read(ain);
        paperdolls.add_item(arrows, -1, 11);
        paperdolls.add_item(fire_arrows, -1, 11);
        // The paperdoll table says which spots show which objects.
        paperdolls.add_item(ring_shape, -1, 4);
        // The second entry lets a second ring go to spot 7 once spot 4 is taken; big_ring gets
        // spot 4 alone.
        paperdolls.add_item(ring_shape, -1, 7);
        paperdolls.add_item(big_ring, -1, 4);
        paperdolls.add_item(helm, -1, 10);
        paperdolls.add_item(backpack, -1, 1);
        paperdolls.add_item(bag, -1, 1);
    }
    void TearDown() override { paperdolls.clear(); }
    // Builds a record by hand and passes it through the ordinary reader: the shape number in bytes
    // 0 and 1, low byte first, then the armour value. The helm, 515 with value 3, becomes 3, 2, 3.
    // The value is cut to one byte, so it must stay between 0 and 255.
    void set_armour(int shnum, int value) {
        unsigned char rec[Armor_data::record_size] = {};
        rec[0] = static_cast<unsigned char>(shnum & 0xff);
        rec[1] = static_cast<unsigned char>(shnum >> 8);
        rec[2] = static_cast<unsigned char>(value);
        BufferDataSource in(rec, sizeof(rec));
        w.sman()->get_info(shnum).set_armor_info(true)->read(in);
    }
    // A weapon record with its damage, ammunition family and swing bits.
    void set_weapon(int shnum, int damage, int ammo, int frames) {
        // The damage and the swing bits each take a single byte, at offsets 6 and 10, while the
        // shape and the family take two. Bytes not set here stay zero.
        unsigned char rec[Weapon_data::record_size] = {};
        rec[0] = static_cast<unsigned char>(shnum & 0xff);
        rec[1] = static_cast<unsigned char>(shnum >> 8);
        rec[2] = static_cast<unsigned char>(ammo & 0xff);
        rec[3] = static_cast<unsigned char>(ammo >> 8);
        rec[6] = static_cast<unsigned char>(damage);
        rec[10] = static_cast<unsigned char>(frames);
        BufferDataSource in(rec, sizeof(rec));
        w.sman()->get_info(shnum).set_weapon_info(true)->read(in, true);
    }
    // A backpack in spot 1 holding the shapes.
    Container_game_object *pack_with(std::initializer_list<int> shapes) {
        // The pack has to be on the actor first, so that whatever goes into it is carried by the
        // actor from then on. A failed add is reported, but the pack is still returned.
        auto *pack = new Container_game_object(backpack, 0, 0, 0);
        EXPECT_TRUE(npc.add_readied(pack, 1));
        for (int shnum : shapes)
            EXPECT_TRUE(pack->add(make(shnum), true));
        return pack;
    }
    // The caller owns the new object until an add succeeds. The tests delete an object only after
    // removing it from the actor, or when it was refused or never added.
    static Game_object *make(int shnum) { return new Ireg_game_object(shnum, 0, 0, 0); }
    World_fixture w;
    // Declared after the world, so it is destroyed first, while the world and the paperdoll tables
    // still exist. It is also constructed before SetUp runs, so no ready type is set yet at that
    // point.
    Npc_actor npc{"", person, 3};
};

TEST_F(Ready, OneHandedWeaponsFillBothHands) {
    Game_object *a = make(sword), *b = make(sword);
    ASSERT_TRUE(npc.add(a));
    ASSERT_TRUE(npc.add(b));
    EXPECT_EQ(npc.spot_of(a), 3);
    EXPECT_EQ(npc.spot_of(b), 8);
    // The points are those of one weapon: two swords of damage 6 give 6, not 12.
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
    // The shield itself fits spot 8. The refusal comes from the two-handed state, as the same
    // shield is accepted once the halberd is gone.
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
    paperdolls.add_item(halberd, -1, 2);
    Game_object *s = make(shield);
    ASSERT_TRUE(npc.add_readied(s, 8));
    Game_object *h = make(halberd);
    ASSERT_TRUE(npc.add(h));
    EXPECT_EQ(npc.spot_of(h), 2);
    EXPECT_FALSE(npc.is_two_handed());
    EXPECT_EQ(npc.object_in_spot(8), s);
    // The halberd never locked the second hand from spot 2, so taking it away must leave the
    // shield where it is.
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
    // Both fingers have to be free again, or the big ring would find spot 4 taken.
    npc.remove(r1);
    npc.remove(r2);
    delete r1;
    delete r2;
    Game_object *big = make(big_ring);
    ASSERT_TRUE(npc.add(big));
    EXPECT_EQ(npc.spot_of(big), 4);
    EXPECT_TRUE(npc.is_two_fingered());
    // Spot 7 is empty here and took an ordinary ring before, so only the two-fingered state can
    // explain the refusal.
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
    // Spot 8 does count towards armour: the helm's 3 and the shield's 2 make 5. If spot 3 counted
    // as well, the second helm would raise the total to 8.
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
    // With no spot for the stone, add looks into the containers the actor holds, so the owner
    // becomes the pack and not the actor.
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
    // A spot number of 18 is refused when readying and gives null when read, and the object stays
    // with the caller.
    Game_object *far = make(stone);
    EXPECT_FALSE(npc.add_readied(far, 18));
    delete far;
    EXPECT_EQ(npc.get_readied(18), nullptr);
}

TEST_F(Ready, LightSourcesAreCounted) {
    // The count goes by the light bit that SetUp puts on the torch's shape, and it must fall again
    // when the torch leaves the actor.
    Game_object *t = make(torch);
    ASSERT_TRUE(npc.add(t));
    EXPECT_EQ(npc.get_light_sources(), 1);
    npc.remove(t);
    EXPECT_EQ(npc.get_light_sources(), 0);
    delete t;
}

TEST_F(Ready, BestWeaponGoesToTheEmptyHand) {
    // The sword's 6 loses to the halberd's 9. Spot 3 is empty, but spot 8 has to be cleared as
    // well before a two-handed weapon can go in.
    Container_game_object *pack = pack_with({sword, halberd, no_weapon_shape, stone});
    Game_object *sh = make(shield);
    ASSERT_TRUE(npc.add_readied(sh, 8));
    EXPECT_TRUE(npc.ready_best_weapon());
    // The halberd needs both hands: the shield goes into the pack.
    Game_object *hand = npc.object_in_spot(3);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->get_shapenum(), halberd);
    EXPECT_TRUE(npc.is_two_handed());
    EXPECT_EQ(sh->get_owner(), pack);
    EXPECT_EQ(npc.object_in_spot(8), nullptr);
}

TEST_F(Ready, BestWeaponFreesTheWeaponHandWhenBothAreFull) {
    Container_game_object *pack = pack_with({sword});
    Game_object *t = make(torch), *sh = make(shield);
    ASSERT_TRUE(npc.add_readied(t, 3));
    ASSERT_TRUE(npc.add_readied(sh, 8));
    EXPECT_TRUE(npc.ready_best_weapon());
    ASSERT_NE(npc.object_in_spot(3), nullptr);
    EXPECT_EQ(npc.object_in_spot(3)->get_shapenum(), sword);
    EXPECT_EQ(npc.object_in_spot(8), sh);
    // A sword needs one hand, so only spot 3 is emptied and the shield stays. The torch is still
    // carried, yet it no longer counts as a light source because it is not in a spot.
    EXPECT_EQ(t->get_owner(), pack);
    EXPECT_EQ(npc.get_light_sources(), 0);
}

TEST_F(Ready, ArmedActorsOnlyTakeUpAmmunition) {
    // The halberd's 9 would beat the bow's 3, but a weapon already in hand is kept and the call
    // only looks for ammunition to go with it.
    Container_game_object *pack = pack_with({halberd, arrows, fire_arrows});
    Game_object *b = make(bow);
    ASSERT_TRUE(npc.add_readied(b, 3));
    EXPECT_TRUE(npc.ready_best_weapon());
    EXPECT_EQ(npc.object_in_spot(3), b);
    // The last of the family carried is taken.
    ASSERT_NE(npc.object_in_spot(11), nullptr);
    EXPECT_EQ(npc.object_in_spot(11)->get_shapenum(), fire_arrows);
    // None is left in the pack, which shows that the object was moved out and not copied.
    EXPECT_EQ(pack->count_objects(fire_arrows), 0);
    // Ammunition of the family already there stays.
    EXPECT_TRUE(npc.ready_ammo());
    EXPECT_EQ(npc.object_in_spot(11)->get_shapenum(), fire_arrows);
}

TEST_F(Ready, AmmunitionOfAnotherFamilyIsExchanged) {
    pack_with({arrows});
    Game_object *wrong = make(stone);
    // Spot 11 would refuse a stone, so it is forced in to give ready_ammo something unsuitable to
    // replace.
    ASSERT_TRUE(npc.ready_in_spot(wrong, 11, false, true)); // forced in
    Game_object *b = make(bow);
    ASSERT_TRUE(npc.add_readied(b, 3));
    EXPECT_TRUE(npc.ready_ammo());
    ASSERT_NE(npc.object_in_spot(11), nullptr);
    EXPECT_EQ(npc.object_in_spot(11)->get_shapenum(), arrows);
    // Where the stone ends up is left open; it must only stay with the actor and be out of spot
    // 11.
    EXPECT_EQ(wrong->get_outermost(), &npc); // still carried
    EXPECT_NE(npc.spot_of(wrong), 11);
    // Nothing of the family left to take.
    Game_object *taken = npc.object_in_spot(11);
    npc.remove(taken);
    delete taken;
    // False means that no fitting ammunition is in place or to be had, whereas ammunition already
    // in place gives true.
    EXPECT_FALSE(npc.ready_ammo());
}

TEST_F(Ready, WeaponsAreStowedOnlyWhereSpotTwoTakesThem) {
    Game_object *s = make(sword);
    ASSERT_TRUE(npc.add_readied(s, 3));
    npc.stow_weapon(3);
    EXPECT_EQ(npc.spot_of(s), 3); // spot 2 refuses it: it stays in hand
    paperdolls.add_item(sword, -1, 2);
    npc.stow_weapon(3);
    EXPECT_EQ(npc.spot_of(s), 2);
    // The sword has moved to spot 2, so the weapon hand is free for the helm.
    Game_object *h = make(helm);
    ASSERT_TRUE(npc.add_readied(h, 3, false));
    npc.stow_weapon(3); // not a weapon
    EXPECT_EQ(npc.spot_of(h), 3);
}

TEST_F(Ready, ShapeChangesKeepTheLightCount) {
    Game_object *t = make(torch);
    ASSERT_TRUE(npc.add(t));
    ASSERT_EQ(npc.get_light_sources(), 1);
    // The change goes through the actor so that its count can follow both shapes: the torch's
    // light is taken off, 1 to 0, and put back when the torch shape returns.
    npc.change_member_shape(t, stone);
    EXPECT_EQ(t->get_shapenum(), stone);
    EXPECT_EQ(npc.get_light_sources(), 0);
    npc.change_member_shape(t, torch);
    EXPECT_EQ(npc.get_light_sources(), 1);
}

TEST_F(Ready, InventoryGumpShapes) {
    struct Case {
        int npc_num, party_id;
        bool female, paperdolls;
        int record; // -1 none, 0 male, 1 female
        int gump;
    };
    // With the second part set up the answer is 123 in every case. In the first part number 0 goes
    // by its female flag, 57 or 58, and number 3 without a record gets 61. Number 12 goes by its
    // paperdoll record, 65 for male and 66 for female, and gets 66 without one even though its
    // female flag is clear.
    const Case cases[] = {
        {0, -1, false, false, -1, 57},  {0, -1, true, false, -1, 58},
        {0, -1, false, true, -1, 123},  {3, 1, false, false, -1, 61},
        {3, 1, false, true, -1, 123},   {12, 1, false, false, 0, 65},
        {12, -1, false, false, 0, 65},  {12, -1, false, false, 1, 66},
        {12, -1, false, false, -1, 66}, {12, -1, false, true, 0, 123},
    };
    for (const Case &c : cases) {
        Shape_manager::Setup setup;
        setup.game_type = c.paperdolls ? Shape_manager::SECOND_PART : Shape_manager::FIRST_PART;
        w.sman()->set_setup(setup);
        // Removes the entries from SetUp and from the case before, so that a case with record -1
        // really finds none.
        paperdolls.clear();
        if (c.record >= 0)
            paperdolls.add_character(person, c.record == 1);
        Npc_actor a("", person, c.npc_num);
        a.set_party_id(c.party_id);
        if (c.female)
            a.set_type_flag(Actor::female_type_flag);
        a.set_shape(person);
        EXPECT_EQ(a.inventory_gump_shape(), c.gump) << c.npc_num << " " << c.party_id;
    }
    // The last case leaves the second part set up, so the default is put back.
    w.sman()->set_setup(Shape_manager::Setup());
}

TEST_F(Ready, SwingFramesFallBackToPosesTheShapeHas) {
    struct Case {
        int shape, weapon;
        bool projectile, two_handed;
        int dir;
        std::vector<int> frames;
    };
    // The plain swing is poses 3, 4, 5, 6. At facing 0 pose 5 is blank and so is its substitute 8,
    // which leaves standing frame 0. Facing 2 adds 48, giving 51 to 54, and there pose 5 exists as
    // 53. Two hands use 3, 7, 8, 9, where 8 falls back to 5 and then to 0. The last two shapes
    // have sequences of their own, eleven frames and none.
    const Case cases[] = {
        {swinger, 0, false, false, 0, {3, 4, 0, 6}},     // pose 5 blank, 8 too: standing
        {swinger, 0, false, false, 2, {51, 52, 53, 54}}, // east: mirrored frames exist
        {swinger, 0, true, false, 0, {3, 3, 3, 6}},      // thrown bare-handed
        {swinger, bow, false, false, 0, {3, 4, 3, 6}},   // the hand pair: bit 0
        {swinger, bow, true, false, 0, {3, 3, 0, 6}},    // the ranged pair: bit 1 (pose 5)
        {swinger, 0, false, true, 0, {3, 7, 0, 9}},      // two hands: 7, 8, 9
        {person, 0, false, false, 5, {16, 16, 16, 16}},  // one frame only
        {many_frames_shape, 0, false, false, 0, {13, 12, 11, 0, 1, 2, 3, 11, 12, 13, 14}},
        {slime_shape, 0, false, false, 0, {}},
    };
    for (const Case &c : cases) {
        Npc_actor a("", c.shape, 3);
        // The two-handed state comes from a halberd really readied on the actor, not from the
        // weapon number passed in, which is 0 in that case.
        if (c.two_handed) {
            ASSERT_TRUE(a.add(make(halberd)));
        }
        unsigned char frames[Actor::max_attack_frames] = {};
        int n = a.get_attack_frames(c.weapon, c.projectile, c.dir, frames);
        // The count must match before the loop runs, since n is also used to index the expected
        // list.
        ASSERT_EQ(n, static_cast<int>(c.frames.size())) << c.shape;
        for (int i = 0; i < n; i++)
            EXPECT_EQ(frames[i], c.frames[static_cast<size_t>(i)]) << c.shape << " " << i;
    }
}

} // namespace
