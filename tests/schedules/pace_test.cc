/*
 * Checks pacing, patrolling and schedules that react to the avatar, mostly by where an actor is
 * after a stretch of game time. Setting the schedule type already takes the first step, so several
 * tests inspect the action, phase or queue entry straight afterwards. Longer behaviour is followed
 * with run_until, whose callback ends the run once the awaited state is seen, and the checks after
 * it tell success from running out of time. Patrol routes are laid out as marker objects whose
 * frame gives the order and whose quality gives the instruction.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "actors/actions.h"
#include "actors/actors.h"
#include "schedule_fixture.h"
#include "schedules/basic.h"
#include "support/world/item_texts.h"
#include "support/world/usecode_recorder.h"

namespace {

class Pacing : public Schedule_world {};

TEST_F(Pacing, FirstWalkGoesEastThenBackWest) {
    Npc_actor *npc = add_actor(walker, 30, 30);
    npc->set_schedule_type(1);
    // The beat reaches four tiles to each side of the start at 30: first 34, then 26. The full
    // tile is compared afterwards to show that the row did not change.
    run_until([&] { return npc->get_tile().tx == 34; }, 10000);
    EXPECT_EQ(npc->get_tile(), Tile_position(34, 30, 0));
    run_until([&] { return npc->get_tile().tx == 26; }, 10000);
    EXPECT_EQ(npc->get_tile(), Tile_position(26, 30, 0));
}

TEST_F(Pacing, BumpingIntoAnActorGivesALineAndALongerPause) {
    Item_texts texts(1100);
    struct Case {
        bool actor;
        int pause;
    };
    for (const Case &c : {Case{true, 1200}, Case{false, 750}}) {
        SCOPED_TRACE(c.actor);
        Npc_actor *npc = add_actor(walker, 30, 40, 2);
        npc->set_schedule_type(1);
        auto *s = npc->get_schedule();
        Game_object *blocker = c.actor ? static_cast<Game_object *>(add_actor(person, 35, 40, 3))
                                       : place(post, 35, 40);
        npc->replace_action(nullptr);
        // The collision is handed to the schedule directly instead of being walked into, so
        // next_step handles it at once and the pause starts at a known time.
        s->set_blocked({35, 40, 0});
        s->next_step();
        // A tx of -1 means no blocked tile: the step has used the report up, so it is not answered
        // twice.
        EXPECT_EQ(s->get_blocked().tx, -1);
        const auto said = texts_over(npc);
        if (c.actor) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_TRUE(said[0] == "t1024" || said[0] == "t1025" || said[0] == "t1026") << said[0];
        } else {
            EXPECT_TRUE(said.empty());
        }
        const Tile_position start = npc->get_tile();
        // The two runs bracket the pause. For 1200 the actor must still stand at 1100 and have
        // left by 1500; for 750 the times are 650 and 1050.
        run_for(c.pause - 100);
        EXPECT_EQ(npc->get_tile(), start);
        run_for(400);
        EXPECT_NE(npc->get_tile(), start);
        npc->set_schedule_type(Actor::stand_schedule);
        npc->remove_this(true);
        blocker->remove_this(c.actor); // the post is deleted, the actor kept
        // Texts still on show are dropped so that the next case, which expects none, starts with a
        // clear screen.
        gwin->get_effects()->remove_all_text();
    }
}

class Patrol : public Schedule_world {
protected:
    // The cast relies on type 29 creating a Patrol_schedule. The first marker has already been
    // looked for when this returns.
    Patrol_schedule *patrol(Actor *npc) {
        npc->set_schedule_type(29);
        return static_cast<Patrol_schedule *>(npc->get_schedule());
    }
};

TEST_F(Patrol, WalksTheMarkersInOrderAndTurnsWhereTold) {
    place(marker, 40, 30, 0);
    place(marker, 46, 30, 1);
    place(marker, 52, 30, 2, 7); // turn back
    Npc_actor *npc = add_actor(walker, 36, 30);
    Patrol_schedule *p = patrol(npc);
    std::vector<int> visited;
    run_until(
        [&] {
            const int x = npc->get_tile().tx;
            // Comparing with the last entry counts a stay on a marker's tile once, while still
            // letting 46 appear again on the way back.
            if ((x == 40 || x == 46 || x == 52) && (visited.empty() || visited.back() != x))
                visited.push_back(x);
            return visited.size() >= 5;
        },
        60000);
    const std::vector<int> expected = {40, 46, 52, 46, 40};
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(p->get_dir(), 1); // past the first marker: forwards again
}

TEST_F(Patrol, QualityThirtyThreeStartsAgainFromTheFirst) {
    place(marker, 40, 30, 0);
    place(marker, 44, 30, 1, 33); // only the low 5 bits count: 1
    place(marker, 48, 30, 2);
    Npc_actor *npc = add_actor(walker, 38, 30);
    patrol(npc);
    bool reached_2 = false;
    int back_at_0 = 0;
    int last = -1;
    run_until(
        [&] {
            const int x = npc->get_tile().tx;
            reached_2 |= x == 48;
            // Counts arrivals, not ticks spent on the tile. The actor starts at 38, so the first
            // arrival is the walk out and the second proves the restart.
            if (x == 40 && last != 40)
                back_at_0++;
            last = x;
            return back_at_0 == 2;
        },
        40000);
    EXPECT_FALSE(reached_2);
    EXPECT_EQ(back_at_0, 2);
}

TEST_F(Patrol, QualityThirtyFiveSitsOnAChairNearby) {
    place(marker, 40, 30, 0, 35); // only the low 5 bits count: 3
    place(873, 42, 30);           // a chair
    Npc_actor *npc = add_actor(walker, 36, 30);
    Patrol_schedule *p = patrol(npc);
    // Ends as soon as the seat is taken, so the check after it fails only if the time ran out.
    run_until([&] { return p->is_seated(); }, 20000);
    EXPECT_TRUE(p->is_seated());
}

TEST_F(Patrol, NoFirstMarkerWaitsThreeTimesThenWanders) {
    Npc_actor *npc = add_actor(walker, 36, 30);
    Patrol_schedule *p = patrol(npc); // the first look
    for (int look = 1; look <= 3; look++) {
        EXPECT_EQ(p->get_failures(), look);
        // While it waits, the patrol has no current marker and no action, just a queue entry for
        // the next look.
        EXPECT_EQ(p->get_pathnum(), -1);
        EXPECT_EQ(npc->get_action(), nullptr);
        EXPECT_TRUE(npc->in_queue());
        npc->stop();
        // With the old entry gone, the in_queue check of the next round can only be met by an
        // entry made since. Each hand-made step adds one failure, so the loop leaves with 4.
        gwin->get_tqueue()->remove(npc);
        p->next_step();
    }
    EXPECT_EQ(p->get_failures(), 4);
    EXPECT_NE(npc->get_action(), nullptr); // a walk nearby
    EXPECT_GE(p->get_pathnum(), 0);
    EXPECT_LT(p->get_pathnum(), 4);
}

TEST_F(Patrol, DeletedMarkerIsLookedForAgain) {
    Game_object *m0 = place(marker, 40, 30, 0);
    place(marker, 46, 30, 1, 1); // back to the first
    Npc_actor *npc = add_actor(walker, 38, 30);
    Patrol_schedule *p = patrol(npc);
    run_until([&] { return npc->get_tile().tx == 46; }, 20000);
    ASSERT_EQ(p->known_marker(0), m0);
    // Deleted at once, as the objects of a released superchunk are.
    m0->remove_this(true);
    delete m0;
    EXPECT_EQ(p->known_marker(0), nullptr);
    // The new marker has the same frame but another tile, so arriving there shows a fresh search
    // and not a remembered position.
    Game_object *again = place(marker, 42, 32, 0);
    run_until([&] { return npc->get_tile() == Tile_position(42, 32, 0); }, 20000);
    EXPECT_EQ(npc->get_tile(), Tile_position(42, 32, 0));
    EXPECT_EQ(p->known_marker(0), again);
}

class Near_avatar : public Schedule_world {};

TEST_F(Near_avatar, WaitDoesNothing) {
    Npc_actor *npc = add_actor(walker, 30, 30);
    npc->set_schedule_type(Actor::wait_schedule);
    EXPECT_EQ(npc->get_action(), nullptr);
    // With neither an action nor a queue entry, nothing is left to wake the actor during the run.
    EXPECT_FALSE(npc->in_queue());
    run_for(5000);
    EXPECT_EQ(npc->get_tile(), Tile_position(30, 30, 0));
}

TEST_F(Near_avatar, TalkerFarAwayRechecksEveryFiveSeconds) {
    Npc_actor *npc = add_actor(walker, 71, 20);
    npc->set_schedule_type(3);
    auto *s = static_cast<Talk_schedule *>(npc->get_schedule());
    EXPECT_EQ(s->get_phase(), 0);
    EXPECT_EQ(npc->get_action(), nullptr);
    EXPECT_TRUE(npc->in_queue());
    // Long enough for the rechecks at 5000 and 10000, with 100 to spare; neither may start an
    // approach.
    run_for(10100);
    EXPECT_EQ(npc->get_tile(), Tile_position(71, 20, 0));
    EXPECT_EQ(s->get_phase(), 0);
}

TEST_F(Near_avatar, TalkerComesFacesAndTalks) {
    Usecode_recorder uc;
    Npc_actor *npc = add_actor(walker, 40, 20, 4);
    npc->set_usecode(1100);
    npc->set_schedule_type(3);
    auto *s = static_cast<Talk_schedule *>(npc->get_schedule());
    // Stops at the first recorded call, so the phase and distance below are those at the moment of
    // talking.
    run_until([&] { return !uc.calls.empty(); }, 30000);
    ASSERT_EQ(uc.calls.size(), 1u);
    EXPECT_EQ(uc.calls[0].item, npc);
    EXPECT_EQ(uc.calls[0].event, 1);
    EXPECT_EQ(s->get_phase(), 4);
    EXPECT_LE(npc->get_tile().distance(avatar->get_tile()), 7);
}

TEST_F(Near_avatar, ShyNpcBesideTheAvatarFleesFar) {
    Npc_actor *npc = add_actor(walker, 21, 20);
    npc->set_schedule_type(20);
    ASSERT_NE(npc->get_action(), nullptr);
    // Goal 9 tiles further east, plus up to 2 on each axis; the walk ends
    // within 4 of it.
    const Tile_position t = npc->destination();
    EXPECT_GE(t.tx, 21 + 9 - 4);
    EXPECT_LE(t.tx, 21 + 11 + 4);
    // The goal's row is 20 to 22 and the walk may end 4 short or past, giving 16 to 26, which is 5
    // either side of 21.
    EXPECT_LE(std::abs(t.ty - 21), 5);
}

TEST_F(Near_avatar, HoundClosesInFromAfarOnly) {
    struct Case {
        int x;
        bool walks;
    };
    // Too near at 22 and too far at 45 both mean no walk; only the distance between them starts
    // one.
    for (const Case &c : {Case{22, false}, Case{30, true}, Case{45, false}}) {
        SCOPED_TRACE(c.x);
        Npc_actor *npc = add_actor(walker, c.x, 20, 2);
        npc->set_schedule_type(9);
        EXPECT_EQ(npc->get_action() != nullptr, c.walks);
        // Holds in all three cases: a hound that does not walk still has to look again later.
        EXPECT_TRUE(npc->in_queue());
        npc->set_schedule_type(Actor::stand_schedule);
        npc->remove_this(true);
    }
}

} // namespace
