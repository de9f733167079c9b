// The fight's step: when a fighter starts or sleeps, whom it picks by attack
// mode, how far a blow reaches, running away, giving up, the pause, and
// fights that end with a death or a vanished target.
#include "schedules/combat.h"

#include <algorithm>

#include "actors/monsters.h"
#include "actors/party.h"
#include "effects/effects.h"
#include "effects/projectile.h"
#include "schedule_fixture.h"
#include "shapes/weaponinf.h"

namespace {

// Fists: what a fighter without weapon, spellbook or ammunition gets from
// the weapon set-up, or a weapon shape given by the test.
class Bare_hands : public Combat_schedule {
public:
    Bare_hands(Actor *n, int prev, int weapon = 0) : Combat_schedule(n, prev) {
        strike_range = max_range = 1;
        missile_range = 0;
        weapon_shape = weapon;
    }
    using Combat_schedule::walk_or_wait;
    using Combat_schedule::yells;
};

// A bow without its arrows' needs unless given: shoots from 8 tiles.
class Bow : public Combat_schedule {
public:
    Bow(Actor *n, int ammo) : Combat_schedule(n, 11) {
        strike_range = 0;
        missile_range = max_range = 8;
        ammo_shape = ammo;
        weapon_shape = projectile_shape = 0;
        unblockable = false;
    }
};

class Combat_world : public Schedule_world {
protected:
    enum {
        powder = 604 // used up by the blow it deals
    };
    void SetUp() override {
        Schedule_world::SetUp();
        gwin->set_camera_actor(avatar);
        gwin->set_frame_delay(100);
        Combat_schedule::paused = false;
        Combat_schedule::pause_mode = false;
        for (int p = 0; p < Actor::num_properties; p++)
            avatar->set_property(p, 10);
    }
    void TearDown() override {
        Combat_schedule::resume();
        Combat_schedule::pause_mode = false;
        // Off the map, a monster is deleted.
        while (Monster_actor *m = Monster_actor::first_monster()) {
            m->set_schedule_type(Actor::stand_schedule);
            m->remove_this();
        }
        Schedule_world::TearDown();
    }
    // A creature on the map (the monster list owns it), hostile by default.
    Monster_actor *monster(int x, int y, int align = 2, int lift = 0) {
        auto *m = new Monster_actor("", walker, -1);
        m->set_type_flags(move_walk);
        m->set_alignment(align);
        for (int p : {Actor::strength, Actor::dexterity, Actor::combat, Actor::health})
            m->set_property(p, 10);
        m->move(x, y, lift);
        return m;
    }
    // Into the fight with bare hands (or the weapon shape).
    Bare_hands *fight(Actor *a, int weapon = 0) {
        auto s = std::make_unique<Bare_hands>(a, a->get_schedule_type(), weapon);
        Bare_hands *raw = s.get();
        a->set_schedule_type(Actor::combat_schedule, std::move(s));
        return raw;
    }
    // Time runs as in the main loop: a paused queue runs only what must.
    void run_like_the_loop(uint32_t ms) {
        Time_sensitive_queue *tq = gwin->get_tqueue();
        for (uint32_t t = 0; t < ms; t += 50) {
            Ticks::advance(50);
            if (tq->paused())
                tq->activate_always(Ticks::now());
            else
                tq->activate(Ticks::now());
        }
    }
    Combat_schedule *sched(Actor *a) { return dynamic_cast<Combat_schedule *>(a->get_schedule()); }
    std::string centre_text() const {
        Text_effect *t = gwin->get_effects()->get_texts();
        return t && !t->get_item() ? t->get_msg() : "";
    }
};

TEST_F(Combat_world, TypeZeroBuildsACombatScheduleThatRemembersThePreviousType) {
    Actor *npc = add_actor(walker, 25, 20, 3);
    npc->set_schedule_type(Actor::loiter_schedule);
    npc->set_schedule_type(Actor::combat_schedule);
    ASSERT_NE(sched(npc), nullptr);
    EXPECT_EQ(sched(npc)->get_prev_schedule(), Actor::loiter_schedule);
}

TEST_F(Combat_world, StartsWithinFiftyTilesOfTheCameraElseFallsDormant) {
    struct Case {
        int x;
        bool starts;
    };
    for (const Case c : {Case{70, true}, Case{71, false}}) {
        SCOPED_TRACE(c.x);
        Monster_actor *m = monster(c.x, 20);
        fight(m);
        EXPECT_EQ(sched(m)->get_state(), c.starts ? 1 : 0);
        EXPECT_EQ(m->in_queue(), c.starts);
        EXPECT_EQ(m->is_dormant(), !c.starts);
        run_for(1000);
        if (!c.starts) {
            EXPECT_EQ(m->get_tile(), Tile_position(c.x, 20, 0));
        }
        m->set_schedule_type(Actor::stand_schedule);
    }
}

TEST_F(Combat_world, ASleepingFighterOnlyWaits) {
    Monster_actor *m = monster(22, 20);
    fight(m);
    m->set_flag(Actor::asleep);
    m->run_schedule_step();
    EXPECT_EQ(m->get_target(), nullptr);
    EXPECT_EQ(sched(m)->get_failures(), 0);
}

// Stepping aside, a short random walk or a walk near the quarry may land on
// the fighter's own tile: no walk, yet the fighter is asked again.
TEST_F(Combat_world, AWalkToTheFightersOwnTileStillBringsANextStep) {
    Monster_actor *m = monster(30, 30);
    Bare_hands *cs = fight(m);
    Time_sensitive_queue *tq = gwin->get_tqueue();
    while (tq->remove(m))
        ;
    cs->walk_or_wait(m->get_tile(), 100, 0);
    EXPECT_EQ(m->get_action(), nullptr);
    EXPECT_TRUE(m->in_queue());
    cs->walk_or_wait(Tile_position(33, 30, 0), 100, 0);
    EXPECT_NE(m->get_action(), nullptr);
}

TEST_F(Combat_world, TargetChoiceByAttackMode) {
    // A town guard against three creatures; its list is the nearby hostiles.
    Actor *guard = add_actor(walker, 30, 30, 3);
    Monster_actor *near_runner = monster(40, 30), *far = monster(50, 30), *mid = monster(55, 30);
    near_runner->set_attack_mode(7); // 10 tiles, counts as 26
    near_runner->set_property(Actor::strength, 5);
    far->set_property(Actor::strength, 5);
    mid->set_property(Actor::strength, 20);
    for (Monster_actor *m : {near_runner, far, mid})
        gwin->add_nearby_npc(m);
    Bare_hands cs(guard, 11);
    cs.collect_opponents();
    ASSERT_EQ(cs.get_opponents().size(), 3u);
    // The first of the two weakest in the list wins a tie.
    Actor *weak_first = nullptr, *last = nullptr;
    for (const auto &h : cs.get_opponents()) {
        if (!weak_first && h.get()->get_property(Actor::strength) == 5)
            weak_first = h.get();
        last = h.get();
    }
    struct Case {
        int mode;
        Game_object *chosen;
    };
    const Case cases[] = {
        {0, far},        // 20 tiles beats the runner's 10 + 16 and 25 tiles
        {1, weak_first}, // lowest strength, the front one of equals
        {2, mid},        // highest strength
        {5, last},       // the last in the list
        {8, last},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        cs.collect_opponents();
        EXPECT_EQ(cs.gather_foes(c.mode), c.chosen);
        EXPECT_EQ(cs.get_opponents().size(), 2u); // the chosen one left the list
    }
}

TEST_F(Combat_world, NearestChoiceIgnoresEveryoneSixtyFourTilesAway) {
    Actor *guard = add_actor(walker, 30, 30, 3);
    Monster_actor *a = monster(94, 30), *b = monster(30, 100);
    gwin->add_nearby_npc(a);
    gwin->add_nearby_npc(b);
    Bare_hands cs(guard, 11);
    EXPECT_EQ(cs.gather_foes(0), nullptr);
    EXPECT_EQ(cs.get_opponents().size(), 2u);
    // Without the distance's starting value, the last of the list.
    EXPECT_NE(cs.gather_foes(3), nullptr);
}

TEST_F(Combat_world, WhomThePartyAndItsFoesFight) {
    gwin->add_npc(avatar, 0);
    Actor *member = add_actor(walker, 30, 30, 1);
    gwin->add_npc(member, 1);
    ASSERT_TRUE(gwin->get_party_man()->join(member));
    member->set_attack_mode(4);
    Monster_actor *near = monster(33, 30), *far = monster(40, 30);
    far->set_target(avatar);
    Actor *townsman = add_actor(walker, 35, 35, 2), *bystander = add_actor(walker, 36, 35, 3);
    townsman->set_target(member); // fights the party: a foe whatever its alignment
    bystander->set_target(near);
    for (Actor *a : {static_cast<Actor *>(near), static_cast<Actor *>(far), townsman, bystander})
        gwin->add_nearby_npc(static_cast<Npc_actor *>(a));
    auto listed = [](const Combat_schedule &cs, Actor *a) {
        for (const auto &h : cs.get_opponents())
            if (h.get() == a)
                return true;
        return false;
    };

    // A creature's foes are the avatar and the party, unless invisible.
    Bare_hands beast(near, 11);
    beast.collect_opponents();
    EXPECT_TRUE(listed(beast, avatar));
    EXPECT_TRUE(listed(beast, member));
    member->set_flag(Actor::invisible);
    beast.collect_opponents();
    EXPECT_EQ(beast.get_opponents().size(), 1u);
    member->clear_flag(Actor::invisible);

    Bare_hands guard(member, 31);
    guard.collect_opponents();
    EXPECT_EQ(guard.get_opponents().size(), 3u);
    EXPECT_TRUE(listed(guard, townsman));
    EXPECT_FALSE(listed(guard, bystander));
    // Protection: the foe of the member with the halo, not the nearest one.
    avatar->set_halo(true);
    EXPECT_EQ(guard.gather_foes(4), far);
    avatar->set_halo(false);
    guard.collect_opponents();
    Actor *last = nullptr;
    for (const auto &h : guard.get_opponents())
        last = h.get();
    EXPECT_EQ(guard.gather_foes(4), last); // nobody to protect: the last
}

TEST_F(Combat_world, ABlowReachesFourLiftsButNotFive) {
    struct Case {
        int lift;
        int state;
    };
    for (const Case c : {Case{4, Combat_schedule::strike}, Case{5, Combat_schedule::approach}}) {
        SCOPED_TRACE(c.lift);
        Monster_actor *m = monster(30, 30);
        Monster_actor *foe = monster(31, 30, 0, c.lift);
        Bare_hands *cs = fight(m);
        m->set_target(foe);
        cs->hit_foe();
        EXPECT_EQ(cs->get_state(), c.state);
        m->set_schedule_type(Actor::stand_schedule);
        foe->remove_this();
        m->remove_this();
    }
}

TEST_F(Combat_world, AShotNeedsItsAmmunitionAndAClearLine) {
    struct Case {
        const char *what;
        bool wall, needs_ammo;
        int state;
        bool keeps_target;
    };
    const Case cases[] = {
        {"clear", false, false, Combat_schedule::fire, true},
        {"wall between", true, false, Combat_schedule::approach, false},
        {"no arrows", false, true, Combat_schedule::approach, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Monster_actor *archer = monster(30, 30);
        Monster_actor *foe = monster(36, 30, 0);
        Game_object *wall = c.wall ? place(post, 33, 30) : nullptr;
        auto s = std::make_unique<Bow>(archer, c.needs_ammo ? 722 : 0);
        Bow *bow = s.get();
        archer->set_schedule_type(Actor::combat_schedule, std::move(s));
        archer->set_target(foe);
        bow->hit_foe();
        EXPECT_EQ(bow->get_state(), c.state);
        EXPECT_EQ(archer->get_target() == foe, c.keeps_target);
        EXPECT_TRUE(archer->in_queue()); // asked again in every case
        if (c.state == Combat_schedule::fire) {
            archer->run_schedule_step(); // the shot: nothing of this bow flies
            EXPECT_EQ(bow->get_state(), Combat_schedule::approach);
            EXPECT_EQ(bow->get_failures(), 0);
        }
        archer->set_schedule_type(Actor::stand_schedule);
        if (wall)
            wall->remove_this();
        foe->remove_this();
        archer->remove_this();
    }
}

TEST_F(Combat_world, AThrownWeaponFliesAndOneThatReturnsIsAwaited) {
    enum {
        axe = 523,      // thrown
        boomerang = 524 // comes back
    };
    auto weapon = [&](int sh, int uses, int range, bool returns) {
        Weapon_data rec;
        rec.set_damage(3);
        rec.set_uses(uses);
        rec.set_range(range);
        rec.set_returns(returns);
        set_weapon_record(w.sman(), sh, rec);
    };
    weapon(axe, Weapon_data::thrown, 4, false);
    weapon(boomerang, Weapon_data::melee, 2, true);
    struct Case {
        int shape;
        int state_after; // once the missile is off
    };
    for (const Case c :
         {Case{axe, Combat_schedule::approach}, Case{boomerang, Combat_schedule::wait_return}}) {
        SCOPED_TRACE(c.shape);
        Actor *thrower = add_actor(walker, 30, 30, 5);
        ASSERT_TRUE(thrower->ready_in_spot(new Ireg_game_object(c.shape, 0, 0, 0), 3, false, true));
        Monster_actor *foe = monster(36, 30);
        thrower->set_schedule_type(Actor::combat_schedule);
        Combat_schedule *cs = sched(thrower);
        ASSERT_EQ(cs->get_weapon_shape(), c.shape);
        thrower->set_target(foe);
        thrower->run_schedule_step();
        ASSERT_EQ(cs->get_state(), Combat_schedule::fire);
        thrower->run_schedule_step();
        EXPECT_EQ(cs->get_state(), c.state_after);
        auto *flying = dynamic_cast<Projectile_effect *>(gwin->get_effects()->get_effects());
        ASSERT_NE(flying, nullptr);
        EXPECT_EQ(flying->get_target(), foe);
        EXPECT_EQ(flying->get_attacker(), thrower);
        EXPECT_EQ(thrower->count_objects(c.shape), 0); // the one in hand flies
        gwin->get_effects()->remove_all_effects(false);
        thrower->set_schedule_type(Actor::stand_schedule);
        foe->remove_this();
    }
}

TEST_F(Combat_world, AFleeingPartyMemberFollowsTheAvatarAfterThreeFlightsOutOfCombatMode) {
    for (bool combat_mode : {true, false}) {
        SCOPED_TRACE(combat_mode);
        gwin->set_in_combat(combat_mode);
        Actor *member = add_actor(walker, 30, 30, 4);
        member->set_party_id(0);
        member->set_attack_mode(7);
        fight(member);
        for (int i = 0; i < 3; i++)
            member->run_schedule_step();
        ASSERT_EQ(sched(member)->get_flights(), 3);
        // Running 8 to 15 tiles on each axis.
        const Tile_position to = member->destination();
        EXPECT_GE(to.distance(Tile_position(30, 30, 0)), 8);
        EXPECT_LE(to.distance(Tile_position(30, 30, 0)), 15);
        member->run_schedule_step();
        EXPECT_EQ(member->get_schedule_type(),
                  combat_mode ? Actor::combat_schedule : Actor::follow_avatar_schedule);
        member->set_schedule_type(Actor::stand_schedule);
    }
    gwin->set_in_combat(false);
}

TEST_F(Combat_world, ABadlyHurtFighterRunsAwayUnlessItsModeHoldsItsGround) {
    struct Case {
        int health, mode;
        bool runs;
    };
    const Case cases[] = {{2, 0, true}, {-1, 2, true}, {3, 0, false}, {2, 3, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "health " << c.health << " mode " << c.mode);
        Monster_actor *m = monster(30, 30);
        m->set_property(Actor::health, c.health);
        m->set_attack_mode(c.mode);
        Bare_hands *cs = fight(m); // its first step starts the fight
        m->run_schedule_step();    // picks the avatar, then pursues or runs
        EXPECT_EQ(m->get_target(), avatar);
        EXPECT_EQ(cs->get_flights(), c.runs ? 1 : 0);
        m->set_schedule_type(Actor::stand_schedule);
        m->remove_this();
    }
}

TEST_F(Combat_world, AMonsterWhosePlansAllFailGivesUpAtTheThirdPlan) {
    // Out of sight below the view and too far for its wits: no plan works.
    Monster_actor *m = monster(20, 45);
    Bare_hands *cs = fight(m);
    m->run_schedule_step();
    EXPECT_EQ(m->get_target(), avatar);
    EXPECT_EQ(cs->get_failures(), 2);
    m->run_schedule_step();
    EXPECT_EQ(cs->get_failures(), 4);
    EXPECT_TRUE(m->in_queue());
    m->run_schedule_step();
    EXPECT_EQ(cs->get_failures(), 6);
    EXPECT_FALSE(m->in_queue()); // given up, off the screen: dormant
    EXPECT_TRUE(m->is_dormant());
}

TEST_F(Combat_world, ThePauseKeyFollowsThePauseMode) {
    Time_sensitive_queue *tq = gwin->get_tqueue();
    Combat_schedule::pause_or_resume(); // "original"
    EXPECT_FALSE(Combat_schedule::is_paused());
    EXPECT_FALSE(tq->paused());
    EXPECT_EQ(centre_text(), "");

    Combat_schedule::pause_mode = true; // "keypause"
    Combat_schedule::pause_or_resume();
    EXPECT_TRUE(Combat_schedule::is_paused());
    EXPECT_TRUE(tq->paused());
    EXPECT_EQ(tq->get_pause_start(), Ticks::now());
    EXPECT_EQ(centre_text(), "Combat paused");
    Combat_schedule::pause_or_resume();
    EXPECT_FALSE(Combat_schedule::is_paused());
    EXPECT_FALSE(tq->paused());
    EXPECT_EQ(centre_text(), "Combat resumed");

    // Leaving combat mode ends a pause; entering it does not start one.
    Combat_schedule::pause_or_resume();
    gwin->toggle_combat();
    EXPECT_TRUE(Combat_schedule::is_paused());
    gwin->toggle_combat();
    EXPECT_FALSE(Combat_schedule::is_paused());
    EXPECT_FALSE(tq->paused());
}

TEST_F(Combat_world, NoFighterStepsWhileCombatIsPaused) {
    Monster_actor *m = monster(24, 20);
    fight(m);
    Combat_schedule::pause_mode = true;
    Combat_schedule::pause_or_resume();
    run_like_the_loop(3000);
    EXPECT_EQ(m->get_tile(), Tile_position(24, 20, 0));
    Combat_schedule::pause_or_resume();
    run_like_the_loop(3000);
    EXPECT_NE(m->get_tile(), Tile_position(24, 20, 0));
}

TEST_F(Combat_world, ABlowWithPowderUsesOneUp) {
    Monster_actor *m = monster(30, 30);
    Monster_actor *foe = monster(31, 30, 0);
    foe->set_property(Actor::health, 100);
    ASSERT_TRUE(m->add(new Ireg_game_object(powder, 0, 0, 0), true));
    ASSERT_TRUE(m->add(new Ireg_game_object(powder, 0, 0, 0), true));
    Bare_hands *cs = fight(m, powder);
    m->set_target(foe);
    m->run_schedule_step(); // the swing
    ASSERT_EQ(cs->get_state(), Combat_schedule::strike);
    m->run_schedule_step(); // the blow
    EXPECT_EQ(m->count_objects(powder), 1);
}

TEST_F(Combat_world, ABlowMissesATargetThatSteppedAway) {
    Monster_actor *m = monster(30, 30);
    Monster_actor *foe = monster(31, 30, 0);
    foe->set_property(Actor::health, 100);
    ASSERT_TRUE(m->add(new Ireg_game_object(powder, 0, 0, 0), true));
    Bare_hands *cs = fight(m, powder);
    m->set_target(foe);
    m->run_schedule_step();
    ASSERT_EQ(cs->get_state(), Combat_schedule::strike);
    foe->move(34, 30, 0);
    m->run_schedule_step();
    EXPECT_EQ(cs->get_state(), Combat_schedule::approach);
    EXPECT_EQ(m->count_objects(powder), 1); // nothing used, nobody hit
    EXPECT_EQ(foe->get_target(), nullptr);
}

TEST_F(Combat_world, ATargetDeletedMidFightIsForgotten) {
    Actor *guard = add_actor(walker, 30, 30, 3);
    for (int p : {Actor::strength, Actor::dexterity, Actor::combat, Actor::health})
        guard->set_property(p, 30);
    Monster_actor *first = monster(31, 30), *second = monster(29, 30);
    gwin->add_nearby_npc(first);
    gwin->add_nearby_npc(second);
    Bare_hands *cs = fight(guard);
    guard->set_target(first);
    guard->run_schedule_step();
    ASSERT_EQ(cs->get_state(), Combat_schedule::strike);
    cs->collect_opponents(); // both are in the list
    first->remove_this();    // killed by another and deleted
    guard->run_schedule_step();
    EXPECT_EQ(guard->get_target(), second);
    EXPECT_TRUE(cs->get_opponents().empty());
    run_for(2000);
    EXPECT_EQ(sched(guard), cs);
}

TEST_F(Combat_world, AMeleeFightEndsInADeath) {
    Actor *guard = add_actor(walker, 30, 30, 3);
    for (int p : {Actor::strength, Actor::dexterity, Actor::combat, Actor::health})
        guard->set_property(p, 30);
    Monster_actor *foe = monster(33, 30);
    foe->set_property(Actor::health, 4);
    foe->set_property(Actor::strength, 3);
    foe->set_property(Actor::combat, 1);
    foe->set_property(Actor::dexterity, 1);
    gwin->add_nearby_npc(foe);
    fight(guard);
    run_until([&] { return foe->get_flag(Actor::dead); }, 60000);
    ASSERT_TRUE(foe->get_flag(Actor::dead));
    EXPECT_EQ(guard->get_target(), nullptr);
    EXPECT_FALSE(guard->get_flag(Actor::dead));
    // Nobody left: the guard's further steps find no one.
    guard->run_schedule_step();
    EXPECT_EQ(guard->get_target(), nullptr);
    EXPECT_GT(sched(guard)->get_failures(), 0);
}

} // namespace
