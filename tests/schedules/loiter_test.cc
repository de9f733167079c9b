/*
 * Puts actors into a small world, gives each a schedule by number, and checks where it walks, what
 * it holds or which frames it shows. Some tests let the clock run and sample the actor from the
 * run_until callback. Others clear the action and call next_step by hand, which makes the schedule
 * choose again without the walk being played out. Tests that loop over cases remove their actor at
 * the end of each round, so the next one starts without it.
 */
#include "schedules/loiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "actors/actions.h"
#include "actors/actors.h"
#include "map/gamemap.h"
#include "objects/iregobj.h"
#include "rest_fixture.h"

namespace {

class Loitering : public Rest_world {
protected:
    enum {
        hoe = 618,
        sword = 599,
        shield = 578,
        dancer = 846
    };
    void SetUp() override {
        for (int s : {hoe, sword, shield})
            w.shape(s).rle.assign(1, World_fixture::box(4, 4));
        // Frames combine a pose in the low four bits with a facing in 0x30, so the highest is 48 +
        // 15 = 63 and the shape needs 64 of them.
        w.shape(dancer).rle = std::vector<Shape_builder::Block>(64, World_fixture::box(8, 8));
        w.shape(dancer).shape_class = 13;
        w.shape(dancer).ztiles = 4;
        Rest_world::SetUp();
    }
    // Ownership leaves the smart pointer here and the readied spot takes the object over. The
    // returned pointer does not keep it alive, so callers that change schedules afterwards wrap it
    // in an Object_handle.
    Game_object *give(Actor *npc, int shape, int spot) {
        Game_object *obj = gwin->get_map()->create_ireg_object(shape, 0).release();
        EXPECT_TRUE(npc->ready_in_spot(obj, spot, false, true));
        return obj;
    }
    // The schedule is ended while the actor is still in the world, and only then is its owner
    // erased, which destroys it. The actor must be in the list, and the caller's pointer is dead
    // afterwards.
    void remove_actor(Actor *a) {
        a->set_schedule_type(Actor::stand_schedule);
        a->remove_this(true);
        actors.erase(std::find_if(actors.begin(), actors.end(),
                                  [a](const std::unique_ptr<Actor> &p) { return p.get() == a; }));
    }
};

TEST_F(Loitering, StaysWithinItsDistanceOfWhereItStarted) {
    struct Case {
        int type, dist;
    };
    for (const Case &c : {Case{7, 3}, Case{11, 12}, Case{17, 12}}) {
        SCOPED_TRACE(c.type);
        // On the screen: one off it and far from the avatar falls dormant.
        Npc_actor *npc = add_actor(walker, 24, 12, 2);
        npc->set_schedule_type(c.type);
        int farthest = 0;
        run_until(
            [&] {
                // Returning false every time makes the run last its full length, so this records
                // the greatest distance over the whole of it.
                farthest = std::max(farthest, npc->get_tile().distance(Tile_position(24, 12, 0)));
                return false;
            },
            120000);
        EXPECT_LE(farthest, c.dist);
        // Without a lower bound an actor that never moved would pass. For a distance of 3 it must
        // get at least 1 tile away, for 12 at least 6.
        EXPECT_GE(farthest, c.dist / 2);
        remove_actor(npc);
    }
}

TEST_F(Loitering, AWandererFarFromItsCentreHeadsBackWithinItsRange) {
    Npc_actor *npc = add_actor(walker, 100, 100, 2);
    npc->set_schedule_type(12);
    Schedule *s = npc->get_schedule();
    npc->move(300, 100, 0);
    int walks = 0;
    for (int i = 0; i < 30; i++) {
        // The clock is not run, so the actor stays at 300 and each round is a fresh choice from
        // the same spot, 200 tiles from its centre at 100.
        npc->replace_action(nullptr);
        s->next_step();
        Tile_position dest;
        if (npc->get_action() && npc->get_action()->get_dest(dest)) {
            walks++;
            // The destination must lie between 192 and 232, well west of the actor at 300 but
            // still on the near edge of its range.
            EXPECT_LE(dest.tx, 100 + 128 + 4);
            EXPECT_GE(dest.tx, 100 + 128 - 36);
        }
    }
    EXPECT_GT(walks, 10);
}

TEST_F(Loitering, AFarmerTakesUpAHoeAndPutsItAwayAfterwards) {
    for (bool member : {false, true}) {
        SCOPED_TRACE(member);
        Npc_actor *npc = add_actor(walker, 40, 40, 2);
        if (member)
            npc->set_flag(Actor::in_party);
        // Handles are used because the schedule may delete what it takes out of the hands; the
        // checks below test them before following them.
        Object_handle<> weapon(give(npc, sword, 3)), other(give(npc, shield, 8));
        npc->set_schedule_type(6);
        auto *s = static_cast<Tool_schedule *>(npc->get_schedule());
        Game_object *tool = npc->get_readied(3);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->get_shapenum(), hoe);
        EXPECT_EQ(s->get_tool(), tool);
        EXPECT_EQ(npc->get_readied(8), nullptr);
        if (member) {
            // A party member's things go into its pack, not away.
            ASSERT_TRUE(weapon && other);
            EXPECT_EQ(weapon->get_outermost(), npc);
            EXPECT_EQ(other->get_outermost(), npc);
        } else {
            // Either outcome counts as put away: the object no longer exists, or it lies outside
            // the actor.
            EXPECT_TRUE(!weapon || weapon->get_outermost() != npc);
            EXPECT_TRUE(!other || other->get_outermost() != npc);
        }
        run_for(5000);
        EXPECT_EQ(npc->get_readied(3), tool);
        npc->set_schedule_type(Actor::stand_schedule);
        EXPECT_EQ(npc->get_readied(3), nullptr);
        remove_actor(npc);
    }
}

