/*
 * Runs the game clock in a small built world and checks its palette, its minute ticks, its jumps
 * over hours and its place in the time queue. The fixture switches to virtual time before it
 * builds the world, then puts one recording NPC in the list so that schedule changes show up as
 * pairs of period and backwards count. Tests set a time, drive the clock directly and read its
 * state back. Those that call handle_event also clear the queue, because the clock puts itself
 * back in it.
 */
#include "engine/gameclk.h"

#include <gtest/gtest.h>

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "map/gamemap.h"
#include "support/world/world_fixture.h"

namespace {

// Records the schedule updates the clock starts.
struct Counting_npc : Npc_actor {
    using Npc_actor::Npc_actor;
    void handle_event(uint32_t, intptr_t) override {}
    void apply_period_schedule(int period, int backwards, int delay) override {
        calls.push_back({period, backwards});
    }
    std::vector<std::pair<int, int>> calls;
};

class Clock : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(0);
        w.build(320, 200);
        gw = w.gwin();
        // The repaint after a schedule change reads no files.
        mark_superchunks_read(gw->get_map());
        clock = gw->get_clock();
        // The null entry fills the first slot, which puts the recorder at index 1.
        gw->get_npcs().push_back(nullptr); // no avatar
        gw->get_npcs().push_back(&npc);
    }
    void TearDown() override {
        // The list holds the address of a fixture member that is destroyed before the world is, so
        // it must be emptied first.
        gw->get_npcs().clear();
        Ticks::use_real();
    }
    World_fixture w;
    Game_window *gw = nullptr;
    Game_clock *clock = nullptr;
    Counting_npc npc{"", 500};
};

TEST_F(Clock, StartsAtSixInTheMorning) {
    EXPECT_EQ(clock->get_hour(), 6);
    EXPECT_EQ(clock->get_minute(), 0);
    EXPECT_EQ(clock->get_day(), 0);
    EXPECT_EQ(clock->get_time_rate(), 1);
    EXPECT_EQ(clock->get_dungeon(), 255);
    EXPECT_FALSE(clock->in_queue());
}

TEST_F(Clock, PaletteByHour) {
    struct Case {
        int hour, overcast, lights, pal;
    };
    // At hour 4 one light source lifts night to dusk, and at noon one overcast lowers day to dusk.
    const Case cases[] = {
        {0, 0, 0, Game_clock::pal_night},  {4, 0, 0, Game_clock::pal_night},
        {4, 0, 1, Game_clock::pal_dusk},   {5, 0, 0, Game_clock::pal_dusk},
        {6, 0, 0, Game_clock::pal_day},    {12, 1, 0, Game_clock::pal_dusk},
        {18, 0, 0, Game_clock::pal_day},   {19, 0, 0, Game_clock::pal_dusk},
        {20, 0, 0, Game_clock::pal_dusk},  {21, 0, 0, Game_clock::pal_night},
        {23, 2, 0, Game_clock::pal_night},
    };
    for (const auto &c : cases) {
        // Overcast calls add up, so each row needs a fresh clock.
        Game_clock k(gw->get_tqueue());
        k.set_time(0, c.hour, 0);
        for (int i = 0; i < c.overcast; i++)
            k.set_overcast(true);
        k.set_light_sources(c.lights);
        EXPECT_EQ(k.choose_palette(), c.pal) << c.hour;
    }
    // Two storms and one ending leave it overcast.
    clock->set_time(0, 12, 0);
    clock->set_overcast(true);
    clock->set_overcast(true);
    clock->set_overcast(false);
    EXPECT_EQ(clock->choose_palette(), Game_clock::pal_dusk);
    // The table gives night at 23 even under overcast, so the dusk below comes from the special
    // light.
    gw->set_special_light_end(100);
    clock->set_time(0, 23, 0);
    EXPECT_EQ(clock->choose_palette(), Game_clock::pal_dusk);
}

