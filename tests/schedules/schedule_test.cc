/*
 * Checks the parts that schedules share: the four-byte entry and its tile arithmetic, the type
 * names, the tick comparison, and how an NPC takes on, steps and drops a schedule. For the last,
 * Probe is installed through set_schedule_type and counts its steps, while a counter outside it
 * shows when it is destroyed. Time moves only when a test runs the fixture's queue under the
 * virtual clock, so delays can be checked to within its 50 ms steps.
 */
#include "schedules/schedule.h"

#include <gtest/gtest.h>

#include <cstring>

#include "actors/actions.h"
#include "actors/actors.h"
#include "schedule_fixture.h"
#include "schedules/basic.h"

namespace {

TEST(Schedule_entry_form, ReadsAndWritesTheFourBytes) {
    // The first byte holds the time in its low 3 bits and the type in the 5 above: 0x5b is 91,
    // which gives 91 & 7 = 3 and 91 >> 3 = 11.
    const unsigned char in[4] = {0x5b, 17, 200, 62};
    Schedule_entry e;
    e.read(in);
    EXPECT_EQ(e.time, 3);
    EXPECT_EQ(e.type, 11);
    EXPECT_EQ(e.x, 17);
    EXPECT_EQ(e.y, 200);
    EXPECT_EQ(e.superchunk, 62);
    unsigned char out[4] = {};
    e.write(out);
    EXPECT_EQ(0, std::memcmp(in, out, 4));
    struct Case {
        int time, type;
        unsigned char byte0;
    };
    // A type past 5 bits keeps only its low bits.
    for (const Case &c : {Case{7, 31, 0xff}, Case{0, 0, 0}, Case{2, 40, 2 | (8 << 3)}}) {
        // Type 40 is 32 + 8 and loses the 32, so the byte is 2 + 8 * 8 = 66 and the time bits stay
        // whole.
        Schedule_entry w;
        w.time = static_cast<uint8_t>(c.time);
        w.type = static_cast<uint8_t>(c.type);
        w.write(out);
        EXPECT_EQ(out[0], c.byte0) << c.type;
    }
}

TEST(Schedule_entry_form, TilesOfTheSuperchunkGrid) {
    Schedule_entry e;
    // A superchunk is 256 tiles wide and the world has 12 in a row: 700 is 2 * 256 + 188 and 1300
    // is 5 * 256 + 20, so the number is 5 * 12 + 2 = 62. The last one is 11 * 12 + 11 = 143.
    e.set(700, 1300, 14, 2);
    EXPECT_EQ(e.superchunk, 62);
    EXPECT_EQ(e.x, 188);
    EXPECT_EQ(e.y, 20);
    EXPECT_EQ(e.type, 14);
    EXPECT_EQ(e.time, 2);
    EXPECT_EQ(e.get_tile(), Tile_position(700, 1300, 0));
    e.set(3071, 3071, 1, 0);
    EXPECT_EQ(e.superchunk, 143);
    EXPECT_EQ(e.get_tile(), Tile_position(3071, 3071, 0));
    // A superchunk past the world's is no place.
    for (int sc : {144, 255}) {
        e.superchunk = static_cast<uint8_t>(sc);
        Tile_position t(5, 5, 5);
        EXPECT_FALSE(e.get_tile(t));
        EXPECT_EQ(t, Tile_position(5, 5, 5));
        EXPECT_EQ(e.get_tile(), Tile_position(-1, -1, -1));
    }
}

TEST(Schedule_names, TableOfThirtyThreeAndNothingPastIt) {
    EXPECT_STREQ(schedule_type_name(0), "Combat");
    EXPECT_STREQ(schedule_type_name(1), "Hor. Pace");
    EXPECT_STREQ(schedule_type_name(25), "Kid Games");
    EXPECT_STREQ(schedule_type_name(31), "Follow Avt");
    EXPECT_STREQ(schedule_type_name(32), "Move2Sched");
    for (int t : {-1, 33, 255})
        EXPECT_STREQ(schedule_type_name(t), "") << t;
}

TEST(Schedule_ticks, ComparedAcrossTheCounterWrap) {
    EXPECT_TRUE(tick_before(10, 20));
    EXPECT_FALSE(tick_before(20, 10));
    EXPECT_FALSE(tick_before(20, 20));
    // From 0xfffffff0 to 5 is 21 ticks forward through zero, so the order follows the distance
    // between the ticks and not their size.
    EXPECT_TRUE(tick_before(0xfffffff0u, 5));
    EXPECT_FALSE(tick_before(5, 0xfffffff0u));
}

TEST(Schedule_frames, BaseFrameOfEachDirection) {
    // Neighbouring directions share a base frame in pairs. The bases are multiples of 16, which
    // leaves the low four bits for the pose.
    const int expected[8] = {0, 0, 48, 48, 16, 16, 32, 32};
    for (int d = 0; d < 8; d++)
        EXPECT_EQ(Schedule::base_frame(d), expected[d]) << d;
}

// Counts its steps; a step may run code given by the test.
struct Probe : Schedule {
    // The destructor writes through this pointer, so the counter has to outlive the probe.
    Probe(Actor *n, int *alive) : Schedule(n), alive(alive) { ++*alive; }
    ~Probe() override { --*alive; }
    void next_step() override {
        steps++;
        if (on_step)
            on_step();
        steps_after++; // touches the object after what the step ran
    }
    void dormant_step() override { dormant_steps++; }
    int *alive;
    int steps = 0, steps_after = 0, dormant_steps = 0;
    // Empty at first. A test sets it after installing the probe, because installing on the map
    // already runs one step.
    std::function<void()> on_step;
};

class Schedules : public Schedule_world {};

TEST_F(Schedules, FactoryBuildsTheClassOfEachType) {
    Npc_actor *npc = add_actor(walker, 30, 30);
    struct Case {
        int type;
        bool (*is)(Schedule *);
    };
    auto none = [](Schedule *s) { return s == nullptr; };
    const Case cases[] = {
        {1, [](Schedule *s) { return dynamic_cast<Pace_schedule *>(s) != nullptr; }},
        {2, [](Schedule *s) { return dynamic_cast<Pace_schedule *>(s) != nullptr; }},
        {3, [](Schedule *s) { return dynamic_cast<Talk_schedule *>(s) != nullptr; }},
        {9, [](Schedule *s) { return dynamic_cast<Hound_schedule *>(s) != nullptr; }},
        {15, [](Schedule *s) { return dynamic_cast<Wait_schedule *>(s) != nullptr; }},
        {20, [](Schedule *s) { return dynamic_cast<Shy_schedule *>(s) != nullptr; }},
        {29, [](Schedule *s) { return dynamic_cast<Patrol_schedule *>(s) != nullptr; }},
        {31, [](Schedule *s) { return dynamic_cast<Follow_avatar_schedule *>(s) != nullptr; }},
        {10, none},
        {22, none},
        {24, none},
        {32, none},
        {33, none},
        {200, none},
    };
    for (const Case &c : cases) {
        // The schedule is built but not installed, so the NPC's own one stays as it is between
        // cases.
        std::unique_ptr<Schedule> s = make_schedule(npc, c.type);
        EXPECT_TRUE(c.is(s.get())) << c.type;
    }
    // The beat runs 4 tiles to each side of where the NPC stands: 30 - 4 = 26 to 30 + 4 = 34.
    auto h = Pace_schedule::create_horizontal(npc);
    EXPECT_EQ(h->get_end1(), Tile_position(26, 30, 0));
    EXPECT_EQ(h->get_end2(), Tile_position(34, 30, 0));
    auto v = Pace_schedule::create_vertical(npc);
    EXPECT_EQ(v->get_end1(), Tile_position(30, 26, 0));
    EXPECT_EQ(v->get_end2(), Tile_position(30, 34, 0));
}

TEST_F(Schedules, BaseStartsFromTheNpcsType) {
    Npc_actor *npc = add_actor(walker, 30, 30);
    npc->set_schedule_type(9);
    int alive = 0;
    Probe p(npc, &alive);
    // The probe is not installed; it takes the NPC's type when it is constructed, so the type is
    // set first. Without an NPC it is -1.
    EXPECT_EQ(p.get_prev_type(), 9);
    EXPECT_EQ(p.get_blocked(), Tile_position(-1, -1, -1));
    EXPECT_EQ(p.get_street_maintenance_failures(), 0);
    EXPECT_EQ(p.get_street_maintenance_time(), 0u);
    EXPECT_EQ(p.reported_type(npc), 9);
    Probe lone(nullptr, &alive);
    EXPECT_EQ(lone.get_prev_type(), -1);
}

TEST_F(Schedules, InstalledScheduleStepsAtOnceOnTheMapOnly) {
    int alive = 0;
    Npc_actor *npc = add_actor(walker, 30, 30);
    auto probe = std::make_unique<Probe>(npc, &alive);
    Probe *p = probe.get();
    npc->set_schedule_type(29, std::move(probe));
    EXPECT_EQ(npc->get_schedule(), p);
    EXPECT_EQ(npc->get_schedule_type(), 29);
    EXPECT_EQ(p->steps, 1);
    EXPECT_FALSE(npc->is_dormant());
    EXPECT_EQ(npc->get_next_schedule(), 255);
    // Off the map the schedule waits, and the NPC sleeps.
    Npc_actor *away = add_actor(walker, 30, 30, 2);
    away->remove_this(true);
    auto probe2 = std::make_unique<Probe>(away, &alive);
    Probe *p2 = probe2.get();
    away->set_schedule_type(29, std::move(probe2));
    EXPECT_EQ(p2->steps, 0);
    EXPECT_TRUE(away->is_dormant());
    // Superchunk not read: the same.
    Npc_actor *unread = add_actor(walker, 300, 300, 3);
    // Marked before the schedule is set, since that is when the map is looked at. (300, 300) lies
    // in another superchunk than (30, 30), so the first NPC is not touched.
    gwin->get_map()->set_superchunk_read(Tile_position(300, 300, 0).get_schunk(), false);
    auto probe3 = std::make_unique<Probe>(unread, &alive);
    Probe *p3 = probe3.get();
    unread->set_schedule_type(29, std::move(probe3));
    EXPECT_EQ(p3->steps, 0);
    EXPECT_TRUE(unread->is_dormant());
    // Drops the probes while alive still exists. TearDown would do it too, but only after this
    // function has returned, and their destructors would then write to a counter that is gone.
    npc->set_schedule_type(Actor::stand_schedule);
    away->set_schedule_type(Actor::stand_schedule);
    unread->set_schedule_type(Actor::stand_schedule);
    EXPECT_EQ(alive, 0);
}

TEST_F(Schedules, StepThatReplacesItsScheduleFinishesOnTheOldObject) {
    int alive = 0;
    Npc_actor *npc = add_actor(walker, 30, 30);
    auto probe = std::make_unique<Probe>(npc, &alive);
    Probe *p = probe.get();
    npc->set_schedule_type(29, std::move(probe));
    int alive_during = -1;
    // The step swaps its own schedule. The NPC must keep the old object until next_step returns,
    // as the probe still counts steps_after; once run_schedule_step is over, p points to nothing.
    p->on_step = [&] {
        npc->set_schedule_type(15);
        alive_during = alive;
    };
    npc->run_schedule_step();
    EXPECT_EQ(alive_during, 1); // still there while its step ran
    EXPECT_EQ(alive, 0);        // gone after it
    EXPECT_EQ(npc->get_schedule_type(), 15);
    EXPECT_NE(dynamic_cast<Wait_schedule *>(npc->get_schedule()), nullptr);
}

TEST_F(Schedules, ActionThatEndsAsksTheSchedule) {
    int alive = 0;
    Npc_actor *npc = add_actor(walker, 30, 30);
    auto probe = std::make_unique<Probe>(npc, &alive);
    Probe *p = probe.get();
    npc->set_schedule_type(29, std::move(probe));
    npc->walk_to_tile({33, 30, 0}, 100, 0);
    run_until([&] { return p->steps == 2; }, 2000);
    EXPECT_EQ(npc->get_tile(), Tile_position(33, 30, 0));
    EXPECT_EQ(p->steps, 2);
    // A bare restart without an action asks again after the delay.
    npc->start(100, 500);
    run_for(400);
    EXPECT_EQ(p->steps, 2);
    run_for(200);
    EXPECT_EQ(p->steps, 3);
    npc->set_schedule_type(Actor::stand_schedule);
    EXPECT_EQ(alive, 0);
}

TEST_F(Schedules, StreetMaintenanceTypeWithoutObjectFallsBack) {
    Npc_actor *npc = add_actor(walker, 30, 30);
    npc->set_schedule_type(1);
    ASSERT_NE(dynamic_cast<Pace_schedule *>(npc->get_schedule()), nullptr);
    // This type needs an object handed over with it. Without one the NPC goes back to the type it
    // had, 1, and has a pace schedule again.
    npc->set_schedule_type(Schedule::street_maintenance_type);
    EXPECT_EQ(npc->get_schedule_type(), 1);
    EXPECT_NE(dynamic_cast<Pace_schedule *>(npc->get_schedule()), nullptr);
    // Walking to a schedule is refused when asked directly.
    npc->set_schedule_type(Schedule::walk_to_type);
    EXPECT_EQ(npc->get_schedule_type(), 32);
    EXPECT_EQ(npc->get_schedule(), nullptr);
}

TEST_F(Schedules, WalkSequenceAndStanding) {
    Npc_actor *npc = add_actor(walker, 30, 30);
    Schedule::start_walk_sequence(npc, {35, 30, 0}, nullptr, false, 300);
    ASSERT_NE(npc->get_action(), nullptr);
    EXPECT_EQ(npc->get_frame_time(), 250);
    // The delay is 300 ms, so at 250 the walk has been set up but the NPC has not moved.
    run_for(250);
    EXPECT_EQ(npc->get_tile(), Tile_position(30, 30, 0)); // not before the delay
    run_until([&] { return npc->get_tile() == Tile_position(35, 30, 0); }, 5000);
    EXPECT_EQ(npc->get_tile(), Tile_position(35, 30, 0));
    // The low four bits are the pose. A frame with a pose goes to 0 and loses its facing too, 0x13
    // giving 0 and not 16; 0 and 16 already stand and are left alone.
    for (int frame : {0, 16, 0x13, 0x2d}) {
        npc->set_frame(frame);
        Schedule::ensure_standing(npc);
        EXPECT_EQ(npc->get_framenum(), (frame & 0xf) ? 0 : frame) << frame;
    }
}

} // namespace