// A farmer read back from a save holds the hoe it was given: each restart of
// the schedule uses it rather than stowing it and making another.
TEST_F(Loitering, AFarmerAlreadyHoldingAHoeMakesNoOther) {
    Npc_actor *npc = add_actor(walker, 40, 40, 2);
    npc->set_flag(Actor::in_party);
    Object_handle<> held(give(npc, hoe, 3));
    npc->set_schedule_type(6);
    EXPECT_EQ(npc->get_readied(3), held.get());
    for (int restart = 0; restart < 3; restart++)
        npc->restart_schedule();
    Object_vector hoes;
    // The start and three restarts were four chances to make a second hoe, so a count of exactly
    // one shows that the first was reused.
    EXPECT_EQ(npc->get_objects(hoes, hoe), 1);
    // A party member's own hoe outlives the schedule.
    npc->set_schedule_type(Actor::stand_schedule);
    EXPECT_EQ(npc->get_readied(3), held.get());
    remove_actor(npc);
}

TEST_F(Loitering, ADancerSpinsAQuarterTurnAtATime) {
    Npc_actor *npc = add_actor(dancer, 28, 12, 2);
    npc->set_schedule_type(4);
    std::vector<int> shown;
    run_until(
        [&] {
            const int f = npc->get_framenum();
            // Only changes are stored, so neighbouring entries always differ and a pose held over
            // many ticks counts once.
            if (shown.empty() || shown.back() != f)
                shown.push_back(f);
            return false;
        },
        30000);
    // Runs of the spinning pose turn clockwise: north, east, south, west.
    auto clockwise = [](int f) {
        switch (f & 0x30) {
            case 0:
                return 48;
            case 48:
                return 16;
            case 16:
                return 32;
            default:
                return 0;
        }
    };
    int spins = 0;
    for (size_t i = 0; i + 1 < shown.size(); i++) {
        // A pair counts only if both frames have pose 15; steps into and out of the spin have no
        // set order.
        if ((shown[i] & 0xf) != 15 || (shown[i + 1] & 0xf) != 15)
            continue;
        spins++;
        // The full cycle is 15, 63, 31, 47 and back to 15.
        EXPECT_EQ(shown[i + 1], clockwise(shown[i]) + 15) << i;
    }
    EXPECT_GT(spins, 6);
    for (int f : shown)
        EXPECT_TRUE((f & 0xf) != 9) << f; // shape 846 spins with pose 15
}

TEST_F(Loitering, ChildrenChaseEachOtherAndForgetOneThatIsGone) {
    Npc_actor *kid = add_actor(walker, 40, 40, 2);
    Npc_actor *other = add_actor(walker, 50, 44, 3);
    other->set_schedule_type(Actor::stand_schedule);
    kid->set_schedule_type(25);
    auto *s = static_cast<Kid_games_schedule *>(kid->get_schedule());
    EXPECT_EQ(s->queued_kids(), 1u); // itself: the other one stands
    other->set_schedule_type(25);    // the queue is not run: it stays put
    bool chased = false;
    for (int i = 0; i < 10 && !chased; i++) {
        kid->replace_action(nullptr);
        s->next_step();
        Tile_position dest;
        // A chase shows as a destination within one tile of the other child. Several tries are
        // allowed, since a single step need not pick one.
        chased = kid->get_action() && kid->get_action()->get_dest(dest) &&
                 dest.distance(other->get_tile()) <= 1;
    }
    EXPECT_TRUE(chased);
    // The other child deleted while queued is passed over.
    kid->replace_action(nullptr);
    s->next_step();
    remove_actor(other);
    for (int i = 0; i < 5; i++) {
        kid->replace_action(nullptr);
        s->next_step();
    }
    // With the other child destroyed, at most the kid itself may still be queued.
    EXPECT_LE(s->queued_kids(), 1u);
}

} // namespace