// The infravision cheat gives daylight at any hour, and the hour's own
// light comes back when it goes off.
TEST_F(Clock, InfravisionIsDaylight) {
    clock->set_time(0, 2, 0);
    EXPECT_EQ(clock->choose_palette(), Game_clock::pal_night);
    cheat.set_infravision(true);
    EXPECT_EQ(clock->choose_palette(), Game_clock::pal_day);
    // The cheat object outlives this test, so the setting has to be undone here.
    cheat.set_infravision(false);
    EXPECT_EQ(clock->choose_palette(), Game_clock::pal_night);
}

TEST_F(Clock, TicksMoveMinutesAndRequeue) {
    // One tick moves 4:59 to 5:00. Both lie in the same three-hour period (4 / 3 = 5 / 3 = 1), so
    // no schedule is applied.
    clock->set_time(0, 4, 59);
    clock->handle_event(0, 0);
    EXPECT_EQ(clock->get_hour(), 5);
    EXPECT_EQ(clock->get_minute(), 0);
    EXPECT_EQ(gw->get_tqueue()->time_left(clock, 0), 4000);
    EXPECT_TRUE(npc.calls.empty());
    gw->get_tqueue()->clear();
    // This tick crosses midnight: the day goes from 3 to 4 and the period from 7 to 0.
    clock->set_time(3, 23, 59);
    clock->handle_event(0, 0);
    EXPECT_EQ(clock->get_day(), 4);
    EXPECT_EQ(clock->get_hour(), 0);
    ASSERT_EQ(npc.calls.size(), 1u);
    EXPECT_EQ(npc.calls[0], std::make_pair(0, 0));
    gw->get_tqueue()->clear();
}

TEST_F(Clock, TimeStopHoldsMinutesButRequeues) {
    gw->set_time_stopped(10000);
    clock->set_time(0, 8, 30);
    clock->handle_event(0, 0);
    EXPECT_EQ(clock->get_minute(), 30);
    // The clock has to stay queued while time is stopped, or nothing would move it afterwards.
    EXPECT_TRUE(clock->in_queue());
    gw->get_tqueue()->clear();
}

TEST_F(Clock, IncrementRoundsToQuarters) {
    clock->set_time(0, 5, 0);
    // 5:07 rounds down to 5:00. The next step therefore starts from 5:00 again, and 5:08 rounds up
    // to 5:15.
    clock->increment(7);
    EXPECT_EQ(clock->get_minute(), 0);
    clock->increment(8);
    EXPECT_EQ(clock->get_minute(), 15);
    EXPECT_TRUE(npc.calls.empty());
    clock->set_time(0, 5, 0);
    clock->increment(180);
    EXPECT_EQ(clock->get_hour(), 8);
    ASSERT_EQ(npc.calls.size(), 1u);
    EXPECT_EQ(npc.calls[0], std::make_pair(2, 0));
    clock->set_time(0, 5, 0);
    // 5:00 plus 360 minutes is 11:00. That passes period 2 and ends in period 3, hence a backwards
    // count of 1.
    clock->increment(360);
    EXPECT_EQ(npc.calls.back(), std::make_pair(3, 1));
    clock->set_time(0, 22, 0);
    clock->increment(180); // over midnight
    EXPECT_EQ(clock->get_day(), 1);
    EXPECT_EQ(clock->get_hour(), 1);
}

TEST_F(Clock, NextPeriod) {
    clock->set_time(0, 22, 10);
    clock->advance_to_next_period();
    EXPECT_EQ(clock->get_day(), 1);
    EXPECT_EQ(clock->get_hour(), 0);
    EXPECT_EQ(clock->get_minute(), 0);
    EXPECT_EQ(npc.calls.back(), std::make_pair(0, 0));
}

TEST_F(Clock, WaitScheduleKeepsItsPlace) {
    // Going from 8:59 to 9:00 enters period 3, yet an NPC on this schedule is passed over.
    npc.set_schedule_type(Actor::wait_schedule);
    clock->set_time(0, 8, 59);
    clock->handle_event(0, 0);
    EXPECT_TRUE(npc.calls.empty());
    gw->get_tqueue()->clear();
}

} // namespace
