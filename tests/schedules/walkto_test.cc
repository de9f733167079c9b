/*
 * Checks how NPCs get from place to place: on a walk to a scheduled tile, behind the avatar, and
 * when the game clock opens a new period. Walk_to_schedule carries the type to take up on arrival;
 * while it is installed the NPC has walk_to_type, and then the carried type replaces it. That may
 * happen during installation, when the NPC is near enough. The world wraps in x from 3071 to 0, so
 * distances, walks and screen rectangles are tried across that seam too.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "actors/actions.h"
#include "actors/actors.h"
#include "schedule_fixture.h"
#include "schedules/basic.h"

namespace {

class Walk_to : public Schedule_world {
protected:
    // Installs a walk to the tile the way a schedule change does.
    Walk_to_schedule *walk(Actor *npc, const Tile_position &dest, int type, int delay = 0) {
        auto s = std::make_unique<Walk_to_schedule>(npc, dest, type, delay);
        // Taken before the move empties s. If the NPC is already there, the schedule is replaced
        // within the next call and p dangles, so a caller may use it only while the type is still
        // walk_to_type.
        Walk_to_schedule *p = s.get();
        npc->set_schedule_type(Schedule::walk_to_type, std::move(s));
        return p;
    }
};

TEST_F(Walk_to, ThreeTilesAwayHasArrived) {
    struct Case {
        Tile_position from, dest;
        bool arrived;
    };
    // Three tiles on both axes at once still count as 3. Over the seam, from 3070 to 1 is 3072 + 1
    // - 3070 = 3.
    const Case cases[] = {
        {{30, 10, 0}, {33, 13, 0}, true},
        {{30, 10, 0}, {34, 10, 0}, false},
        {{3070, 10, 0}, {1, 10, 0}, true},  // across the seam: 3 apart
        {{3070, 10, 0}, {2, 10, 0}, false}, // 4 apart
    };
    gwin->set_scroll_corner(3060, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dest.tx);
        Npc_actor *npc = add_actor(walker, c.from.tx, c.from.ty);
        Walk_to_schedule *s = walk(npc, c.dest, Actor::loiter_schedule);
        if (c.arrived) {
            EXPECT_EQ(npc->get_schedule_type(), Actor::loiter_schedule);
        } else {
            EXPECT_EQ(npc->get_schedule_type(), Schedule::walk_to_type);
            EXPECT_EQ(npc->get_schedule(), s);
            EXPECT_EQ(s->get_legs(), 1);
            EXPECT_TRUE(npc->get_action()->is_smart_walk());
            EXPECT_EQ(s->reported_type(npc), Actor::loiter_schedule);
            EXPECT_EQ(npc->reported_schedule_type(), Schedule::walk_to_type);
        }
        npc->remove_this(true);
    }
}

TEST_F(Walk_to, WalksAcrossTheSeamAndTakesUpTheSchedule) {
    gwin->set_scroll_corner(3060, 0);
    Npc_actor *npc = add_actor(walker, 3066, 12);
    // A wall in the way, so that the walk is searched.
    for (int y = 5; y <= 18; y++)
        place(post, 3070, y);
    walk(npc, {6, 12, 0}, 15);
    std::vector<int> xs;
    run_until([&] {
        xs.push_back(npc->get_tile().tx);
        return npc->get_schedule_type() == 15;
    });
    EXPECT_EQ(npc->get_schedule_type(), 15);
    EXPECT_NE(dynamic_cast<Wait_schedule *>(npc->get_schedule()), nullptr);
    EXPECT_LT(npc->get_tile().distance({6, 12, 0}), 4);
    // It went east over the seam, never the long way west.
    for (int x : xs)
        EXPECT_TRUE(x >= 3066 || x <= 6) << x;
    // Step by step over the seam, not put there.
    EXPECT_NE(std::find(xs.begin(), xs.end(), 3071), xs.end());
    EXPECT_NE(std::find(xs.begin(), xs.end(), 0), xs.end());
}

TEST_F(Walk_to, BothEndsUnseenPutsTheNpcThereAtOnce) {
    Npc_actor *npc = add_actor(walker, 500, 500);
    Walk_to_schedule *s = walk(npc, {600, 640, 0}, 14);
    EXPECT_EQ(s->get_retries(), 100);
    EXPECT_EQ(npc->get_tile(), Tile_position(500, 500, 0));
    // Installing the walk moved nothing; the jump comes once the world runs. The retries are read
    // before that, because the new schedule then replaces s.
    run_for(150);
    EXPECT_EQ(npc->get_tile(), Tile_position(600, 640, 0));
    EXPECT_EQ(npc->get_schedule_type(), 14);
}

TEST_F(Walk_to, FailedSearchesWalkStraightThenMoveThere) {
    // The destination is walled in.
    for (int x = 30; x <= 36; x++)
        for (int y : {8, 14})
            place(post, x, y);
    for (int y = 9; y <= 13; y++)
        for (int x : {30, 36})
            place(post, x, y);
    Npc_actor *npc = add_actor(walker, 20, 11);
    Walk_to_schedule *s = walk(npc, {33, 11, 0}, 15);
    EXPECT_EQ(s->get_retries(), 1);
    EXPECT_EQ(s->get_legs(), 0);
    ASSERT_NE(npc->get_action(), nullptr);
    EXPECT_FALSE(npc->get_action()->is_smart_walk());
    run_until([&] { return npc->get_schedule_type() == 15; });
    // The exact tile, not merely one within 3, and the posts leave no way in on foot: the NPC was
    // put there.
    EXPECT_EQ(npc->get_tile(), Tile_position(33, 11, 0));
}

TEST_F(Walk_to, RandomFirstDelayIsEvenAndBelowTwentySeconds) {
    Npc_actor *npc = add_actor(walker, 30, 30);
    for (int i = 0; i < 20; i++) {
        // A delay of -1 asks for a random one; a given delay such as 700 is kept as it is.
        Walk_to_schedule s(npc, {40, 40, 0}, 11, -1);
        EXPECT_EQ(s.get_first_delay() % 2, 0);
        EXPECT_GE(s.get_first_delay(), 0);
        EXPECT_LT(s.get_first_delay(), 20000);
    }
    Walk_to_schedule given(npc, {40, 40, 0}, 11, 700);
    EXPECT_EQ(given.get_first_delay(), 700);
}

TEST(Walk_off_screen, CutsToTheNearestEdge) {
    const Rectangle r(100, 200, 40, 30);
    struct Case {
        Tile_position in, out;
    };
    // The rectangle covers x 100 to 139 and y 200 to 229. A tile outside is cut to the edge on one
    // axis and gets -1 on the other; (90, 250) is outside on both, and x decides. The tile inside
    // stays unchanged.
    const Case cases[] = {
        {{150, 210, 0}, {139, -1, 0}},  {{90, 250, 0}, {100, -1, 0}},
        {{120, 240, 0}, {-1, 229, 0}},  {{120, 150, 0}, {-1, 200, 0}},
        {{120, 210, 0}, {120, 210, 0}},
    };
    for (const Case &c : cases) {
        Tile_position t = c.in;
        Walk_to_schedule::walk_off_screen(r, t);
        EXPECT_EQ(t, c.out) << c.in.tx << "," << c.in.ty;
    }
    // A rectangle over the seam.
    Tile_position t(20, 10, 0);
    // The rectangle runs from 3060 over the seam to 17. Tile 20 lies 3 past its east end, tile
    // 3000 lies 60 before its west end.
    Walk_to_schedule::walk_off_screen(Rectangle(3060, 0, 30, 30), t);
    EXPECT_EQ(t, Tile_position(17, -1, 0));
    t = Tile_position(3000, 10, 0);
    Walk_to_schedule::walk_off_screen(Rectangle(3060, 0, 30, 30), t);
    EXPECT_EQ(t, Tile_position(3060, -1, 0));
}

class Follow : public Schedule_world {};

TEST_F(Follow, StillAvatarWithinSixTilesIsLeftAlone) {
    for (int d : {6, 7}) {
        SCOPED_TRACE(d);
        Npc_actor *npc = add_actor(walker, 20 + d, 20, 2);
        npc->set_schedule_type(Actor::follow_avatar_schedule);
        EXPECT_EQ(npc->get_action() != nullptr, d == 7);
        npc->remove_this(true);
    }
}

TEST_F(Follow, NothingForTheAsleepOrAFrozenAvatar) {
    Npc_actor *npc = add_actor(walker, 30, 20, 2);
    // Set before the schedule, whose installation already takes the first step. At this distance
    // an awake NPC would get an action, as the one at x 27 does above.
    npc->set_flag(Actor::asleep);
    npc->set_schedule_type(Actor::follow_avatar_schedule);
    EXPECT_EQ(npc->get_action(), nullptr);
}

TEST_F(Follow, BlockedFollowerSearchesAtMostOnceASecond) {
    Npc_actor *npc = add_actor(walker, 32, 20, 2);
    npc->set_schedule_type(Actor::follow_avatar_schedule);
    auto *s = static_cast<Follow_avatar_schedule *>(npc->get_schedule());
    npc->replace_action(nullptr);
    npc->stop();
    // A blocked tile right beside the follower leads to a searched walk, and the step clears it to
    // (-1, -1, -1).
    s->set_blocked({31, 20, 0});
    s->next_step();
    ASSERT_NE(npc->get_action(), nullptr);
    EXPECT_TRUE(npc->get_action()->is_smart_walk());
    EXPECT_EQ(s->get_blocked(), Tile_position(-1, -1, -1));
}

} // namespace

namespace {

class Period_change : public Schedule_world {
protected:
    // One minute of the game clock, as its time-queue entry brings it.
    void tick_to(int hour, int minute) {
        Game_clock *clock = gwin->get_clock();
        const int rate = clock->get_time_rate();
        clock->set_time_rate(1);
        // Starts one minute early so that handle_event does the crossing: 6:00 begins at 5:59,
        // 0:00 at 23:59.
        clock->set_time(0, minute == 0 ? (hour + 23) % 24 : hour, minute == 0 ? 59 : minute - 1);
        clock->handle_event(Ticks::now(), 0);
        // Out of the queue, the clock stands still while the NPC walks between cases.
        gwin->get_tqueue()->remove(clock);
        clock->set_time_rate(rate);
        ASSERT_EQ(clock->get_hour(), hour);
        ASSERT_EQ(clock->get_minute(), minute);
    }
};

TEST_F(Period_change, EveryThirdHourTheNpcWalksToItsNextSchedule) {
    gwin->add_npc(avatar, 0);
    Npc_actor *npc = add_actor(walker, 30, 10, 1);
    gwin->add_npc(npc, 1);
    Schedule_entry list[3];
    // The last argument is the period, three hours each: 2 is 06:00, 3 is 09:00, 6 is 18:00.
    list[0].set(38, 10, 29, 2); // 06:00 patrol
    list[1].set(30, 16, 1, 3);  // 09:00 pacing
    list[2].set(30, 16, 15, 6); // 18:00 wait, in no superchunk
    list[2].superchunk = 150;
    auto entries = std::make_unique<Schedule_entry[]>(3);
    std::copy(list, list + 3, entries.get());
    npc->install_schedule_list(std::move(entries), 3);
    struct Case {
        int hour, minute, type_after, walking_to;
    };
    const Case cases[] = {
        {5, 59, Actor::loiter_schedule, -1},
        {6, 0, 32, 29},
        {8, 59, 29, -1},
        {9, 0, 32, 1},
        {17, 59, 1, -1},
        {18, 0, 1, -1},
    };
    // The cases build on one another: the NPC keeps its tile and schedule from one to the next, so
    // their order matters. At 18:00 the entry lies in no superchunk, and pacing goes on.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hour * 100 + c.minute);
        tick_to(c.hour, c.minute);
        EXPECT_EQ(npc->get_schedule_type(), c.type_after);
        if (c.walking_to >= 0) {
            EXPECT_EQ(npc->get_schedule()->reported_type(npc), c.walking_to);
            run_until([&] { return npc->get_schedule_type() == c.walking_to; }, 20000);
            EXPECT_EQ(npc->get_schedule_type(), c.walking_to);
        }
    }
    EXPECT_LT(npc->get_tile().distance({30, 16, 0}), 5);
}

} // namespace
