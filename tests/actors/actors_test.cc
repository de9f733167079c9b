/*
 * Checks actors' own state and the timers that change it, in a small test world whose clock moves
 * only when told. Each test builds its actors on the stack, sets flags, properties or a schedule
 * type, and reads the result back. Effects that take time are brought on by run_for, which
 * advances the virtual clock and then activates the time queue. The clock, the game part and god
 * mode are shared by the whole process, so TearDown puts them back for the next test. Actors
 * placed on the map are taken off it before they go out of scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "actors/actors.h"
#include "actors/npctime.h"
#include "cheats/cheat.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "objects/iregobj.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    person = 500,
    stiff = 501, // a shape without the standard actor frames
    ring = 296,
    coat = 587,
    gloves = 569
};

class Actors : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        // A fixed seed makes whatever is drawn from std::rand the same in every run.
        std::srand(7);
        w.shape(person);
        w.shape(stiff).tfa[0] = 2;
        w.build();
    }
    // Runs before the member w is destroyed, so the world's queue can still be reached here.
    void TearDown() override {
        cheat.set_god_mode(false);
        Quarn_Game = FIRST_GAME_PART;
        w.gwin()->get_tqueue()->clear();
        Ticks::use_real();
    }
    // Runs the time queue for ms on the virtual clock, in 500 ms steps.
    void run_for(uint32_t ms) {
        // The queue is activated after every step, so an entry that adds itself again can run
        // several times within one call. The time is rounded up to whole steps: 700 would advance
        // the clock by 1000.
        for (uint32_t t = 0; t < ms; t += 500) {
            Ticks::advance(500);
            w.gwin()->get_tqueue()->activate(Ticks::now());
        }
    }
    World_fixture w;
};

TEST_F(Actors, StartsDormantOffTheMapWithItsNumberAsFace) {
    Npc_actor npc("Iolo", person, 7, 1031);
    EXPECT_TRUE(npc.is_dormant());
    EXPECT_TRUE(npc.is_pos_invalid());
    EXPECT_EQ(npc.get_face_shapenum(), 7);
    EXPECT_EQ(npc.get_schedule_type(), Actor::loiter_schedule);
    EXPECT_EQ(npc.get_party_id(), -1);
    EXPECT_EQ(npc.get_skin_color(), -1);
    EXPECT_EQ(npc.get_polymorph_shape(), -1);
    // Compares addresses: the actor must point at the shared table, not at a copy of it.
    EXPECT_EQ(npc.get_walk_frames(), &Actor::five_frames);
    EXPECT_EQ(npc.get_npc_name(), "Iolo");
}

TEST_F(Actors, PropertiesKeepTheirLimits) {
    Npc_actor npc("", person, 3);
    // The property, the value given and the value expected back. Too large a number is cut to the
    // limit, as 45 to 30 for combat. Below zero the properties differ: food and training stop at
    // 0, while combat and health keep the negative value.
    struct Case {
        int prop, set, stored;
    } cases[] = {
        {Actor::food_level, 50, 36}, {Actor::food_level, -3, 0}, {Actor::combat, -7, -7},
        {Actor::combat, 45, 30},     {Actor::magic, 31, 30},     {Actor::training, -7, 0},
        {Actor::mana, 99, 99},       {Actor::health, -5, -5},    {11, 123, 123},
    };
    for (const Case &c : cases) {
        npc.set_property(c.prop, c.set);
        EXPECT_EQ(npc.get_property(c.prop), c.stored) << c.prop << " " << c.set;
    }
    npc.set_property(12, 5); // past the table: nothing stored
    EXPECT_EQ(npc.get_property(12), 0);
    // Levels: 99 -> 100 is one level (3 points), 100 -> 400 two more.
    npc.set_property(Actor::training, 0);
    // This step must grant nothing, or the training read after 100 would be more than 3.
    npc.set_property(Actor::exp, 99);
    npc.set_property(Actor::exp, 100);
    EXPECT_EQ(npc.get_property(Actor::training), 3);
    npc.set_property(Actor::exp, 400);
    EXPECT_EQ(npc.get_property(Actor::training), 9);
    // Losing experience takes no training points back.
    npc.set_property(Actor::exp, 0);
    EXPECT_EQ(npc.get_property(Actor::training), 9);
}

TEST_F(Actors, GodModeKeepsThePartysHealthFromFalling) {
    Main_actor avatar("", person, 0);
    Npc_actor member("", person, 1), other("", person, 2);
    // The third actor keeps the party id of -1 it was built with and serves as the control.
    member.set_party_id(0);
    for (Actor *a : {static_cast<Actor *>(&avatar), static_cast<Actor *>(&member),
                     static_cast<Actor *>(&other)})
        a->set_property(Actor::health, 20);
    cheat.set_god_mode(true);
    for (Actor *a : {static_cast<Actor *>(&avatar), static_cast<Actor *>(&member)}) {
        // A drop is refused and leaves 20, but a rise still goes through.
        a->set_property(Actor::health, 15);
        EXPECT_EQ(a->get_property(Actor::health), 20);
        a->set_property(Actor::health, 25);
        EXPECT_EQ(a->get_property(Actor::health), 25);
    }
    other.set_property(Actor::health, 15);
    EXPECT_EQ(other.get_property(Actor::health), 15);
}

TEST_F(Actors, ExtraAndTypeFlagsIgnoreNumbersPastTheirWords) {
    Npc_actor npc("", person, 3);
    npc.set_extra_flag(31);
    // The word has bits 0 to 31. Shifting by 32 is undefined in C++ and may wrap round to bit 0,
    // which the check of the whole word below would show.
    npc.set_extra_flag(32);
    npc.set_type_flag(15);
    npc.set_type_flag(16);
    EXPECT_TRUE(npc.get_extra_flag(31));
    EXPECT_FALSE(npc.get_extra_flag(32));
    EXPECT_EQ(npc.get_extra_flags(), 0x80000000u);
    EXPECT_EQ(npc.get_type_flags(), 0x8000u);
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345.
    npc.set_type_flags(0x12345);
    EXPECT_EQ(npc.get_type_flags(), 0x2345u);
    npc.set_flag(64); // no word: no bit, no crash
    EXPECT_FALSE(npc.get_flag(64));
}

TEST_F(Actors, AvatarBodyFollowsSexSkinAndExtraFlag) {
    Main_actor avatar("", person, 0);
    // The first choice of body is asked for here; after this the setters for sex, skin and extra
    // flags change the shape themselves.
    avatar.pick_body_shape();
    EXPECT_EQ(avatar.get_shapenum(), 721);
    avatar.set_type_flag(Actor::female_type_flag);
    EXPECT_EQ(avatar.get_shapenum(), 989);
    Quarn_Game = SECOND_GAME_PART;
    avatar.set_skin_color(1);
    EXPECT_EQ(avatar.get_shapenum(), 1027);
    avatar.set_extra_flag(Actor::second_bodies_extra_flag);
    EXPECT_EQ(avatar.get_shapenum(), 1033);
    // The extra flag is still on, yet with no skin colour set the shape is neither of the two
    // above.
    avatar.set_skin_color(-1);
    EXPECT_EQ(avatar.get_shapenum(), 658);
    // Other actors keep their shape.
    Npc_actor npc("", person, 4);
    npc.set_type_flag(Actor::female_type_flag);
    EXPECT_EQ(npc.get_shapenum(), person);
}

TEST_F(Actors, PolymorphRemembersTheFirstShape) {
    Npc_actor npc("", person, 5);
    // 0x32 is 0x30 plus a pose of 2 in the low four bits. The change of shape drops the pose and
    // keeps the 0x30.
    npc.set_frame(0x32);
    npc.set_polymorph(stiff);
    EXPECT_EQ(npc.get_shapenum(), person); // first game part: nothing
    Quarn_Game = SECOND_GAME_PART;
    npc.set_polymorph(stiff);
    EXPECT_EQ(npc.get_shapenum(), stiff);
    EXPECT_EQ(npc.get_framenum(), 0x30);
    // A second change on top of the first must still remember person, not the shape in between.
    npc.set_polymorph(600);
    EXPECT_EQ(npc.get_polymorph_shape(), person);
    EXPECT_EQ(npc.base_shape(), person);
    EXPECT_TRUE(npc.get_flag(Actor::polymorphed));
    // Asking for the remembered shape ends the polymorph instead of starting another.
    npc.set_polymorph(person);
    EXPECT_EQ(npc.get_shapenum(), person);
    EXPECT_EQ(npc.get_polymorph_shape(), -1);
    EXPECT_FALSE(npc.get_flag(Actor::polymorphed));
}

TEST_F(Actors, SleepLiesDownAndWakingStandsUp) {
    Npc_actor npc("", person, 5);
    npc.move(100, 100, 0);
    npc.set_flag(Actor::asleep);
    EXPECT_EQ(npc.get_framenum() & 0xf, Actor::lying_frame);
    ASSERT_NE(npc.peek_timers(), nullptr);
    EXPECT_NE(npc.peek_timers()->get(Npc_timer_set::sleep), nullptr);
    // The actor stands up at once, while the sleep timer stays queued until it next looks at the
    // flag.
    npc.clear_flag(Actor::asleep);
    EXPECT_EQ(npc.get_framenum(), 0);
    // The timer's next check finishes it.
    run_for(2000);
    EXPECT_EQ(npc.peek_timers()->get(Npc_timer_set::sleep), nullptr);
    // On a sleep schedule: no timer, no frame change; waking means standing.
    Npc_actor sleeper("", person, 6);
    sleeper.set_schedule_type(Actor::sleep_schedule);
    sleeper.set_flag(Actor::asleep);
    EXPECT_EQ(sleeper.get_framenum(), 0);
    // The timer set is made on demand, so null shows that no timer was ever started for this
    // actor.
    EXPECT_EQ(sleeper.peek_timers(), nullptr);
    sleeper.clear_flag(Actor::asleep);
    EXPECT_EQ(sleeper.get_schedule_type(), Actor::stand_schedule);
    // A shape without the actor frames keeps its frame.
    Npc_actor rigid("", stiff, 7);
    rigid.set_flag(Actor::asleep);
    EXPECT_EQ(rigid.get_framenum(), 0);
    npc.remove_this(true);
}

TEST_F(Actors, FlagTimersRunOutAndClearTheirFlag) {
    Npc_actor npc("", person, 5);
    for (int f : {Actor::cursed, Actor::paralyzed, Actor::tremor, Actor::protection,
                  Actor::invisible, Actor::poisoned})
        npc.set_flag(f);
    npc.set_property(Actor::health, 30);
    // Held to the end of the test, so the set itself must outlive the timers in it.
    Npc_timer_set *t = npc.peek_timers();
    for (auto s : {Npc_timer_set::flag3, Npc_timer_set::flag7, Npc_timer_set::flag12,
                   Npc_timer_set::protection, Npc_timer_set::invisibility, Npc_timer_set::poison})
        EXPECT_NE(t->get(s), nullptr) << s;
    run_for(50000);
    EXPECT_TRUE(npc.get_flag(Actor::cursed)); // at least 60 s
    // Poison may have taken some health by now, so only the upper bound is certain.
    EXPECT_LE(npc.get_property(Actor::health), 30);
    run_for(200000);
    for (int f : {Actor::cursed, Actor::paralyzed, Actor::tremor, Actor::protection,
                  Actor::invisible, Actor::poisoned})
        EXPECT_FALSE(npc.get_flag(f)) << f;
    // Goes through all the slots, so a timer started as a side effect would be noticed too.
    for (int s = 0; s < Npc_timer_set::num_slots; s++)
        EXPECT_EQ(t->get(static_cast<Npc_timer_set::Slot>(s)), nullptr) << s;
}

TEST_F(Actors, RestartingATimerReplacesIt) {
    Npc_actor npc("", person, 5);
    npc.set_flag(Actor::poisoned);
    // Fetched but never dereferenced or compared: the second set_flag may delete this timer, and a
    // new one could even get the same address.
    Npc_timer *first = npc.peek_timers()->get(Npc_timer_set::poison);
    npc.set_flag(Actor::poisoned);
    Npc_timer *second = npc.peek_timers()->get(Npc_timer_set::poison);
    EXPECT_NE(second, nullptr);
    // A count of 1 shows that the replacement was queued once. The clock has not moved since, so
    // exactly 5000 ms are left.
    EXPECT_EQ(second->get_queue_count(), 1);
    EXPECT_EQ(w.gwin()->get_tqueue()->time_left(second, Ticks::now()), 5000);
    (void)first;
}

TEST_F(Actors, AnInvisibilityRingKeepsTheFlag) {
    w.sman()->get_info(ring).set_ready_type(48); // a finger spot
    Npc_actor npc("", person, 5);
    auto *r = new Ireg_game_object(ring, 0, 0, 0);
    ASSERT_TRUE(npc.ready_in_spot(r, 7, false, true));
    npc.set_flag(Actor::invisible);
    run_for(100000);
    EXPECT_TRUE(npc.get_flag(Actor::invisible));
    // No timer is left after 100 seconds, yet the flag stands, so it now rests on the ring alone.
    EXPECT_EQ(npc.peek_timers()->get(Npc_timer_set::invisibility), nullptr);
}

TEST_F(Actors, ClothingWarmsAndTheColdBites) {
    Npc_actor npc("", person, 5);
    EXPECT_EQ(npc.clothing_warmth(), -75);
    ASSERT_TRUE(npc.ready_in_spot(new Ireg_game_object(coat, 3, 0, 0), 6, false, true));
    ASSERT_TRUE(npc.ready_in_spot(new Ireg_game_object(gloves, 0, 0, 0), 9, false, true));
    // The coat and the gloves together add 110 to the bare -75.
    EXPECT_EQ(npc.clothing_warmth(), 35);
    Quarn_Game = SECOND_GAME_PART;
    Npc_actor naked("", person, 6);
    // The two ends of the range are tried with values close to them: 61 stops at 63, and 3 less a
    // step of 5 stops at 0. Between them, 63 falls by the full 5 to 58.
    naked.set_temperature(61);
    naked.update_temperature(true);
    EXPECT_EQ(naked.get_temperature(), 63);
    naked.update_temperature(false);
    EXPECT_EQ(naked.get_temperature(), 58);
    naked.set_temperature(3);
    naked.update_temperature(false);
    EXPECT_EQ(naked.get_temperature(), 0);
}

TEST_F(Actors, HungerTimerBitesAPartyMemberOncePerHour) {
    Game_clock *clock = w.gwin()->get_clock();
    clock->set_time(0, 6, 0);
    Npc_actor npc("", person, 5);
    npc.set_flag(Actor::in_party);
    npc.set_property(Actor::health, 400);
    npc.set_property(Actor::food_level, 1);
    // Below 0 the hourly step starts the timer; the level stays at 0.
    while (!npc.peek_timers() || !npc.peek_timers()->get(Npc_timer_set::hunger))
        npc.get_hungrier();
    EXPECT_EQ(npc.get_property(Actor::food_level), 0);
    int lost = 0;
    // Each pass first lets a check take what the current hour costs, then shows that 90 more
    // seconds cost nothing, and only then moves the clock on. One hour is held to a loss of at
    // most 2, so the sum over the ten hours has to show that hunger hurts at all.
    for (int hour = 7; hour < 17; hour++) {
        run_for(30000);
        int before = npc.get_property(Actor::health);
        run_for(90000); // three checks in the same game hour
        EXPECT_EQ(npc.get_property(Actor::health), before);
        clock->set_time(0, hour, 0);
        run_for(30000);
        EXPECT_LE(before - npc.get_property(Actor::health), 2);
        lost += before - npc.get_property(Actor::health);
    }
    EXPECT_GT(lost, 0);
    // Eating ends it at the next check.
    npc.set_property(Actor::food_level, 10);
    run_for(30000);
    EXPECT_EQ(npc.peek_timers()->get(Npc_timer_set::hunger), nullptr);
}

TEST_F(Actors, ReplaceActionOwnsAndStopEndsMoving) {
    struct Counting_action : Actor_action {
        // Points to a counter outside the action, which can still be read after the actor has
        // deleted the action.
        int *stops;
        explicit Counting_action(int *s) : stops(s) {}
        int next_step(Actor *) override { return 100; }
        void stop(Actor *) override { ++*stops; }
    };
    int stops = 0;
    Npc_actor npc("", person, 5);
    npc.replace_action(new Counting_action(&stops));
    npc.start(200, 0);
    EXPECT_FALSE(npc.is_dormant());
    EXPECT_EQ(npc.get_frame_time(), 200);
    npc.stop();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(npc.get_frame_time(), 0);
    npc.replace_action(nullptr); // deleted without its stop hook
    EXPECT_EQ(stops, 1);
    // Leaving the map must also take the actor out of the time queue, which would otherwise point
    // at a stack object that is gone.
    npc.remove_this(true);
    EXPECT_FALSE(npc.in_queue());
}

} // namespace
