/*
 * Checks time stops, special light, nested pausing, guard shapes, the NPC list, regeneration and
 * the fatal abort. The fixture starts a virtual clock before it builds a 320 by 200 world, so end
 * times compare exactly and time moves when a test advances it. Its teardown puts back the real
 * clock and the global game part, which the guard test changes. The last test stands outside the
 * fixture, builds a window with a display and handles the clock itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/exceptions.h"
#include "support/world/world_fixture.h"

namespace {

struct Test_actor : Actor {
    using Actor::Actor;
    void handle_event(uint32_t, intptr_t) override {}
};

class Services : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(100000);
        w.build(320, 200);
        gw = w.gwin();
    }
    void TearDown() override {
        Quarn_Game = FIRST_GAME_PART;
        Ticks::use_real();
    }
    World_fixture w;
    Game_window *gw = nullptr;
};

TEST_F(Services, TimeStopsNeverGetShorter) {
    gw->set_time_stopped(10000);
    gw->set_time_stopped(5000);
    EXPECT_EQ(gw->time_stop_remaining(), 10000);
    // An endless stop has no end to count down to, so the time remaining is reported as a fixed
    // 3000.
    gw->set_time_stopped(-1);
    EXPECT_EQ(gw->time_stop_remaining(), 3000);
    gw->set_time_stopped(5000); // a finite stop replaces the endless one
    EXPECT_EQ(gw->time_stop_remaining(), 5000);
    Ticks::advance(5000);
    EXPECT_EQ(gw->time_stop_remaining(), 0);
    EXPECT_EQ(gw->get_time_stop_end(), 0);
    gw->set_time_stopped(2000);
    gw->set_time_stopped(0);
    EXPECT_EQ(gw->get_time_stop_end(), 0);
}

TEST_F(Services, SpecialLightCountsGameMinutes) {
    gw->get_clock()->set_time(1, 10, 30);
    // Day 1, 10:30 is minute 2070. A light of 1200 adds 60 game minutes, and a second one extends
    // the end to 2190 rather than starting again from now.
    int now = (1 * 24 + 10) * 60 + 30;
    gw->add_special_light(1200);
    EXPECT_EQ(gw->get_special_light_end(), now + 60);
    gw->add_special_light(1200);
    EXPECT_EQ(gw->get_special_light_end(), now + 120);
}

TEST_F(Services, PauseNestsOnceResumeEndsEachLevel) {
    testing::internal::CaptureStdout();
    gw->pause();
    gw->pause();
    EXPECT_FALSE(gw->is_running());
    EXPECT_EQ(gw->get_tqueue()->get_pause_count(), 1);
    // The window's two pauses counted as one level in the queue, so this makes two. Each resume
    // then takes one away, which is why one pause line is followed by two resume lines.
    gw->get_tqueue()->pause(Ticks::now()); // another pause, of a click wait
    gw->resume();
    gw->resume();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(gw->is_running());
    EXPECT_EQ(gw->get_tqueue()->get_pause_count(), 0);
    EXPECT_EQ(out, "Game paused\nGame resumed\nGame resumed\n");
}

TEST_F(Services, GuardShapes) {
    EXPECT_EQ(gw->guard_shape(2054, 1698), 946);
    Quarn_Game = SECOND_GAME_PART;
    EXPECT_EQ(gw->guard_shape(2054, 1698), 259);
    // In the second part the place matters too: one tile further west gives another shape.
    EXPECT_EQ(gw->guard_shape(2053, 1698), 228);
    EXPECT_EQ(gw->guard_shape(1000, 1700), 381);
}

TEST_F(Services, NpcListAndParty) {
    Test_actor a0("", 1), a1("", 1), a2("", 1);
    a0.set_npc_num(0);
    a1.set_npc_num(1);
    // Shares number 1 with a1, because it is to take over that entry once a1 is marked unused.
    a2.set_npc_num(1);
    gw->add_npc(&a0, 0);
    gw->add_npc(&a1, 1);
    EXPECT_EQ(gw->count_leading_npcs(), 2);
    a1.set_unused(true);
    EXPECT_EQ(gw->count_leading_npcs(), 1);
    gw->add_npc(&a2, 1); // replaces the unused entry
    EXPECT_EQ(gw->get_npc(1), &a2);
    gw->set_main_actor(&a0);
    Actor *party[9];
    EXPECT_EQ(gw->get_party(party, true), 1);
    EXPECT_EQ(party[0], &a0);
    EXPECT_EQ(gw->get_party(party, false), 0);
    EXPECT_FALSE(gw->main_actor_frozen());
    a0.set_flag(Actor::dont_move_flag);
    EXPECT_TRUE(gw->main_actor_frozen());
    // The actors live on the stack, so the window has to drop its pointers before they go out of
    // scope.
    gw->set_main_actor(nullptr);
    gw->get_npcs().clear();
}

TEST_F(Services, RegenerationTowardStrengthAndMagic) {
    Test_actor a("", 1);
    a.set_property(Actor::strength, 2);
    a.set_property(Actor::health, 0);
    a.set_property(Actor::magic, 9);
    a.set_property(Actor::mana, 8);
    a.regenerate();
    EXPECT_EQ(a.get_property(Actor::health), 1);
    EXPECT_EQ(a.get_property(Actor::mana), 9); // capped
    a.set_flag(dead_flag);
    a.regenerate();
    EXPECT_EQ(a.get_property(Actor::health), 1);
}

TEST_F(Services, AbortThrowsWithTheMessageAndLeavesTheWindow) {
    testing::internal::CaptureStderr();
    try {
        // The percent signs show that the message is not used as a format, and the 600 letters
        // push it past the 511 characters that are kept.
        Game_window::abort("Bad archive %s %d " + std::string(600, 'x'));
        FAIL();
    } catch (const quit_exception &e) {
        EXPECT_EQ(e.get_code(), -1);
        EXPECT_STREQ(e.what(), "Quit");
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Quarn (fatal): Bad archive %s %d x", 0), 0u);
    EXPECT_EQ(err.size(), std::string("Quarn (fatal): ").size() + 511 + 1);
    EXPECT_EQ(Game_window::get_instance(), gw);
}

} // namespace

namespace {
// The window with its display owns the same components as the headless one.
TEST(Game_window_display, OwnsItsClockAndEffects) {
    Ticks::use_virtual(0);
    {
        Game_window gw(320, 200, 1, 0);
        ASSERT_NE(gw.get_clock(), nullptr);
        EXPECT_NE(gw.get_effects(), nullptr);
        EXPECT_NE(gw.get_win(), nullptr);
        EXPECT_FALSE(gw.get_clock()->in_queue());
        EXPECT_EQ(gw.get_clock()->get_hour(), 6);
    }
    Ticks::use_real();
}
} // namespace
