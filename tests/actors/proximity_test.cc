/*
 * Checks how NPCs near the view are queued for proximity scripts. Each NPC added gets a random
 * first delay in the time queue; when it is due, the handler drops the NPC if it is too far away,
 * or may run its script and queue the next check. The fixture steps a virtual clock through the
 * queue, and a recorder notes the script calls in place of running them.
 */
#include "actors/actors_near.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "actors/actors.h"
#include "actors/monsters.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "map/gamemap.h"
#include "support/world/usecode_recorder.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    person = 500,
    reacting = 811, // always runs its script when it may
    corner = 1000   // the view's top-left tile on both axes
};

class Proximity : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        // A fixed seed makes the random delays repeat from run to run.
        std::srand(7);
        w.build(); // 320 x 200: 40 x 25 tiles
        gwin = w.gwin();
        mark_superchunks_read(gwin->get_map());
        gwin->set_scroll_corner(corner, corner);
        near = gwin->get_proximity();
        recorder = std::make_unique<Usecode_recorder>(); // after the window's
    }
    void TearDown() override {
        recorder.reset();
        gwin->get_tqueue()->clear();
        for (auto &n : npcs)
            n->remove_this(true);
        gwin->clear_world();
        Ticks::use_real();
    }
    // Offsets count tiles from the top left of the view, so negative ones lie outside it. The
    // fixture keeps the NPC, and uc is the script number the recorder should see.
    Npc_actor *make(int shape, int dx, int dy, int uc = 1200) {
        npcs.push_back(std::make_unique<Npc_actor>("", shape, 1, uc));
        npcs.back()->move(corner + dx, corner + dy, 0);
        return npcs.back().get();
    }
    // Runs the queue until the given time, a tick at a time.
    void run_until(uint32_t t) {
        // Small steps matter: an entry runs within 50 ms of its due time, so the time a script
        // records is close to the scheduled one. The clock never passes t.
        for (uint32_t now = Ticks::now(); now <= t; now += 50) {
            Ticks::set(now);
            gwin->get_tqueue()->activate(now);
        }
    }
    World_fixture w;
    Game_window *gwin = nullptr;
    Npc_proximity_handler *near = nullptr;
    std::vector<std::unique_ptr<Npc_actor>> npcs;
    std::unique_ptr<Usecode_recorder> recorder;
};

TEST_F(Proximity, FirstChecksByAlignment) {
    // Delays are random, so the bounds are tried twenty times.
    for (int i = 0; i < 20; i++) {
        Npc_actor *friendly = make(person, 5, 5);
        near->add(1000, friendly);
        int32_t left = gwin->get_tqueue()->time_left(near, 1000);
        EXPECT_GE(left, 2000);
        EXPECT_LT(left, 6000);
        near->remove(friendly);
        EXPECT_FALSE(friendly->is_nearby());
        Npc_actor *hostile = make(person, 5, 5);
        hostile->set_alignment(2);
        near->add(1000, hostile, 3);
        left = gwin->get_tqueue()->time_left(near, 1000);
        EXPECT_GE(left, 3000);
        EXPECT_LT(left, 5000);
        near->remove(hostile);
    }
    EXPECT_TRUE(gwin->get_tqueue()->empty());
}

TEST_F(Proximity, AScriptRunsAndTheNextCheckIsEightSecondsOn) {
    Npc_actor *npc = make(reacting, 5, 5);
    gwin->add_nearby_npc(npc);
    gwin->add_nearby_npc(npc); // once only
    std::vector<Actor *> all;
    gwin->get_nearby_npcs(all);
    ASSERT_EQ(all.size(), 1u);
    uint32_t ran_at = 0;
    recorder->on_call = [&ran_at](int, Game_object *, int) { ran_at = Ticks::now(); };
    // The first check falls between 3000 and 6999, so 7100 is late enough for it. The next is at
    // least ten seconds after the script, so exactly one call is expected.
    run_until(7100);
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].id, 1200);
    EXPECT_EQ(recorder->calls[0].item, npc);
    EXPECT_EQ(recorder->calls[0].event, Usecode_machine::npc_proximity);
    // time_left is relative to the present, so adding the clock gives an absolute time to compare
    // with ran_at.
    const uint32_t next = Ticks::now() + gwin->get_tqueue()->time_left(near, Ticks::now());
    EXPECT_GE(next - ran_at, 8000u + 2000u);
    EXPECT_LT(next - ran_at, 8000u + 6000u);
}

TEST_F(Proximity, HeldOffScriptsStillRequeue) {
    Npc_actor *npc = make(reacting, 5, 5);
    near->wait(10);
    gwin->add_nearby_npc(npc);
    // The hold lasts from 1000 to 11000, beyond the first check. That check must pass without a
    // script and still queue another, or the second run would find nothing.
    run_until(10500);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_TRUE(npc->is_nearby());
    run_until(20000);
    EXPECT_FALSE(recorder->calls.empty());
}

TEST_F(Proximity, TenTilesOutsideTheViewIsStillNear) {
    // Columns 0 to 39 are in view. Column -10 is the tenth tile outside and still near; column 50
    // is the eleventh past the right edge and is dropped.
    Npc_actor *in = make(person, -10, 5), *out = make(person, 40 + 10, 5);
    gwin->add_nearby_npc(in);
    gwin->add_nearby_npc(out);
    run_until(7100);
    EXPECT_TRUE(in->is_nearby());
    EXPECT_FALSE(out->is_nearby());
    std::vector<Actor *> all;
    gwin->get_nearby_npcs(all);
    EXPECT_EQ(all, std::vector<Actor *>{in});
}

TEST_F(Proximity, AnNpcTheScriptTookAwayIsNotQueuedAgain) {
    Npc_actor *npc = make(reacting, 5, 5);
    // Passing true leaves the object alive in npcs, so the test can still ask it whether it is
    // nearby.
    recorder->on_call = [](int, Game_object *item, int) { item->remove_this(true); };
    gwin->add_nearby_npc(npc);
    run_until(7100);
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_FALSE(npc->is_nearby());
    EXPECT_TRUE(gwin->get_tqueue()->empty());
    // A monster the script deletes outright.
    Monster_actor *m = Monster_actor::spawn(reacting, Tile_position(corner + 6, corner + 6, 0), 10,
                                            0, false, false);
    // Passing false destroys the monster during the script call, so the handler must not touch it
    // once the call returns.
    recorder->on_call = [](int, Game_object *item, int) { item->remove_this(false); };
    gwin->add_nearby_npc(m);
    run_until(14000);
    // The recorder counts both halves of the test: one call for the NPC and one for the monster.
    EXPECT_EQ(recorder->calls.size(), 2u);
    EXPECT_EQ(Monster_actor::first_monster(), nullptr);
    EXPECT_TRUE(gwin->get_tqueue()->empty());
}

} // namespace
