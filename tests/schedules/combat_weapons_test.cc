// The fighter's weapon summary, its spellbook, the backup weapon and what
// each missile uses up.
#include <gtest/gtest.h>

#include <memory>

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "gumps/paperdoll_tables.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "objects/spellbook.h"
#include "schedules/combat.h"
#include "shapes/ammoinf.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/weaponinf.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    person = 500,
    sword = 510, // use code 0, range 2
    club = 511,  // use code 0, range 3
    bow = 520,   // use code 3, range 8, shoots its arrows
    arrows = 521,
    fire_arrows = 522, // of the arrows' family
    axe = 523,         // use code 1, range 4: thrown
    boomerang = 524,   // comes back
    halberd = 525,     // two-handed
    shield = 526,
    sling = 527, // shoots stones as its own missile
    stones = 528,
    sling_shot = 529,
    wand = 530, // no ammunition, a missile of its own
    staff = 531,
    spear = 532, // use code 2, range 6
    torch = 533,
    backpack = 540,
    book_shape = 761,
    reagent = 842
};

// Gives the test access to the state.
struct Probe : Combat_schedule {
    using Combat_schedule::Combat_schedule;
    void set_state(int s) { state = s; }
};

class CombatWeapons : public ::testing::Test {
protected:
    // The paperdoll tables say which spots show which objects.
    Paperdoll_tables::Override paperdolls;
    void SetUp() override {
        Ticks::use_virtual(1000);
        for (int sh : {arrows, fire_arrows, stones, reagent}) {
            w.shape(sh).shape_class = 3; // piles
            w.shape(sh).rle.assign(12, World_fixture::box(4, 4));
        }
        w.shape(backpack).shape_class = 6;
        w.shape(book_shape).shape_class = 8;
        w.build();
        mark_superchunks_read(w.gwin()->get_map());
        sm = w.sman();
        weapon(sword, 5, Weapon_data::melee, 2);
        weapon(club, 4, Weapon_data::melee, 3);
        weapon(bow, 3, Weapon_data::ranged, 8, arrows, arrows);
        weapon(axe, 6, Weapon_data::thrown, 4);
        weapon(boomerang, 2, Weapon_data::melee, 2, 0, 0, true);
        weapon(halberd, 9, Weapon_data::melee, 4);
        weapon(sling, 2, Weapon_data::ranged, 6, stones, sling_shot);
        weapon(wand, 1, Weapon_data::ranged, 7, 0, 0, false, true);
        weapon(staff, 1, Weapon_data::ranged, 7, 0, sling_shot);
        weapon(spear, 4, Weapon_data::thrown_too, 6);
        sm->get_info(halberd).set_ready_type(160);
        sm->get_info(arrows).set_ready_type(64); // spot 11 in the first part
        sm->get_info(fire_arrows).set_ready_type(64);
        sm->get_info(stones).set_ready_type(64);
        Ammo_data variant;
        variant.set_family_shape(arrows);
        set_ammo_record(sm, fire_arrows, variant);
        Ammo_data passing;
        passing.set_family_shape(stones);
        passing.set_no_blocking(true);
        set_ammo_record(sm, stones, passing);
        for (int sh : {arrows, fire_arrows, stones})
            paperdolls.add_item(sh, -1, 11);
        paperdolls.add_item(backpack, -1, 1);
        fresh();
    }
    // A new fighter with nothing on it, for each case of a table.
    void fresh() {
        if (npc)
            npc->remove_this(true);
        npc = std::make_unique<Npc_actor>("Fighter", person, 3);
        npc->move(40, 40, 0);
    }
    void TearDown() override {
        paperdolls.clear();
        cheat.set_wizard_mode(false);
        npc->remove_this(true);
        Ticks::use_real();
    }
    void weapon(int sh, int damage, int uses, int range, int ammo = 0, int projectile = 0,
                bool returns = false, bool passes = false) {
        Weapon_data rec;
        rec.set_damage(damage);
        rec.set_uses(uses);
        rec.set_range(range);
        rec.set_ammo(ammo);
        rec.set_projectile(projectile);
        rec.set_returns(returns);
        rec.set_no_blocking(passes);
        set_weapon_record(sm, sh, rec);
    }
    static Game_object *make(int sh, int quantity = 0) {
        auto *obj = new Ireg_game_object(sh, 0, 0, 0);
        if (quantity)
            obj->set_raw_quality(quantity);
        return obj;
    }
    Game_object *hold(int sh, int spot = 3) {
        Game_object *obj = make(sh);
        EXPECT_TRUE(npc->ready_in_spot(obj, spot, false, true)) << sh << " in " << spot;
        return obj;
    }
    Game_object *ammo(int sh, int quantity) {
        Game_object *obj = make(sh, quantity);
        EXPECT_TRUE(npc->ready_in_spot(obj, 11)) << sh;
        return obj;
    }
    Container_game_object *pack() {
        auto *p = new Container_game_object(backpack, 0, 0, 0);
        EXPECT_TRUE(npc->ready_in_spot(p, 1));
        return p;
    }
    // Whether the object lies on the map at the fighter's feet: on a free
    // tile at most 3 away.
    bool at_feet(Game_object *obj) const {
        return obj->in_world() && !obj->get_owner() &&
               obj->get_tile().distance(npc->get_tile()) <= 3 && obj->get_lift() == npc->get_lift();
    }
    // A book knowing one spell, bookmarked.
    static Spellbook_object *book(int spell) {
        const unsigned char none[9] = {};
        auto *b = new Spellbook_object(book_shape, 0, 0, 0, 0, none, 255);
        b->add_spell(spell);
        b->set_bookmark(spell);
        return b;
    }
    void give_reagents(int mask) {
        for (int i = 0; i < 16; i++)
            if (mask & (1 << i))
                npc->add(make(reagent, 3), true);
        // Each pile's frame is the reagent kind.
        Object_vector piles;
        npc->get_objects(piles, reagent);
        int i = 0;
        for (Game_object *p : piles) {
            while (!(mask & (1 << i)))
                i++;
            p->set_frame(i++);
        }
    }
    int delay_of(Probe &cs, Actor *target, int &shape) {
        int delay = -1;
        shape = cs.choose_missile(target, delay);
        return delay;
    }

