#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "cheats/cheat.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/databuf.h"
#include "objects/iregobj.h"
#include "schedules/schedule.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "shapes/weaponinf.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    person = 500,
    club = 510,
    doom = 511, // 127 points
    gem = 512,
    statue = 513 // cannot be dragged
};

class Combat : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        std::srand(3);
        w.shape(gem).weight = 1;
        w.shape(statue);
        w.build();
        set_weapon_damage(w.sman(), club, 4);
        set_weapon_damage(w.sman(), doom, 127);
    }
    void TearDown() override {
        cheat.set_god_mode(false);
        Game_window *gwin = w.gwin();
        for (int n = 0; n < gwin->get_num_bodies(); n++)
            if (Dead_body *b = gwin->get_body(n)) {
                gwin->set_body(n, nullptr);
                b->remove_this(true);
                delete b;
            }
        gwin->get_tqueue()->clear();
        Ticks::use_real();
    }
    static void stats(Actor &a, int str, int dex, int cmb, int hp) {
        a.set_property(Actor::strength, str);
        a.set_property(Actor::dexterity, dex);
        a.set_property(Actor::combat, cmb);
        a.set_property(Actor::health, hp);
    }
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
    EXPECT_EQ(Actor::hit_chance(&a, &t, 1), 63);
    stats(a, 10, 30, 30, 10);
    stats(t, 10, 0, 0, 10);
    EXPECT_EQ(Actor::hit_chance(&a, &t, 0), 96); // above 95 is 96
    stats(t, 10, 40, 30, 10);
    stats(a, 10, 0, 0, 10);
    EXPECT_EQ(Actor::hit_chance(&a, &t, 0), 4);
    EXPECT_EQ(Actor::hit_chance(nullptr, &t, 0), 4); // 10 for a missing attacker
}

TEST_F(Combat, KnockedOutOrKilledByTheDeathBound) {
    Npc_actor t("", person, 6);
    t.move(200, 200, 0);
    stats(t, 30, 10, 10, 10);
    EXPECT_FALSE(t.reduce_health(15));
    EXPECT_EQ(t.get_property(Actor::health), -5);
    EXPECT_TRUE(t.get_flag(Actor::asleep));
    EXPECT_TRUE(t.was_hit());
    run_for(200);
    EXPECT_FALSE(t.was_hit()); // the hit colour lasts 200 ms
    t.set_property(Actor::health, 10);
    EXPECT_TRUE(t.reduce_health(25));
    EXPECT_TRUE(t.get_flag(Actor::dead));
    EXPECT_EQ(t.get_property(Actor::health), -50);
    EXPECT_FALSE(t.in_world());
}

TEST_F(Combat, WeaponOf127AlwaysDeals127) {
    Npc_actor t("", person, 6);
    stats(t, 127, 0, 0, 127);
    t.set_property(Actor::health, 200);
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
    Actor *answer = &victim;
    for (int tries = 0; tries < 200 && answer; tries++) {
        victim.clear_flag(Actor::asleep);
        answer = victim.on_attacked(&killer, club, 0);
    }
    ASSERT_EQ(answer, nullptr);
    EXPECT_EQ(victim.get_oppressor(), 5);
    // (12 + 4 / 4 + 8 / 4 + 20 / 4) / 2 = 10
    EXPECT_EQ(killer.get_property(Actor::exp), 10);
    Dead_body *body = w.gwin()->get_body(7);
    ASSERT_NE(body, nullptr);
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
    EXPECT_EQ(stranger.resurrect(body), nullptr);
    Tile_position where = body->get_tile();
    EXPECT_EQ(victim.resurrect(body), &victim);
    EXPECT_EQ(w.gwin()->get_body(7), nullptr);
    EXPECT_FALSE(victim.get_flag(Actor::dead));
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
        steps_after_death++;
    }
    int steps_after_death = 0;
};

TEST_F(Combat, DyingInItsOwnScheduleStepLeavesTheStepRunning) {
    Npc_actor victim("", person, 7);
    stats(victim, 12, 8, 4, 1);
    victim.move(300, 300, 0);
    victim.set_schedule_type(Actor::stand_schedule, std::make_unique<Fatal_step_schedule>(&victim));
    // The step goes on after the death on a schedule kept until it returns
    // (the sanitizer build catches a use after free there).
    victim.run_schedule_step();
    EXPECT_TRUE(victim.get_flag(Actor::dead));
    EXPECT_EQ(victim.get_schedule(), nullptr);
}

TEST_F(Combat, GodModeSparesTheParty) {
    Main_actor av("", person, 0);
    Npc_actor foe("", person, 9);
    stats(av, 20, 10, 10, 20);
    cheat.set_god_mode(true);
    EXPECT_FALSE(av.reduce_health(50));
    EXPECT_EQ(av.get_property(Actor::health), 20);
    EXPECT_FALSE(av.resolve_hit(&foe, club, 0));
}

TEST_F(Combat, AttackedActorsTargetTheirAttackerAndForgetDeletedOnes) {
    Npc_actor t("", person, 6);
    stats(t, 50, 10, 10, 50);
    {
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

TEST_F(Combat, BodyTable) {
    int shape = -1, frame = -1;
    EXPECT_TRUE(find_body_for_shape(401, shape, frame));
    EXPECT_EQ(shape, 762);
    EXPECT_EQ(frame, 25);
    shape = frame = -1;
    EXPECT_FALSE(find_body_for_shape(1030, shape, frame));
    EXPECT_EQ(shape, -1);
    EXPECT_FALSE(is_body_shape(402));
    Quarn_Game = SECOND_GAME_PART;
    EXPECT_TRUE(is_body_shape(402));
    EXPECT_TRUE(find_body_for_shape(1027, shape, frame));
    EXPECT_EQ(shape, 414);
    EXPECT_EQ(frame, 31);
    Quarn_Game = FIRST_GAME_PART;
}

} // namespace
