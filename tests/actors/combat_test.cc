/*
 * Plays out blows, deaths and what follows them in a small test world. The tests give shapes their
 * weapon, ammunition or monster records, set the actors' properties, and call resolve_hit,
 * reduce_health, on_attacked or perish directly. They then read the outcome from properties,
 * flags, the map, the effects list, printed output or recorded script calls. Many outcomes hang on
 * random rolls, so a blow is often repeated up to a fixed number of tries, with health or flags
 * restored in between where the check needs it. Process-wide settings, monsters and bodies are
 * cleaned up in TearDown, while tests take surviving stack actors off the map themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "cheats/cheat.h"
#include "effects/effects.h"
#include "effects/sprites.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/databuf.h"
#include "objects/iregobj.h"
#include "schedules/combat.h"
#include "schedules/schedule.h"
#include "shapes/ammoinf.h"
#include "shapes/monsters.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/weaponinf.h"
#include "support/world/item_texts.h"
#include "support/world/usecode_recorder.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    person = 640, // no row in the body tables
    club = 510,
    doom = 511, // 127 points
    gem = 512,
    statue = 513, // cannot be dragged
    bow = 514,    // shoots arrows
    arrow = 515,
    blaster = 516, // its hits may explode
    beast = 517,   // a monster; flags set by each test
    townsman = 521,
    token = 797,
    blood = 912
};

// Monster information for a shape from the record's flag bytes.
void set_monster_flags(Shape_manager *sman, int shnum, int byte4, int byte6, int byte12) {
    // Zeroed first, so that whatever is not filled in below reads as 0 and the tests differ only
    // in the three flag bytes.
    unsigned char rec[Monster_data::record_size] = {};
    // The shape number goes in low byte first: 517 is 0x205, stored as 5 and then 2.
    rec[0] = static_cast<unsigned char>(shnum & 0xff);
    rec[1] = static_cast<unsigned char>(shnum >> 8);
    // The strength sits above the two low bits of its byte, so 20 is stored as 80.
    rec[2] = 20 << 2; // strength
    rec[4] = static_cast<unsigned char>(byte4);
    rec[5] = 2; // hostile
    rec[6] = static_cast<unsigned char>(byte6);
    rec[9] = 4; // walks
    rec[12] = static_cast<unsigned char>(byte12);
    BufferDataSource in(rec, sizeof(rec));
    auto m = std::make_unique<Monster_data>();
    m->read(in);
    sman->get_info(shnum).attach_monster_info(std::move(m));
}

// The objects of a shape within dist tiles of the tile.
int count_near(int shnum, const Tile_position &t, int dist) {
    // Needed only for the call; the number of objects found is what gets returned.
    Object_vector vec;
    return Game_object::find_nearby_at(vec, t, shnum, dist, 0);
}

// Sets up the shapes and the two plain weapons that most tests share. Special records are added by
// the tests that need them, and they vanish with the world.
class Combat : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        std::srand(3);
        w.shape(gem).weight = 1;
        w.shape(statue);
        w.shape(beast).ztiles = 4;
        w.shape(beast).shape_class = 12;
        // The height matters to the explosion test, which expects the blast at half of it.
        w.shape(person).ztiles = 4;
        w.shape(townsman).shape_class = Shape_info::human_class;
        w.shape(token).shape_class = 4; // has a quality
        for (int n : {int(arrow), int(blood)})
            w.shape(n).weight = 1;
        w.build();
        set_weapon_damage(w.sman(), club, 4);
        set_weapon_damage(w.sman(), doom, 127);
    }
    void TearDown() override {
        cheat.set_god_mode(false);
        Combat_schedule::show_hits = false;
        trace_combat = false;
        Quarn_Game = FIRST_GAME_PART;
        w.gwin()->get_effects()->remove_all_effects(false);
        // A failed ASSERT leaves a test before it can do this itself, and the window would then
        // keep a pointer to a stack actor that is gone.
        w.gwin()->set_main_actor(nullptr);
        remove_monsters();
        Game_window *gwin = w.gwin();
        for (int n = 0; n < gwin->get_num_bodies(); n++)
            if (Dead_body *b = gwin->get_body(n)) {
                // The window's list lets go of the body first. Passing true to remove_this takes
                // the body off the map without deleting it, so the delete has to follow here.
                gwin->set_body(n, nullptr);
                b->remove_this(true);
                delete b;
            }
        gwin->get_tqueue()->clear();
        Ticks::use_real();
    }
    // Sets the four properties that decide most blows: combat and dexterity go into the hit
    // chance, and strength sets how far below zero health may fall before death.
    static void stats(Actor &a, int str, int dex, int cmb, int hp) {
        a.set_property(Actor::strength, str);
        a.set_property(Actor::dexterity, dex);
        a.set_property(Actor::combat, cmb);
        a.set_property(Actor::health, hp);
    }
    // Monsters on the map are deleted as they leave it.
    static void remove_monsters() {
        // Starts from the head each time instead of following next_monster, because the removed
        // monster is deleted and its link goes with it.
        while (Monster_actor *m = Monster_actor::first_monster())
            m->remove_this();
    }
    // Makes one jump and one activation, however long the time. A test that needs a repeating
    // timer to run several times must call this once for each period.
    void run_for(uint32_t ms) {
        Ticks::advance(ms);
        w.gwin()->get_tqueue()->activate(Ticks::now());
    }
    World_fixture w;
};

TEST_F(Combat, HitChanceFormulaAndItsBounds) {
    Npc_actor a("", person, 5), t("", person, 6);
    stats(a, 10, 10, 10, 10);
    stats(t, 10, 10, 10, 10);
    EXPECT_EQ(Actor::hit_chance(&a, &t, 0), 55);
    // The last argument is a bonus for the attacker; here 1 raises the chance by 8.
    EXPECT_EQ(Actor::hit_chance(&a, &t, 1), 63);
    stats(a, 10, 30, 30, 10);
    stats(t, 10, 0, 0, 10);
    EXPECT_EQ(Actor::hit_chance(&a, &t, 0), 96); // above 95 is 96
    // The same gap the other way round falls through the floor, which is 4 and not 0.
    stats(t, 10, 40, 30, 10);
    stats(a, 10, 0, 0, 10);
    EXPECT_EQ(Actor::hit_chance(&a, &t, 0), 4);
    EXPECT_EQ(Actor::hit_chance(nullptr, &t, 0), 4); // 10 for a missing attacker
}

TEST_F(Combat, KnockedOutOrKilledByTheDeathBound) {
    Npc_actor t("", person, 6);
    t.move(200, 200, 0);
    stats(t, 30, 10, 10, 10);
    // 10 - 15 = -5. For a strength of 30 that is still above the death bound, so the actor is only
    // knocked out.
    EXPECT_FALSE(t.reduce_health(15));
    EXPECT_EQ(t.get_property(Actor::health), -5);
    EXPECT_TRUE(t.get_flag(Actor::asleep));
    EXPECT_TRUE(t.was_hit());
    run_for(200);
    EXPECT_FALSE(t.was_hit()); // the hit colour lasts 200 ms
    t.set_property(Actor::health, 10);
    // 10 - 25 = -15 lies past the bound. The health stored at death is then -50, not the -15 the
    // sum would give.
    EXPECT_TRUE(t.reduce_health(25));
    EXPECT_TRUE(t.get_flag(Actor::dead));
    EXPECT_EQ(t.get_property(Actor::health), -50);
    // Death has taken the actor off the map, so the test need not do it.
    EXPECT_FALSE(t.in_world());
}

TEST_F(Combat, WeaponOf127AlwaysDeals127) {
    Npc_actor t("", person, 6);
    stats(t, 127, 0, 0, 127);
    // With 200 health the blow leaves 73, so the target lives and the exact damage can be read
    // off.
    t.set_property(Actor::health, 200);
    // A miss leaves the health at 200, so the loop ends with the first blow that lands.
    for (int tries = 0; tries < 50 && t.get_property(Actor::health) == 200; tries++)
        t.resolve_hit(nullptr, doom, 0);
    EXPECT_EQ(t.get_property(Actor::health), 200 - 127);
}

TEST_F(Combat, KillingGrantsExperienceAndLeavesABodyWithTheBelongings) {
    Npc_actor killer("", person, 5), victim("", person, 7);
    stats(killer, 30, 30, 30, 30);
    stats(victim, 12, 8, 4, 1);
    victim.set_property(Actor::intelligence, 20);
    victim.move(300, 300, 0);
    ASSERT_TRUE(victim.add(new Ireg_game_object(gem, 0, 0, 0), true));
    ASSERT_TRUE(victim.add(new Ireg_game_object(statue, 0, 0, 0), true));
    // on_attacked returns the victim while it lives and null once it is dead, which is what ends
    // the loop below.
    Actor *answer = &victim;
    for (int tries = 0; tries < 200 && answer; tries++) {
        // A blow may only knock the victim out; waking it lets every try start from the same
        // state.
        victim.clear_flag(Actor::asleep);
        answer = victim.on_attacked(&killer, club, 0);
    }
    ASSERT_EQ(answer, nullptr);
    EXPECT_EQ(victim.get_oppressor(), 5);
    // (12 + 4 / 4 + 8 / 4 + 20 / 4) / 2 = 10
    EXPECT_EQ(killer.get_property(Actor::exp), 10);
    // Bodies are filed under the number of the dead actor, here 7.
    Dead_body *body = w.gwin()->get_body(7);
    ASSERT_NE(body, nullptr);
    // This shape has no row in the body tables, so it gets the default body, 400 with frame 3.
    EXPECT_EQ(body->get_shapenum(), 400);
    EXPECT_EQ(body->get_framenum(), 3);
    EXPECT_EQ(body->get_body_npc_num(), 7);
    EXPECT_TRUE(body->get_flag(Actor::okay_to_take));
    EXPECT_EQ(body->get_objects().get_first()->get_shapenum(), gem);
    EXPECT_TRUE(victim.get_objects().is_empty()); // the statue could not go
    // A dead actor takes no more blows.
    EXPECT_EQ(victim.on_attacked(&killer, club, 0), nullptr);

    // Resurrection: the belongings come back and the body is gone.
    Npc_actor stranger("", person, 8);
    // The body carries the number 7, so actor 8 cannot be raised from it, and the refusal must
    // leave the body usable for the right one.
    EXPECT_EQ(stranger.resurrect(body), nullptr);
    // Read now, because the body no longer exists after the resurrection.
    Tile_position where = body->get_tile();
    EXPECT_EQ(victim.resurrect(body), &victim);
    EXPECT_EQ(w.gwin()->get_body(7), nullptr);
    EXPECT_FALSE(victim.get_flag(Actor::dead));
    // Health comes back as the full strength of 12.
    EXPECT_EQ(victim.get_property(Actor::health), 12);
    EXPECT_EQ(victim.get_tile(), where);
    EXPECT_EQ(victim.get_objects().get_first()->get_shapenum(), gem);
    EXPECT_EQ(victim.get_schedule_type(), Actor::loiter_schedule);
    victim.remove_this(true);
}

// A schedule whose own step kills its actor and then goes on with its
// fields, as a fighter would after a blow that turns back on it.
class Fatal_step_schedule : public Schedule {
public:
    explicit Fatal_step_schedule(Actor *n) : Schedule(n) {}
    void next_step() override {
        npc->perish();
        // Writes to a member after perish has taken the schedule from its actor. Had it been
        // deleted on the spot, this would be a write to freed memory.
        steps_after_death++;
    }
    int steps_after_death = 0;
};

TEST_F(Combat, DyingInItsOwnScheduleStepLeavesTheStepRunning) {
    Npc_actor victim("", person, 7);
    stats(victim, 12, 8, 4, 1);
    victim.move(300, 300, 0);
    // The actor takes ownership of the schedule, so nothing in the test keeps it alive.
    victim.set_schedule_type(Actor::stand_schedule, std::make_unique<Fatal_step_schedule>(&victim));
    // The step goes on after the death on a schedule kept until it returns
    // (the sanitizer build catches a use after free there).
    victim.run_schedule_step();
    EXPECT_TRUE(victim.get_flag(Actor::dead));
    // Once the step is over, the dead actor has no schedule left.
    EXPECT_EQ(victim.get_schedule(), nullptr);
}

TEST_F(Combat, GodModeSparesTheParty) {
    Main_actor av("", person, 0);
    Npc_actor foe("", person, 9);
    stats(av, 20, 10, 10, 20);
    cheat.set_god_mode(true);
    // Without god mode this would leave 20 - 50 = -30, far past the death bound.
    EXPECT_FALSE(av.reduce_health(50));
    EXPECT_EQ(av.get_property(Actor::health), 20);
    EXPECT_FALSE(av.resolve_hit(&foe, club, 0));
}

TEST_F(Combat, AttackedActorsTargetTheirAttackerAndForgetDeletedOnes) {
    Npc_actor t("", person, 6);
    stats(t, 50, 10, 10, 50);
    {
        // Lives only inside this block, so it is destroyed while t still targets it. A bare
        // pointer kept in t would dangle.
        Npc_actor a("", person, 5);
        t.on_attacked(&a, club, 0);
        EXPECT_EQ(t.get_target(), &a);
        EXPECT_EQ(t.get_schedule_type(), Actor::combat_schedule);
    }
    EXPECT_EQ(t.get_target(), nullptr);
}

TEST_F(Combat, DeletedTargetsOfAnyKindLeaveNoTarget) {
    Npc_actor t("", person, 6), u("", person, 7);
    // A monster on the map is deleted at once when it goes.
    auto *monster = new Monster_actor("", person, -1);
    monster->move(100, 100, 0);
    // Two actors share the target, so forgetting it must reach both and not just the last to
    // choose it.
    t.set_target(monster);
    u.set_target(monster);
    EXPECT_EQ(t.get_target(), monster);
    monster->remove_this();
    EXPECT_EQ(t.get_target(), nullptr);
    EXPECT_EQ(u.get_target(), nullptr);
    // A target that is no actor, and one that stays while another goes.
    auto *thing = new Ireg_game_object(gem, 0, 0, 0);
    Npc_actor stays("", person, 8);
    t.set_target(thing);
    // Serves as the control: deleting one target must not clear another actor's.
    u.set_target(&stays);
    delete thing;
    EXPECT_EQ(t.get_target(), nullptr);
    EXPECT_EQ(u.get_target(), &stays);
    // An attacker that targets an actor deleted before it.
    {
        Npc_actor gone("", person, 9);
        stays.set_target(&gone);
    }
    EXPECT_EQ(stays.get_target(), nullptr);
}

TEST_F(Combat, BodyTablesOfBothParts) {
    // The game part, the creature's shape, whether a body is listed for it, and the body's shape
    // and frame.
    struct Case {
        int part, creature;
        bool found;
        int body, frame;
    };
    const Case cases[] = {
        {FIRST_GAME_PART, 721, true, 400, 1},    {FIRST_GAME_PART, 989, true, 400, 2},
        {FIRST_GAME_PART, 154, true, 762, 22},   {FIRST_GAME_PART, 227, true, 400, 5},
        {FIRST_GAME_PART, 401, true, 762, 25}, // listed twice: the first row
        {FIRST_GAME_PART, 1030, false, -1, -1},  {SECOND_GAME_PART, 721, true, 400, 1},
        {SECOND_GAME_PART, 989, true, 400, 2},   {SECOND_GAME_PART, 1024, true, 414, 28},
        {SECOND_GAME_PART, 1027, true, 414, 31}, {SECOND_GAME_PART, 1028, true, 400, 1},
        {SECOND_GAME_PART, 1029, true, 400, 2},  {SECOND_GAME_PART, 179, true, 402, 23},
        {SECOND_GAME_PART, 1035, false, -1, -1},
    };
    for (const Case &c : cases) {
        // The lookup reads the global game part, so it has to be set before each call.
        Quarn_Game = c.part;
        // A failed lookup must leave both variables alone, which is why the rows without a body
        // expect -1.
        int shape = -1, frame = -1;
        EXPECT_EQ(find_body_for_shape(c.creature, shape, frame), c.found) << c.creature;
        EXPECT_EQ(shape, c.body) << c.part << " " << c.creature;
        EXPECT_EQ(frame, c.frame) << c.part << " " << c.creature;
    }
    // Every row of either part leaves one of that part's bodies.
    for (int part : {FIRST_GAME_PART, SECOND_GAME_PART}) {
        Quarn_Game = part;
        EXPECT_EQ(is_body_shape(402), part == SECOND_GAME_PART);
        // Runs past the highest creature number in the cases above, and skips the shapes that have
        // no row.
        for (int creature = 0; creature < 1100; creature++) {
            int shape = -1, frame = -1;
            if (!find_body_for_shape(creature, shape, frame))
                continue;
            EXPECT_TRUE(is_body_shape(shape)) << part << " " << creature;
            EXPECT_TRUE(frame >= 0 && frame < 32) << part << " " << creature;
        }
    }
}

// A fighter that hits almost always (and has the wits and the strength to
// make every special effect take).
void sure_hitter(Actor &a) {
    a.set_property(Actor::strength, 60);
    // Against a target with 0 in both, 30 dexterity and 30 combat give the top chance of 96.
    a.set_property(Actor::dexterity, 30);
    a.set_property(Actor::combat, 30);
    a.set_property(Actor::intelligence, 60);
    a.set_property(Actor::health, 60);
}

TEST_F(Combat, AmmunitionAddsItsDamageAndItsSpecialBitsToTheWeapons) {
    Weapon_data bow_rec;
    bow_rec.set_ammo(arrow);
    bow_rec.set_uses(Weapon_data::ranged);
    // The weapon carries sleep and the ammunition poison, so seeing both shows that the two sets
    // of bits are joined and neither replaces the other.
    bow_rec.set_special(Actor::sleep_special);
    set_weapon_record(w.sman(), bow, bow_rec);
    Ammo_data arrow_rec;
    arrow_rec.set_family_shape(arrow);
    arrow_rec.set_damage(127); // with the bow's 0: exactly 127 a hit
    arrow_rec.set_special(Actor::poison_special);
    set_ammo_record(w.sman(), arrow, arrow_rec);
    Npc_actor a("", person, 5), t("", person, 6);
    sure_hitter(a);
    stats(t, 200, 0, 0, 200);
    // A single hit need not bring both effects, so they are gathered over several tries and the
    // loop stops once both have been seen.
    bool poisoned = false, asleep = false;
    for (int tries = 0; tries < 40 && !(poisoned && asleep); tries++) {
        // Flags and health are put back before each shot, so that what is read afterwards comes
        // from this shot alone.
        t.clear_flag(Actor::poisoned);
        t.clear_flag(Actor::asleep);
        t.set_property(Actor::health, 200);
        t.resolve_hit(&a, bow, arrow);
        const int dealt = 200 - t.get_property(Actor::health);
        // Either a miss or the exact amount; anything between would mean that the damage had been
        // rolled or reduced.
        EXPECT_TRUE(dealt == 0 || dealt == 127) << dealt;
        if (dealt) {
            poisoned = poisoned || t.get_flag(Actor::poisoned);
            asleep = asleep || t.get_flag(Actor::asleep);
        }
    }
    EXPECT_TRUE(poisoned);
    EXPECT_TRUE(asleep);

    // A shape safe from poison never takes it.
    set_monster_flags(w.sman(), beast, 1, 0, 0);
    Npc_actor safe("", beast, 7);
    stats(safe, 200, 0, 0, 200);
    for (int tries = 0; tries < 20; tries++) {
        safe.set_property(Actor::health, 200);
        safe.resolve_hit(&a, bow, arrow);
    }
    EXPECT_FALSE(safe.get_flag(Actor::poisoned));
}

TEST_F(Combat, HitScriptsRunForTheTarget) {
    enum {
        scripted = 518
    };
    Weapon_data rec;
    rec.set_damage(1);
    rec.set_usecode(0x4a0);
    set_weapon_record(w.sman(), scripted, rec);
    // Collects the script calls made from here on, so it has to exist before the first blow.
    Usecode_recorder uc;
    Npc_actor a("", person, 5), t("", person, 6);
    sure_hitter(a);
    stats(t, 200, 0, 0, 200);
    t.resolve_hit(&a, scripted, 0);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(uc.calls.size(), 1u);
    EXPECT_EQ(uc.calls[0].id, 0x4a0);
    EXPECT_EQ(uc.calls[0].item, &t);
    EXPECT_EQ(uc.calls[0].event, Usecode_machine::weapon);
    // A thing that is no actor runs the weapon's script as well.
    Ireg_game_object thing(gem, 0, 0, 0);
    thing.attacked(&a, scripted, 0);
    ASSERT_EQ(uc.calls.size(), 2u);
    EXPECT_EQ(uc.calls[1].id, 0x4a0);
    EXPECT_EQ(uc.calls[1].item, &thing);
    // The second part's missile 568 runs its own script too.
    uc.calls.clear();
    // The club has no script of its own, so in the first part this blow must call nothing. The
    // same blow in the second part then runs script 2017 because of the missile alone.
    t.resolve_hit(&a, club, 568);
    EXPECT_TRUE(uc.calls.empty());
    Quarn_Game = SECOND_GAME_PART;
    t.resolve_hit(&a, club, 568);
    ASSERT_EQ(uc.calls.size(), 1u);
    EXPECT_EQ(uc.calls[0].id, 2017);
    EXPECT_EQ(uc.calls[0].item, &t);
}

TEST_F(Combat, ExplodingWeaponsBlastAtHalfTheTargetsHeight) {
    Weapon_data rec;
    rec.set_damage(1);
    // A hit with this weapon may explode but need not, which is why the blow is repeated further
    // down.
    rec.set_explodes(true);
    set_weapon_record(w.sman(), blaster, rec);
    Effects_manager *eman = w.gwin()->get_effects();
    Npc_actor a("", person, 5), t("", person, 6);
    sure_hitter(a);
    stats(t, 200, 0, 0, 200);
    t.move(100, 100, 2);
    // An explosion's own blow sets off nothing.
    for (int tries = 0; tries < 20; tries++)
        t.resolve_hit(nullptr, -blaster, 0);
    // Checked before the real blows, so that an effect found later can only come from them.
    EXPECT_EQ(eman->get_effects(), nullptr);
    for (int tries = 0; tries < 20 && !eman->get_effects(); tries++)
        t.resolve_hit(&a, blaster, 0);
    // The cast gives null for an effect of another kind, and the ASSERT then stops the test before
    // it is used.
    auto *ex = dynamic_cast<Explosion_effect *>(eman->get_effects());
    ASSERT_NE(ex, nullptr);
    // The target stands at lift 2 and is 4 high: 2 + 4 / 2 = 4.
    EXPECT_EQ(ex->get_pos(), Tile_position(100, 100, 4)); // four lifts tall
    // The explosion names nobody, although the blow had an attacker.
    EXPECT_EQ(ex->get_exploder(), nullptr);
    t.remove_this(true);
}

TEST_F(Combat, MissedShotsMayLeaveTheirAmmunition) {
    // How the weapon is used, whether it returns, its ammunition family, and whether a missile
    // should be found afterwards. With a family set, the missile may be left even by a returning
    // weapon. Without one, only a thrown weapon that does not return leaves anything.
    struct Case {
        int uses;
        bool returns;
        int family;
        bool left;
    };
    const Case cases[] = {
        {Weapon_data::ranged, false, arrow, true}, // a bow's arrow
        {Weapon_data::ranged, false, 0, false},
        {Weapon_data::thrown, false, 0, true}, // the thrown weapon itself
        {Weapon_data::thrown_too, false, 0, true},
        {Weapon_data::thrown, true, 0, false}, // it comes back
        {Weapon_data::thrown, true, arrow, true},
        {Weapon_data::melee, false, 0, false},
    };
    int x = 100;
    for (const Case &c : cases) {
        Weapon_data rec;
        rec.set_damage(1);
        rec.set_uses(c.uses);
        rec.set_returns(c.returns);
        rec.set_ammo(c.family);
        // Replaces the record of the same bow for every case, so the cases differ only in these
        // fields.
        set_weapon_record(w.sman(), bow, rec);
        Npc_actor a("", person, 5), t("", person, 6);
        stats(a, 10, 0, 0, 10); // a hit chance of 4 in 100
        stats(t, 200, 30, 30, 200);
        a.set_flag(Actor::is_temporary);
        // Every case gets its own place 20 tiles further on. The search below reaches 3 tiles, so
        // it cannot find what an earlier case left.
        x += 20;
        t.move(x, 100, 0);
        // Five shots at this low chance are nearly all misses, and one missile left behind is
        // enough.
        for (int tries = 0; tries < 5; tries++)
            t.resolve_hit(&a, bow, arrow);
        Object_vector left;
        // Looks for the arrow in all the cases, since that is the missile handed to resolve_hit
        // even where the weapon is thrown.
        Game_object::find_nearby_at(left, t.get_tile(), arrow, 3, 0);
        EXPECT_EQ(!left.empty(), c.left) << c.uses << " " << c.returns << " " << c.family;
        for (Game_object *obj : left) {
            EXPECT_TRUE(obj->get_flag(Actor::okay_to_take));
            EXPECT_TRUE(obj->get_flag(Actor::is_temporary)); // as the archer
            EXPECT_EQ(obj->get_framenum(), 0);
        }
        t.remove_this(true);
    }
}

TEST_F(Combat, WoundsBleedAtMostTwoPoolsAtATime) {
    struct Case {
        int shape, damage;
        bool bleeds;
    };
    set_monster_flags(w.sman(), beast, 0, 0, 0x40); // sheds no blood
    // 3 points are enough to draw blood and 2 are not. The beast takes 5, so its dry wounds must
    // come from its flag.
    const Case cases[] = {{person, 3, true}, {person, 2, false}, {beast, 5, false}};
    int x = 100;
    for (const Case &c : cases) {
        Npc_actor t("", c.shape, 6);
        // Forty blows of at most 5 points take 200, so the target stays far from death.
        stats(t, 1000, 0, 0, 1000);
        x += 20;
        t.move(x, 100, 0);
        for (int i = 0; i < 40; i++)
            t.reduce_health(c.damage);
        Object_vector pools;
        Game_object::find_nearby_at(pools, t.get_tile(), blood, 1, 0);
        if (c.bleeds) {
            // With forty wounds on one spot, exactly two pools show the cap at work; without it
            // there would be many more.
            EXPECT_EQ(pools.size(), 2u);
            for (Game_object *pool : pools) {
                EXPECT_EQ(pool->get_tile(), t.get_tile());
                EXPECT_TRUE(pool->get_flag(Actor::is_temporary));
            }
        } else {
            EXPECT_TRUE(pools.empty()) << c.shape << " " << c.damage;
        }
        t.remove_this(true);
    }
}

TEST_F(Combat, ShownHitsAndTheCombatTrace) {
    Combat_schedule::show_hits = true;
    trace_combat = true;
    Npc_actor t("", person, 6);
    stats(t, 200, 0, 0, 200);
    t.move(100, 100, 0);
    // The trace goes to standard output. It is captured only around the blows, so that messages
    // from failed checks are not swallowed.
    testing::internal::CaptureStdout();
    for (int tries = 0; tries < 20 && t.get_property(Actor::health) == 200; tries++)
        t.resolve_hit(nullptr, doom, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Makes sure that a blow has landed, 200 - 127 = 73, before the text and the trace are
    // examined.
    ASSERT_EQ(t.get_property(Actor::health), 73);
    Text_effect *txt = w.gwin()->get_effects()->find_item_text(&t);
    ASSERT_NE(txt, nullptr);
    // The damage comes first, and the health left over stands in brackets.
    EXPECT_EQ(txt->get_msg(), "-127(73)");
    // No attacker is given, so 10 is used in its place, which against a target with 0 makes 85.
    EXPECT_NE(out.find("Hit probability is 85\n"), std::string::npos) << out;
    // The trace prints <trap> where an attacker's name would stand.
    EXPECT_NE(
        out.find("<trap> hits " + t.get_name() + " for 127 hit points, leaving 73 remaining\n"),
        std::string::npos)
        << out;
    t.remove_this(true);
}

TEST_F(Combat, SecondPartsWardAndManaDrain) {
    enum {
        ward = 231,
        drainer = 519
    };
    Quarn_Game = SECOND_GAME_PART;
    set_weapon_damage(w.sman(), ward, 1);
    Npc_actor a("", person, 294), t("", person, 6);
    sure_hitter(a);
    stats(t, 200, 0, 0, 200);
    ASSERT_TRUE(t.add(new Ireg_game_object(ward, 0, 0, 0), true));
    // The ward has to be in the hand, so this makes sure that add has put it there and not
    // elsewhere.
    ASSERT_EQ(t.object_in_spot(Actor::hand_spot)->get_shapenum(), ward);
    trace_combat = true;
    testing::internal::CaptureStdout();
    t.resolve_hit(&a, club, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t at = out.find("Hit probability is ");
    ASSERT_NE(at, std::string::npos);
    // 19 is the length of the phrase searched for, so the number is read from just behind it.
    const int p = std::atoi(out.c_str() + at + 19);
    // The ward takes 70 to 89 off the 96 this attacker would have, which leaves 7 to 26.
    EXPECT_GE(p, 96 - 89);
    EXPECT_LE(p, 96 - 70);
    // Turned off again so that the blows below print nothing.
    trace_combat = false;

    // Draining NPC 294's mana triples the blow.
    Weapon_data rec;
    rec.set_damage(127);
    rec.set_special(Actor::mana_drain_special);
    set_weapon_record(w.sman(), drainer, rec);
    // The attacker has the number 294 in both passes, so the triple damage must hang on the
    // target's number.
    Npc_actor victim("", person, 294), other("", person, 7);
    for (Npc_actor *v : {&victim, &other}) {
        stats(*v, 1000, 0, 0, 1000);
        // One point is enough to be drained, and reaching 0 shows that the effect took.
        v->set_property(Actor::mana, 1);
        for (int tries = 0; tries < 20 && v->get_property(Actor::health) == 1000; tries++)
            v->resolve_hit(&a, drainer, 0);
        EXPECT_EQ(v->get_property(Actor::mana), 0);
    }
    // 1000 - 381 = 619 for the one, against 1000 - 127 = 873 for the other.
    EXPECT_EQ(victim.get_property(Actor::health), 1000 - 3 * 127);
    EXPECT_EQ(other.get_property(Actor::health), 1000 - 127);
}

TEST_F(Combat, SplittingCreaturesCloneWithoutTheirBelongings) {
    set_monster_flags(w.sman(), beast, 0, 1, 0); // splits
    // Made on the heap and put on the map by spawn. It is not deleted here, as TearDown removes
    // all monsters, clones included.
    Monster_actor *m = Monster_actor::spawn(beast, Tile_position(100, 100, 0), 0, 3, false, false);
    ASSERT_TRUE(m->add(new Ireg_game_object(gem, 0, 0, 0), true));
    // Keeps the creature alive through up to 40 blows.
    m->set_property(Actor::health, 1000);
    m->set_property(Actor::strength, 1000);
    Npc_actor a("", person, 5);
    sure_hitter(a);
    // Walks the list of monsters afresh on every call, so it also sees a clone made since the last
    // one.
    auto others = [m] {
        std::vector<Monster_actor *> v;
        for (Monster_actor *o = Monster_actor::first_monster(); o; o = o->next_monster())
            if (o != m)
                v.push_back(o);
        return v;
    };
    // Not every hit splits the creature. Stopping at the first clone is what allows the count of
    // exactly one below.
    for (int tries = 0; tries < 40 && others().empty(); tries++)
        m->resolve_hit(&a, club, 0);
    const std::vector<Monster_actor *> clones = others();
    ASSERT_EQ(clones.size(), 1u);
    Monster_actor *c = clones[0];
    EXPECT_EQ(c->get_shapenum(), beast);
    EXPECT_EQ(c->get_schedule_type(), Actor::combat_schedule);
    EXPECT_EQ(c->get_alignment(), 3);
    // The clone carries nothing while the original keeps its gem, so belongings are neither copied
    // nor moved.
    EXPECT_TRUE(c->get_objects().is_empty());
    EXPECT_FALSE(m->get_objects().is_empty());
    EXPECT_LE(c->get_tile().distance(m->get_tile()), 1);
}

TEST_F(Combat, BodilessCreaturesLeaveTheirBelongingsOnTheGround) {
    set_monster_flags(w.sman(), beast, 2, 0, 0); // no body
    Npc_actor t("", beast, 6);
    stats(t, 12, 0, 0, 1);
    t.move(100, 100, 0);
    // The pointer is kept because the gem itself, not a copy, should turn up on the ground.
    Game_object *g = new Ireg_game_object(gem, 0, 0, 0);
    ASSERT_TRUE(t.add(g, true));
    ASSERT_TRUE(t.add(new Ireg_game_object(statue, 0, 0, 0), true));
    EXPECT_TRUE(t.reduce_health(100));
    EXPECT_TRUE(t.get_flag(Actor::dead));
    EXPECT_EQ(w.gwin()->get_body(6), nullptr);
    for (int shape : {400, 414, 762, 778, 892})
        EXPECT_EQ(count_near(shape, Tile_position(100, 100, 0), 5), 0);
    EXPECT_TRUE(g->in_world()); // the gem lies near by
    EXPECT_LE(g->get_tile().distance(Tile_position(100, 100, 0)), 5);
    EXPECT_TRUE(g->get_flag(Actor::okay_to_take));
    // The statue cannot be dragged: it is neither on the ground here nor still with the actor.
    EXPECT_EQ(count_near(statue, Tile_position(100, 100, 0), 5), 0);
    EXPECT_TRUE(t.get_objects().is_empty());
}

TEST_F(Combat, FirstPartDeathScripts) {
    enum {
        witch = 506,
        carrier = 504
    };
    Usecode_recorder uc;
    struct Case {
        int shape;
        bool token;
        bool script;
    };
    // The witch's script runs in any case and the carrier's only with the token. The last row
    // shows that the token alone does nothing for another shape.
    const Case cases[] = {{witch, false, true},
                          {carrier, false, false},
                          {carrier, true, true},
                          {person, true, false}};
    // Gives every case its own actor number and, through it, its own tile.
    int num = 20;
    for (const Case &c : cases) {
        uc.calls.clear();
        Npc_actor t("", c.shape, ++num);
        t.move(100 + num, 100, 0);
        if (c.token) {
            // The frame and the quality are set as well as the shape, so that the item matches
            // what the carrier's script asks for.
            auto *tok = new Ireg_game_object(token, 4, 0, 0);
            tok->set_quality(241);
            ASSERT_TRUE(t.add(tok, true));
        }
        t.perish();
        // The script has the same number as the creature's shape. The test for an empty list comes
        // first, so that calls[0] is not read when nothing ran.
        const bool ran = !uc.calls.empty() && uc.calls[0].id == c.shape && uc.calls[0].item == &t &&
                         uc.calls[0].event == Usecode_machine::death;
        EXPECT_EQ(ran, c.script) << c.shape << " " << c.token;
    }
    // A script that takes the creature away leaves nothing more to do.
    uc.on_call = [](int, Game_object *obj, int) { obj->remove_this(true); };
    Npc_actor t("", witch, 40);
    // A known value to compare with: if perish went on after the script, it would put its own
    // number here.
    t.set_property(Actor::health, 3);
    t.move(140, 100, 0);
    t.perish();
    EXPECT_TRUE(t.get_flag(Actor::dead));
    // The dead flag is set, but the steps after the script, lowering the health and leaving a
    // body, did not happen.
    EXPECT_EQ(t.get_property(Actor::health), 3);
    EXPECT_EQ(w.gwin()->get_body(40), nullptr);
}

TEST_F(Combat, TheAvatarsDeathEndsCombatAndRunsItsScript) {
    Usecode_recorder uc;
    for (int part : {FIRST_GAME_PART, SECOND_GAME_PART}) {
        Quarn_Game = part;
        // A new avatar for each part, because the first one is dead by the end of its pass.
        Main_actor av("", person, 0);
        av.move(100, 100, 0);
        w.gwin()->set_main_actor(&av);
        w.gwin()->toggle_combat();
        ASSERT_TRUE(w.gwin()->in_combat_mode());
        // Drops anything recorded while combat was being switched on, so that the count below
        // covers the death alone.
        uc.calls.clear();
        av.perish();
        EXPECT_FALSE(w.gwin()->in_combat_mode());
        EXPECT_TRUE(av.get_flag(Actor::dead));
        EXPECT_TRUE(av.in_world()); // the scripts decide what follows
        ASSERT_EQ(uc.calls.size(), 1u);
        // The two parts differ in the event as well as in the script number.
        EXPECT_EQ(uc.calls[0].id, part == FIRST_GAME_PART ? 1550 : 1024);
        EXPECT_EQ(uc.calls[0].event,
                  part == FIRST_GAME_PART ? Usecode_machine::weapon : Usecode_machine::died);
        // Done before the avatar goes out of scope, as the window keeps only a pointer to it.
        w.gwin()->set_main_actor(nullptr);
        av.remove_this(true);
    }
}

TEST_F(Combat, BadlyHurtActorsComplainUnlessTheyCannotTalk) {
    // Fills in numbered texts, which lets a spoken line be traced back to its number further down.
    Item_texts texts(1300);
    Effects_manager *eman = w.gwin()->get_effects();
    set_monster_flags(w.sman(), beast, 0, 0, 0x20); // cannot talk
    struct Case {
        int part, shape, first, last; // no texts: first 0
    };
    const Case cases[] = {{FIRST_GAME_PART, person, 1065, 1068},
                          {SECOND_GAME_PART, 478, 1234, 1242},
                          {FIRST_GAME_PART, beast, 0, 0}};
    int x = 100;
    for (const Case &c : cases) {
        Quarn_Game = c.part;
        Npc_actor t("", c.shape, 6);
        x += 20;
        t.move(x, 100, 0);
        std::string said;
        for (int tries = 0; tries < 20 && said.empty(); tries++) {
            // Restored before every try: 10 is half of 20, and the one point of damage brings it
            // to 9. Without this, later tries would start below the line and not cross it.
            stats(t, 20, 0, 0, 10); // from half the strength to below it
            t.reduce_health(1);
            if (Text_effect *txt = eman->find_item_text(&t)) {
                said = txt->get_msg();
                // Removed so that the next search cannot find this text again.
                eman->remove_item_text(&t);
            }
        }
        if (c.first == 0) {
            EXPECT_EQ(said, "") << c.shape;
        } else {
            // The number stands after the first character. A text too short to hold one gives -1,
            // which lies outside every range.
            const int n = said.size() > 1 ? std::atoi(said.c_str() + 1) : -1;
            EXPECT_TRUE(n >= c.first && n <= c.last) << c.shape << " " << said;
        }
        t.remove_this(true);
    }
}

TEST_F(Combat, HurtingATownsmanCallsTheGuards) {
    run_for(100000); // long after any complaint
    Main_actor av("", person, 0);
    av.move(300, 300, 0);
    // The guards go for the main actor, so one has to be set before the blow.
    w.gwin()->set_main_actor(&av);
    Npc_actor friend_npc("", person, 3), victim("", townsman, 8);
    // What counts is that the attacker belongs to the party; the avatar itself strikes no blow
    // here.
    friend_npc.set_flag(Actor::in_party);
    stats(victim, 100, 0, 0, 100);
    victim.move(302, 300, 0);
    // Counts by walking the list, so it can be asked again after the guards have been removed.
    auto monsters = [] {
        int n = 0;
        for (Monster_actor *o = Monster_actor::first_monster(); o; o = o->next_monster())
            n++;
        return n;
    };
    Item_texts texts(1300);
    victim.reduce_health(1, &friend_npc);
    Text_effect *said = w.gwin()->get_effects()->find_item_text(&victim);
    ASSERT_NE(said, nullptr);
    const int line = std::atoi(said->get_msg().c_str() + 1);
    EXPECT_TRUE(line >= 1129 && line <= 1133) << said->get_msg();
    const int guards = monsters();
    EXPECT_GE(guards, 1);
    EXPECT_LE(guards, 2);
    // All of them turn on the avatar, although it was the companion who did the harm.
    for (Monster_actor *g = Monster_actor::first_monster(); g; g = g->next_monster())
        EXPECT_EQ(g->get_target(), &av);
    // A hostile victim, or one hurt by no party member, calls nobody.
    remove_monsters();
    // Neither of these blows may bring a guard: the first has no attacker, and the second falls on
    // a victim whose alignment has just been made hostile.
    victim.reduce_health(1);
    victim.set_alignment(2);
    victim.reduce_health(1, &friend_npc);
    EXPECT_EQ(monsters(), 0);
    w.gwin()->set_main_actor(nullptr);
    victim.remove_this(true);
    av.remove_this(true);
}

TEST_F(Combat, ColdAndPoisonHurtAsBlows) {
    // Poison: the timer's damage shows as a hit and can knock out.
    Npc_actor t("", person, 6);
    // Health starts at 0, so the first point lost to poison already brings it below zero, while a
    // strength of 30 leaves room before death.
    stats(t, 30, 0, 0, 0);
    t.move(100, 100, 0);
    t.set_flag(Actor::poisoned);
    for (int i = 0; i < 40 && !t.get_flag(Actor::asleep); i++)
        run_for(5000);
    EXPECT_LT(t.get_property(Actor::health), 0);
    EXPECT_TRUE(t.get_flag(Actor::asleep));
    // The deepest cold takes health the same way, down to death.
    Quarn_Game = SECOND_GAME_PART;
    Npc_actor c("", person, 7);
    // With so little strength and health, a few points are enough to kill.
    stats(c, 3, 0, 0, 1);
    c.move(120, 100, 0);
    for (int i = 0; i < 60 && !c.get_flag(Actor::dead); i++) {
        // Put back to the top of the range each time, so that every update meets the deepest cold.
        c.set_temperature(63);
        c.update_temperature(true);
    }
    EXPECT_TRUE(c.get_flag(Actor::dead));
    // Only this actor is still on the map; the other left it by dying.
    t.remove_this(true);
}

} // namespace