    World_fixture w;
    Shape_manager *sm = nullptr;
    std::unique_ptr<Npc_actor> npc;
};

TEST_F(CombatWeapons, SummaryOfTheWeaponInHand) {
    struct Case {
        const char *what;
        int shape; // in the weapon hand; 0 for none
        int strike, missile, max;
        bool missile_weapon, returns, unblockable;
        int ammo, projectile;
    };
    const Case cases[] = {
        {"use code 3 range 8 only shoots", bow, 0, 8, 8, false, false, false, arrows, arrows},
        {"use code 0 range 3 strikes at 1", club, 1, 0, 1, false, false, false, 0, 0},
        {"use code 1 range 4 is thrown", axe, 2, 20, 20, true, false, false, 0, 0},
        {"use code 2 range 6 is thrown", spear, 3, 20, 20, true, false, false, 0, 0},
        {"the return flag makes a thrown weapon", boomerang, 1, 20, 20, true, true, false, 0, 0},
        {"the ammunition passes obstacles", sling, 0, 6, 6, false, false, true, stones, sling_shot},
        {"the weapon passes obstacles", wand, 0, 7, 7, false, false, true, 0, 0},
        {"no weapon and no spellbook: bare hands", 0, 1, 0, 1, false, false, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        if (c.shape)
            hold(c.shape);
        Probe cs(npc.get(), Actor::loiter_schedule);
        EXPECT_EQ(c.strike, cs.get_strike_range());
        EXPECT_EQ(c.missile, cs.get_missile_range());
        EXPECT_EQ(c.max, cs.get_max_range());
        EXPECT_EQ(c.missile_weapon, cs.is_missile_weapon());
        EXPECT_EQ(c.returns, cs.get_weapon_returns());
        EXPECT_EQ(c.unblockable, cs.is_unblockable());
        EXPECT_EQ(c.ammo, cs.get_ammo_shape());
        EXPECT_EQ(c.projectile, cs.get_projectile_shape());
        EXPECT_EQ(c.shape, cs.get_weapon_shape());
        EXPECT_EQ(nullptr, cs.get_spellbook());
    }
}

// The better of the two hands counts, and an attack under way is given up.
TEST_F(CombatWeapons, SetUpTakesTheBetterHandAndAbandonsTheAttack) {
    hold(club, 3);
    hold(axe, 8);
    Probe cs(npc.get(), Actor::loiter_schedule);
    EXPECT_EQ(axe, cs.get_weapon_shape());
    for (int s : {Combat_schedule::strike, Combat_schedule::fire, Combat_schedule::wait_return,
                  Combat_schedule::approach}) {
        cs.set_state(s);
        cs.set_weapon();
        const bool abandoned = s == Combat_schedule::strike || s == Combat_schedule::fire;
        EXPECT_EQ(abandoned ? Combat_schedule::approach : s, cs.get_state()) << s;
    }
}

// Empty hands ready the best weapon carried, except in a duel or while a
// thrown weapon is on its way back.
TEST_F(CombatWeapons, EmptyHandsReadyTheBestWeaponCarried) {
    struct Case {
        int schedule_type, state;
        bool readies;
    };
    const Case cases[] = {
        {Actor::loiter_schedule, Combat_schedule::approach, true},
        {Actor::duel_schedule, Combat_schedule::approach, false},
        {Actor::loiter_schedule, Combat_schedule::wait_return, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.schedule_type * 100 + c.state);
        // Off the map, so that installing the schedule takes no step.
        Npc_actor a("Fighter", person, 5);
        a.set_schedule_type(c.schedule_type, std::make_unique<Probe>(&a, Actor::loiter_schedule));
        auto *cs = static_cast<Probe *>(a.get_schedule());
        auto *p = new Container_game_object(backpack, 0, 0, 0);
        ASSERT_TRUE(a.ready_in_spot(p, 1));
        p->add(make(bow), true);
        p->add(make(club), true);
        cs->set_state(c.state);
        cs->set_weapon();
        Game_object *in_hand = a.get_readied(3);
        EXPECT_EQ(c.readies, in_hand != nullptr);
        if (c.readies) {
            EXPECT_EQ(club, in_hand->get_shapenum()); // the most damaging
            EXPECT_EQ(club, cs->get_weapon_shape());
        } else {
            EXPECT_EQ(0, cs->get_weapon_shape());
        }
        EXPECT_EQ(1, cs->get_strike_range());
        EXPECT_EQ(0, cs->get_missile_range());
    }
}

// Readying a two-handed weapon empties and refills the hand, which tells
// the schedule each time; the summary is the one of the weapon readied.
TEST_F(CombatWeapons, ReadyingThroughTheHandsHookEndsWithTheNewWeapon) {
    Npc_actor a("Fighter", person, 5);
    a.set_schedule_type(Actor::combat_schedule,
                        std::make_unique<Probe>(&a, Actor::loiter_schedule));
    auto *cs = static_cast<Probe *>(a.get_schedule());
    Game_object *light = make(torch), *guard = make(shield);
    ASSERT_TRUE(a.ready_in_spot(light, 3));
    ASSERT_TRUE(a.ready_in_spot(guard, 8));
    auto *p = new Container_game_object(backpack, 0, 0, 0);
    ASSERT_TRUE(a.ready_in_spot(p, 1));
    Game_object *h = make(halberd);
    p->add(h, true);
    cs->set_weapon();
    EXPECT_EQ(h, a.get_readied(3));
    EXPECT_EQ(halberd, cs->get_weapon_shape());
    EXPECT_EQ(2, cs->get_strike_range());
    EXPECT_EQ(&a, light->get_outermost());
    EXPECT_EQ(&a, guard->get_outermost());
}

TEST_F(CombatWeapons, SpellbookUserCastsFromTenTiles) {
    Quarn_Game = FIRST_GAME_PART;
    const int spell = 9; // circle 1: one mana point
    Spellbook_object *b = book(spell);
    ASSERT_TRUE(npc->ready_in_spot(b, 3, false, true));
    npc->set_property(Actor::exp, 100);
    npc->set_property(Actor::mana, 5);
    give_reagents(b->get_reagent_mask(spell));
    Probe cs(npc.get(), Actor::loiter_schedule);
    ASSERT_EQ(b, cs.get_spellbook());
    EXPECT_EQ(10, cs.get_missile_range());
    EXPECT_EQ(1, cs.get_strike_range());
    EXPECT_EQ(10, cs.get_max_range());
    EXPECT_TRUE(cs.is_unblockable());
    EXPECT_FALSE(cs.is_missile_weapon());

    // Casting spends the mana; nothing flies from combat itself.
    int shape = -1;
    delay_of(cs, nullptr, shape);
    EXPECT_EQ(0, shape);
    EXPECT_EQ(4, npc->get_property(Actor::mana));
    EXPECT_EQ(b, cs.get_spellbook());

    // Out of mana at the cast: the set-up runs again and drops the book.
    npc->set_property(Actor::mana, 0);
    delay_of(cs, nullptr, shape);
    EXPECT_EQ(0, shape);
    EXPECT_EQ(nullptr, cs.get_spellbook());
    EXPECT_EQ(0, cs.get_missile_range());
}

TEST_F(CombatWeapons, OnlyACastableBookmarkedSpellbookIsUsable) {
    struct Case {
        const char *what;
        int spot, bookmark, mana;
        bool usable;
    };
    const Case cases[] = {
        {"in the weapon hand", 3, 9, 5, true},  {"in the second hand", 8, 9, 5, true},
        {"no spell selected", 3, -1, 5, false}, {"not enough mana", 3, 9, 0, false},
        {"in a pack spot", 1, 9, 5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        Spellbook_object *b = book(9);
        b->set_bookmark(c.bookmark);
        ASSERT_TRUE(npc->ready_in_spot(b, c.spot, false, true));
        npc->set_property(Actor::exp, 100);
        npc->set_property(Actor::mana, c.mana);
        give_reagents(b->get_reagent_mask(9));
        Probe cs(npc.get(), Actor::loiter_schedule);
        EXPECT_EQ(c.usable ? b : nullptr, cs.find_usable_spellbook());
        EXPECT_EQ(c.usable ? b : nullptr, cs.get_spellbook());
    }
}

TEST_F(CombatWeapons, ThrownWeaponIsUsedUpAndTheNextReadied) {
    hold(axe);
    pack()->add(make(axe), true);
    Probe cs(npc.get(), Actor::loiter_schedule);
    int shape = 0;
    delay_of(cs, nullptr, shape);
    EXPECT_EQ(axe, shape);
    EXPECT_EQ(1, npc->count_objects(axe));
    ASSERT_NE(nullptr, npc->get_readied(3));
    EXPECT_EQ(axe, npc->get_readied(3)->get_shapenum());
    EXPECT_TRUE(cs.is_missile_weapon());

    // The last one thrown leaves bare hands.
    delay_of(cs, nullptr, shape);
    EXPECT_EQ(axe, shape);
    EXPECT_EQ(0, npc->count_objects(axe));
    EXPECT_FALSE(cs.is_missile_weapon());
    EXPECT_EQ(1, cs.get_strike_range());
    EXPECT_EQ(Combat_schedule::initial, cs.get_state());
}

TEST_F(CombatWeapons, ReturningWeaponWaitsForItsFlight) {
    hold(boomerang);
    auto target = std::make_unique<Npc_actor>("Foe", person, 4);
    target->move(44, 42, 0); // four tiles away
    Probe cs(npc.get(), Actor::loiter_schedule);
    cs.set_state(Combat_schedule::approach);
    int shape = 0;
    const int delay = delay_of(cs, target.get(), shape);
    EXPECT_EQ(boomerang, shape);
    EXPECT_EQ(Combat_schedule::wait_return, cs.get_state());
    EXPECT_EQ(w.gwin()->get_frame_delay() * 5, delay);
    EXPECT_EQ(0, npc->count_objects(boomerang)); // it comes back by its flight
    // Waiting, the thrower does not reach for another weapon.
    EXPECT_EQ(nullptr, npc->get_readied(3));
    target->remove_this(true);
}

TEST_F(CombatWeapons, AmmunitionIsUsedUpOneShotAtATime) {
    struct Case {
        const char *what;
        int launcher, ammo_shape, quantity;
        int flies, left; // the shape that flies; quantity left in spot 11
    };
    const Case cases[] = {
        {"the readied variant keeps its own shape", bow, fire_arrows, 5, fire_arrows, 4},
        {"the family shape itself", bow, arrows, 2, arrows, 1},
        {"the last one is fired and deleted", bow, fire_arrows, 1, fire_arrows, 0},
        {"a launcher's own missile", sling, stones, 3, sling_shot, 2},
        {"no ammunition: nothing flies", bow, 0, 0, 0, 0},
        {"ammunition of another family", sling, arrows, 3, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        hold(c.launcher);
        Game_object *a = c.ammo_shape ? ammo(c.ammo_shape, c.quantity) : nullptr;
        Probe cs(npc.get(), Actor::loiter_schedule);
        int shape = -1;
        delay_of(cs, nullptr, shape);
        EXPECT_EQ(c.flies, shape);
        Game_object *left = npc->get_readied(11);
        EXPECT_EQ(c.left, left ? left->get_quantity() : 0);
        if (left) {
            EXPECT_EQ(a, left);
        }
    }
}

// A pile that its spot refuses after the shot goes into the pack, or lies
// at the fighter's feet when its hands are full and it has none.
TEST_F(CombatWeapons, AmmunitionTheSpotRefusesIsKeptNotLost) {
    for (bool with_pack : {false, true}) {
        SCOPED_TRACE(with_pack ? "a pack" : "no pack");
        fresh();
        paperdolls.add_item(arrows, -1, 11);
        paperdolls.add_item(backpack, -1, 1);
        hold(bow);
        hold(shield, 8); // no free hand either
        Game_object *p = with_pack ? pack() : nullptr;
        Game_object *a = ammo(arrows, 3);
        Probe cs(npc.get(), Actor::loiter_schedule);
        paperdolls.clear();
        int shape = 0;
        delay_of(cs, nullptr, shape);
        EXPECT_EQ(arrows, shape);
        EXPECT_EQ(nullptr, npc->get_readied(11));
        if (with_pack) {
            EXPECT_EQ(p, a->get_owner());
        } else {
            EXPECT_TRUE(at_feet(a));
        }
        EXPECT_EQ(2, a->get_quantity());
    }
}

TEST_F(CombatWeapons, MissileOfAWeaponWithoutAmmunition) {
    hold(staff); // names a missile
    Probe cs(npc.get(), Actor::loiter_schedule);
    int shape = 0;
    delay_of(cs, nullptr, shape);
    EXPECT_EQ(sling_shot, shape);
    fresh();
    hold(wand); // none: the weapon's own shape
    Probe cs2(npc.get(), Actor::loiter_schedule);
    delay_of(cs2, nullptr, shape);
    EXPECT_EQ(wand, shape);
    EXPECT_EQ(1, npc->count_objects(wand)); // nothing used up
}

TEST_F(CombatWeapons, BackupWeapon) {
    struct Case {
        const char *what;
        int backup, backup_spot;
        int ammo_shape;  // in spot 11, 0 for none
        int second_hand; // in spot 8, 0 for none
        bool readied;    // the backup took the weapon hand
        bool clean;      // the answer: everything went back in
    };
    const Case cases[] = {
        {"no backup", 0, 0, 0, 0, false, false},
        {"a backup that is no weapon", shield, 2, 0, 0, false, false},
        {"the stowed weapon", axe, 2, 0, 0, true, true},
        {"the second backup spot", axe, 12, 0, 0, true, true},
        {"a launcher without its ammunition", bow, 2, 0, 0, false, false},
        {"a launcher with ammunition of its family", bow, 2, fire_arrows, 0, true, true},
        {"a two-handed weapon with the second hand full", halberd, 2, 0, shield, false, false},
        // The old weapon finds no free hand: it is dropped, not lost.
        {"a two-handed weapon with the second hand free", halberd, 2, 0, 0, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        Game_object *held = hold(club);
        Game_object *backup = c.backup ? hold(c.backup, c.backup_spot) : nullptr;
        if (c.ammo_shape)
            ammo(c.ammo_shape, 4);
        if (c.second_hand)
            hold(c.second_hand, 8);
        EXPECT_EQ(c.clean, Combat_schedule::swap_weapons(npc.get()));
        EXPECT_EQ(c.readied ? backup : held, npc->get_readied(3));
        if (c.readied && !c.clean) {
            EXPECT_TRUE(at_feet(held));
        } else {
            EXPECT_EQ(npc.get(), held->get_owner());
        }
        if (backup) {
            EXPECT_EQ(npc.get(), backup->get_owner());
        }
    }
}

// A two-handed weapon that no spot takes back lies at the fighter's feet.
TEST_F(CombatWeapons, BackupSwapDropsWhatItCannotPutBack) {
    Game_object *held = hold(halberd); // neither hand takes it beside the sword
    Game_object *backup = hold(sword, 2);
    EXPECT_FALSE(Combat_schedule::swap_weapons(npc.get()));
    EXPECT_EQ(backup, npc->get_readied(3));
    EXPECT_TRUE(at_feet(held));
    EXPECT_FALSE(npc->is_two_handed());
}

// The actor tells its schedule whenever the weapon hand fills or empties.
TEST_F(CombatWeapons, TheHandTellsTheScheduleOfEveryChange) {
    auto off_map = std::make_unique<Npc_actor>("Fighter", person, 5);
    off_map->set_schedule_type(Actor::combat_schedule,
                               std::make_unique<Probe>(off_map.get(), Actor::loiter_schedule));
    auto *cs = dynamic_cast<Combat_schedule *>(off_map->get_schedule());
    ASSERT_NE(nullptr, cs);
    Game_object *b = make(bow);
    ASSERT_TRUE(off_map->put_in(b));
    EXPECT_EQ(8, cs->get_missile_range());
    off_map->take_out(b);
    EXPECT_EQ(0, cs->get_missile_range());
    ASSERT_TRUE(off_map->ready_in_spot(b, 3));
    EXPECT_EQ(8, cs->get_missile_range());
    off_map->take_out(b);
    EXPECT_EQ(0, cs->get_missile_range());
    delete b;
}

} // namespace
