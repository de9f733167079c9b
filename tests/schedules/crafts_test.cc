/*
 * Runs the forging, baking, sewing and laboratory schedules against a small made-up world and
 * checks their state, the objects they make and what the NPC holds. A shared fixture defines the
 * shapes, one NPC and a virtual clock; each craft's start() hands a schedule to that NPC and keeps
 * a plain pointer for the checks. A step calls the schedule's next_step() and then plays the
 * resulting action to its end, moving the clock by the delays the action asks for. Work objects
 * must be placed before the step that looks for them, and the schedule pointer may be used just
 * until the NPC gets another schedule.
 */
#include "schedules/crafts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "actors/actions.h"
#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    walker = 500,
    chest = 520
};

class Crafts : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        // A fixed seed repeats the same random choices on each run with the same C library.
        std::srand(7);
        // The game part is a global, so it is put back in TearDown() for the tests that follow.
        saved_game = Quarn_Game;
        Quarn_Game = FIRST_GAME_PART;
        w.shape(walker).ztiles = 4;
        w.shape(walker).rle.assign(64, World_fixture::box(8, 8));
        w.shape(chest).shape_class = 6; // container
        // Twenty frames cover the frame numbers used here, such as the flour's 13. A height of 1
        // is why things laid on these objects are expected at lift 1.
        for (int s : {668, 739, 431, 994, 991, 623, 719, 863, 1003, 1018, 658, 831,
                      377, 633, 651, 654, 261, 851, 971, 698, 890,  738,  249}) {
            w.shape(s).rle.assign(20, World_fixture::box(8, 8));
            w.shape(s).ztiles = 1;
        }
        // A two-tile table reaches left from its own tile: placed at x = 14 it covers 13 and 14.
        w.shape(1003).xtiles = 2;
        w.shape(1018).xtiles = 2;
        w.shape(1003).tfa[0] = World_fixture::tfa0_solid;
        // This has to follow the loop above, which gives the shape a height of 1.
        w.shape(1018).ztiles = 0; // a table top at the floor's lift
        w.build();
        npc = add_npc(10, 10);
    }
    // Giving each actor the standing schedule first ends its craft while the world still exists,
    // so the cleanup can reach tools and work objects. Passing true to remove_this() takes the
    // actor off the map without freeing it; the unique_ptr in actors does that later.
    void TearDown() override {
        for (auto &a : actors) {
            a->set_schedule_type(Actor::stand_schedule, nullptr);
            a->remove_this(true);
        }
        w.gwin()->get_tqueue()->clear();
        Quarn_Game = saved_game;
        Ticks::use_real();
    }
    // The actors vector owns the NPC. Growth of the vector moves the owning pointers, not the
    // actors, so the returned pointer stays good.
    Npc_actor *add_npc(int x, int y) {
        actors.emplace_back(new Npc_actor("", walker, 3));
        auto *a = static_cast<Npc_actor *>(actors.back().get());
        a->set_type_flags(move_walk);
        a->move(x, y, 0);
        return a;
    }
    Game_object *place(int shape, int x, int y, int frame = 0) {
        auto *obj = new Ireg_game_object(shape, frame, 0, 0);
        obj->move(x, y, 0);
        return obj;
    }
    // Runs the NPC's action to its end on the virtual clock.
    void finish() {
        // The limit turns an action that never finishes into a failure rather than a hang. FAIL()
        // leaves just this function, so the calling test carries on after it.
        for (int i = 0; i < 2000; i++) {
            Actor_action *a = npc->get_action();
            if (!a)
                return;
            // A result of 0 means the action is done; otherwise it is the delay before its next
            // step.
            int d = a->next_step(npc);
            if (d == 0) {
                // The last step may already have given the NPC another action. Clearing without
                // this comparison would throw the new one away. The old pointer is compared but
                // not followed, since its action may be gone.
                if (npc->get_action() == a)
                    npc->replace_action(nullptr);
            } else
                Ticks::advance(d);
        }
        FAIL() << "the action does not end";
    }
    // One step of the schedule, then its action to the end.
    template <class S>
    void step(S *s) {
        // A schedule that is waiting sets no action, and finish() then returns at once.
        s->next_step();
        finish();
    }
    // Declared before the actors and so destroyed after them, as C++ destroys members in reverse
    // order.
    World_fixture w;
    std::vector<std::unique_ptr<Actor>> actors;
    Npc_actor *npc = nullptr;
    int saved_game = 0;
};

// --- Smithing. ---

struct Smithy {
    Game_object *pit, *bellows, *anvil, *trough;
};

class Forge : public Crafts {
protected:
    // The values follow the order of the members in Smithy. The checks derive from these tiles: a
    // blank in the fire lies at (15, 10, 1), one tile right of the pit, and on the anvil at (22,
    // 12, 1), two tiles right of it.
    Smithy build() {
        return {place(739, 14, 10), place(431, 14, 14), place(991, 20, 12), place(719, 20, 18)};
    }
    // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
    // Dropping the action left by the change of schedule lets the first step() start from state 0.
    Forge_schedule *start() {
        auto s = std::make_unique<Forge_schedule>(npc);
        Forge_schedule *raw = s.get();
        npc->set_schedule_type(13, std::move(s));
        npc->replace_action(nullptr);
        return raw;
    }
};

// Eleven steps lead from state 0 through state 10 and back to 0. The frames tell the heat: the pit
// goes from 3 to 0 and the blank from 4 to 1 under the hammer, then to 0 in the water.
TEST_F(Forge, AWholeCycleMakesABlankHeatsHammersAndQuenchesIt) {
    Smithy sm = build();
    Forge_schedule *s = start();
    step(s); // no blank anywhere near: a new one goes into the fire
    Game_object *blank = s->get_blank();
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->get_tile(), Tile_position(15, 10, 1));
    EXPECT_EQ(s->get_state(), 1);
    step(s); // the bellows glow the fire and the blank
    EXPECT_EQ(sm.pit->get_framenum(), 3);
    EXPECT_EQ(blank->get_framenum(), 4);
    EXPECT_EQ(sm.bellows->get_framenum(), 0);
    step(s);
    EXPECT_EQ(npc->get_readied(8), s->get_tongs());
    EXPECT_EQ(npc->get_readied(8)->get_shapenum(), Forge_schedule::tongs_shape);
    step(s); // the blank onto the anvil
    EXPECT_EQ(blank->get_tile(), Tile_position(22, 12, 1));
    step(s); // the hammer replaces the tongs
    // One hand spot serves both tools, so the tongs must be gone before the hammer can take spot
    // 8.
    EXPECT_EQ(s->get_tongs(), nullptr);
    ASSERT_NE(npc->get_readied(8), nullptr);
    EXPECT_EQ(npc->get_readied(8)->get_shapenum(), Forge_schedule::hammer_shape);
    step(s); // hammering cools both
    EXPECT_EQ(blank->get_framenum(), 1);
    EXPECT_EQ(sm.pit->get_framenum(), 0);
    step(s); // an empty trough: walk there
    EXPECT_EQ(s->get_hammer(), nullptr);
    EXPECT_EQ(npc->get_readied(8), nullptr);
    EXPECT_EQ(s->get_state(), 7);
    step(s);
    EXPECT_EQ(sm.trough->get_framenum(), 3);
    step(s); // tongs again
    step(s); // quench
    // Filling set the frame to 3 and one quench uses one, which leaves water for the next cycle.
    EXPECT_EQ(sm.trough->get_framenum(), 2);
    EXPECT_EQ(blank->get_framenum(), 0);
    EXPECT_EQ(blank->get_outermost(), npc);
    step(s);
    EXPECT_EQ(npc->get_readied(8), nullptr);
    EXPECT_EQ(s->get_state(), 0);
    // The next cycle reuses the blank, and water left skips the filling.
    step(s);
    EXPECT_EQ(s->get_blank(), blank);
    EXPECT_EQ(blank->get_tile(), Tile_position(15, 10, 1));
    // With the step above this makes seven. In the first cycle seven steps ended in state 7, the
    // walk to the empty trough; with water left the seventh goes from state 6 straight to 8.
    for (int i = 0; i < 6; i++)
        step(s);
    EXPECT_EQ(s->get_state(), 8);
}

TEST_F(Forge, MissingWorkObjectsMakeTheSmithWaitAndStartOver) {
    Forge_schedule *s = start();
    // A bare next_step() leaves any new action visible, so the check below can show that there is
    // none.
    s->next_step(); // no firepit: stays in state 0
    EXPECT_EQ(s->get_state(), 0);
    EXPECT_EQ(npc->get_action(), nullptr);
    Game_object *pit = place(739, 14, 10);
    step(s);
    EXPECT_EQ(s->get_state(), 1);
    step(s); // no bellows
    // A missing firepit holds the smith in state 0, while missing bellows send him back there from
    // state 1.
    EXPECT_EQ(s->get_state(), 0);
    (void)pit;
    // A found blank is used rather than a new one.
    Forge_schedule *s2 = start();
    // It must lie there before the next step, since state 0 is where a blank is looked for. The
    // choice is made before any walking, so no action needs to run.
    Game_object *lying = place(668, 12, 12);
    s2->next_step();
    EXPECT_EQ(s2->get_blank(), lying);
}

TEST_F(Forge, ABlankTakenIntoAContainerSendsTheSmithBack) {
    build();
    Forge_schedule *s = start();
    step(s);
    step(s);
    Game_object *blank = s->get_blank();
    auto *box = new Container_game_object(chest, 0, 0, 0);
    box->move(16, 16, 0);
    // The true argument keeps the blank alive, so that it can go into the box.
    blank->remove_this(true);
    box->add(blank, true);
    s->next_step();
    // The blank's whereabouts are checked before the work of the current state, and a blank inside
    // a container counts as lost.
    EXPECT_EQ(s->get_state(), 0);
    EXPECT_EQ(s->get_blank(), nullptr);
    step(s); // a new blank, the boxed one left alone
    EXPECT_NE(s->get_blank(), blank);
    EXPECT_EQ(blank->get_owner(), box);
}

TEST_F(Forge, ScheduleChangeWhileHammeringPutsToolsAwayAndCoolsTheFire) {
    Smithy sm = build();
    Forge_schedule *s = start();
    // Five steps stop just before the hammering: the hammer is in hand, the blank lies on the
    // anvil and the fire is still hot.
    for (int i = 0; i < 5; i++)
        step(s);
    ASSERT_EQ(s->get_state(), 5);
    Game_object *blank = s->get_blank();
    ASSERT_NE(s->get_hammer(), nullptr);
    // Sets the bellows as if stopped in mid-stroke; they would otherwise be at 0 already and the
    // reset could not be seen.
    sm.bellows->set_frame(2);
    npc->set_schedule_type(Actor::stand_schedule, nullptr);
    EXPECT_EQ(npc->get_readied(8), nullptr);
    EXPECT_EQ(sm.pit->get_framenum(), 0);
    EXPECT_EQ(sm.bellows->get_framenum(), 0);
    EXPECT_EQ(blank->get_framenum(), 0);
    // The blank is cooled but left where it lay, while the tool is taken away.
    EXPECT_EQ(blank->get_tile(), Tile_position(22, 12, 1));
}

TEST_F(Forge, APartyMembersOwnToolIsStowedNotDeleted) {
    build();
    npc->set_flag(Actor::in_party);
    auto *pack = new Container_game_object(chest, 0, 0, 0);
    // The pack gives the displaced tool somewhere to go. Spot 8 is then filled with the NPC's own
    // tool, just where the tongs are needed.
    ASSERT_TRUE(npc->ready_in_spot(pack, 1, false, true));
    Game_object *own = new Ireg_game_object(623, 3, 0, 0);
    ASSERT_TRUE(npc->ready_in_spot(own, 8, false, true));
    Forge_schedule *s = start();
    step(s);
    step(s);
    step(s); // tongs into spot 8
    EXPECT_EQ(npc->get_readied(8), s->get_tongs());
    EXPECT_EQ(own->get_owner(), pack);
    npc->clear_flag(Actor::in_party);
}

TEST_F(Forge, AnUnplacedBlankIsFreedWithTheSchedule) {
    Forge_schedule *s = start();
    place(739, 14, 10);
    // The put-down never runs: the blank stays off the map.
    s->next_step();
    // The handle becomes empty when its object is freed, which a plain pointer could not show.
    Object_handle<> blank(s->get_blank());
    ASSERT_TRUE(blank);
    EXPECT_FALSE(blank->in_world());
    npc->set_schedule_type(Actor::stand_schedule, nullptr);
    // Drops the put-down action that was still waiting to run.
    npc->replace_action(nullptr);
    // Removed objects are kept for a while before they are freed, so the clock must pass that
    // delay before the flush.
    Ticks::advance(Removed_objects::delete_delay + 1);
    w.gwin()->flush_removed_objects();
    EXPECT_FALSE(blank);
}

// --- Baking. ---

class Bake : public Crafts {
protected:
    Bake_schedule *start() {
        auto s = std::make_unique<Bake_schedule>(npc);
        Bake_schedule *raw = s.get();
        npc->set_schedule_type(18, std::move(s));
        npc->replace_action(nullptr);
        return raw;
    }
};

// The states run 0 flour, 1 using it, 2 dough, 3 kneading, 4 oven check, 6 fetching the dough and
// 7 baking it. State 5, the display, is entered once something has come out of the oven.
TEST_F(Bake, DoughIsKneadedBakedAndDisplayed) {
    Game_object *flour = place(863, 12, 10, 13);
    place(1003, 14, 14);
    place(831, 18, 10);
    place(633, 22, 14);
    Bake_schedule *s = start();
    step(s); // to the flour
    EXPECT_EQ(s->get_state(), 1);
    step(s);
    EXPECT_EQ(flour->get_framenum(), 0);
    EXPECT_EQ(s->get_state(), 2);
    step(s); // a new dough on the table
    Game_object *dough = s->get_dough();
    ASSERT_NE(dough, nullptr);
    EXPECT_EQ(dough->get_shapenum(), Bake_schedule::dough_shape_first);
    EXPECT_EQ(dough->get_lift(), 1);
    // Either tile of the two-tile table will do.
    EXPECT_TRUE(dough->get_tile().ty == 14 &&
                (dough->get_tile().tx == 13 || dough->get_tile().tx == 14));
    step(s);
    EXPECT_EQ(dough->get_framenum(), 2);
    step(s); // nothing in the oven yet
    EXPECT_EQ(s->get_state(), 6);
    step(s);
    EXPECT_EQ(dough->get_outermost(), npc);
    step(s); // into the oven
    // The loaf moves from one pointer to the other, which frees the first for the dough made while
    // it bakes.
    EXPECT_EQ(s->get_dough(), nullptr);
    EXPECT_EQ(s->get_dough_in_oven(), dough);
    EXPECT_EQ(dough->get_tile(), Tile_position(19, 10, 1));
    EXPECT_EQ(s->get_state(), 0);
    for (int i = 0; i < 4; i++)
        step(s); // flour, table, knead
    ASSERT_EQ(s->get_state(), 4);
    step(s); // out of the oven, baked
    EXPECT_EQ(dough->get_shapenum(), Bake_schedule::baked_shape);
    EXPECT_EQ(dough->get_outermost(), npc);
    step(s);
    EXPECT_EQ(s->get_baked_count(), 1);
    EXPECT_EQ(dough->get_owner(), nullptr);
    EXPECT_EQ(dough->get_lift(), 1);
    // State 6 carries on with the second dough, kneaded during the baking.
    EXPECT_EQ(s->get_state(), 6);
}

TEST_F(Bake, OnlyFiveLoavesAreShownTheSixthVanishesAtTheTable) {
    place(1003, 14, 14);
    place(831, 18, 10);
    Game_object *display = place(633, 22, 14);
    Bake_schedule *s = start();
    std::vector<Game_object *> shown;
    Object_handle<> sixth;
    for (int i = 0; i < 200 && s->get_baked_count() < 6; i++) {
        // Noted before the step, because putting the loaf down clears the schedule's pointer to
        // it.
        Game_object *item = s->get_state() == 5 ? s->get_dough_in_oven() : nullptr;
        step(s);
        if (!item)
            continue;
        // The count is read after the step, so the loaf that brings it to 6 is the one not shown.
        if (s->get_baked_count() < 6)
            shown.push_back(item);
        else
            sixth = item;
    }
    ASSERT_EQ(s->get_baked_count(), 6);
    ASSERT_EQ(shown.size(), 5u);
    for (Game_object *item : shown) {
        EXPECT_EQ(item->get_shapenum(), Bake_schedule::baked_shape);
        EXPECT_EQ(item->get_owner(), nullptr);
        EXPECT_TRUE(item->in_world());
        EXPECT_EQ(item->get_lift(), 1); // on the table's top
        EXPECT_LE(item->get_tile().distance(display->get_tile()), 1);
    }
    // The sixth was baked like the rest, then taken away on the way.
    ASSERT_TRUE(sixth.get());
    EXPECT_EQ(sixth->get_shapenum(), Bake_schedule::baked_shape);
    // The clock has not passed the deletion delay and nothing was flushed, so the removed loaf can
    // still be examined.
    EXPECT_TRUE(w.gwin()->get_removed().contains(sixth.get()));
    EXPECT_EQ(s->get_dough_in_oven(), nullptr);
    EXPECT_EQ(s->get_state(), 6);
}

TEST_F(Bake, WithoutFlourOrOvenTheBakerGoesOn) {
    place(1018, 14, 14);
    Bake_schedule *s = start();
    step(s); // no flour: straight to the table
    EXPECT_EQ(s->get_state(), 2);
    step(s);
    step(s);
    step(s); // state 4: nothing baking
    EXPECT_EQ(s->get_state(), 6);
    step(s); // no oven to fetch the dough for
    EXPECT_EQ(s->get_state(), 0);
    Object_handle<> dough(s->get_dough());
    // Forced, because without an oven state 6 returns to 0 and state 7 is not reached.
    s->set_state(7);
    step(s); // no oven: the dough goes
    EXPECT_EQ(s->get_dough(), nullptr);
    EXPECT_EQ(s->get_state(), 2);
    EXPECT_TRUE(w.gwin()->get_removed().contains(dough.get()));
}

TEST_F(Bake, DoughMovedFarOrBoxedDropsOutOfTheSchedule) {
    place(1003, 14, 14);
    place(831, 18, 10);
    Bake_schedule *s = start();
    step(s);
    step(s);
    Game_object *dough = s->get_dough();
    ASSERT_NE(dough, nullptr);
    s->set_state(6);
    // The walk is set up here but not yet run, so the dough can be moved before the baker arrives.
    s->next_step(); // on the way to the dough, it is carried off
    dough->move(40, 40, 0);
    finish();
    EXPECT_EQ(s->get_dough(), nullptr);
    step(s);
    EXPECT_EQ(s->get_state(), 0);
    // A new dough put into a box is the baker's no more.
    s->set_state(2);
    step(s);
    Game_object *second = s->get_dough();
    ASSERT_NE(second, nullptr);
    auto *box = new Container_game_object(chest, 0, 0, 0);
    box->move(16, 16, 0);
    second->remove_this(true);
    box->add(second, true);
    s->next_step();
    EXPECT_EQ(s->get_dough(), nullptr);
    EXPECT_EQ(second->get_owner(), box);
}

// --- Sewing. ---

class Sew : public Crafts {
protected:
    Sew_schedule *start() {
        auto s = std::make_unique<Sew_schedule>(npc);
        Sew_schedule *raw = s.get();
        npc->set_schedule_type(19, std::move(s));
        npc->replace_action(nullptr);
        return raw;
    }
};

TEST_F(Sew, WithoutBaleOrLoomTheTailorGoesOn) {
    Sew_schedule *s = start();
    s->next_step(); // no bale: to the chair
    EXPECT_EQ(s->get_state(), 1);
    EXPECT_EQ(npc->get_action(), nullptr);
    s->next_step(); // no chair: waits
    EXPECT_EQ(s->get_state(), 1);
    // Set by hand, because the missing chair would hold the tailor in state 1.
    s->set_state(2);
    s->next_step(); // no wheel: waits
    EXPECT_EQ(s->get_state(), 2);
    place(651, 12, 10);
    step(s);
    EXPECT_EQ(s->get_state(), 3);
    step(s); // thread from the wheel
    ASSERT_NE(s->get_spindle(), nullptr);
    EXPECT_EQ(s->get_spindle()->get_outermost(), npc);
    Object_handle<> spindle(s->get_spindle());
    step(s); // no loom: the spindle goes, back to the start
    EXPECT_EQ(s->get_spindle(), nullptr);
    EXPECT_TRUE(w.gwin()->get_removed().contains(spindle.get()));
    EXPECT_EQ(s->get_state(), 0);
}

TEST_F(Sew, FiveCutsMakeAGarmentAndAScheduleChangeTakesShearsAndCloth) {
    place(261, 14, 10);
    place(971, 14, 14);
    Sew_schedule *s = start();
    // Begins at the loom, which skips the chair, the wheel and the spindle.
    s->set_state(4);
    step(s); // weave
    step(s); // the cloth
    Game_object *cloth = s->get_cloth();
    ASSERT_NE(cloth, nullptr);
    step(s); // onto the work table
    EXPECT_EQ(cloth->get_tile(), Tile_position(14, 14, 1));
    step(s); // shears
    ASSERT_NE(npc->get_readied(3), nullptr);
    EXPECT_EQ(npc->get_readied(3)->get_shapenum(), Sew_schedule::shears_shape);
    // Four cuts change neither state nor shape; the fifth, below, makes the garment and moves on
    // to state 9.
    for (int i = 0; i < 4; i++)
        step(s);
    EXPECT_EQ(s->get_state(), 8);
    EXPECT_EQ(cloth->get_shapenum(), Sew_schedule::cloth_shape);
    step(s);
    EXPECT_EQ(s->get_state(), 9);
    int shape = cloth->get_shapenum();
    EXPECT_TRUE(shape == Sew_schedule::garment_a || shape == Sew_schedule::garment_b);
    EXPECT_EQ(cloth->get_tile(), Tile_position(14, 14, 1));
    // Kept now, since the spot is empty once the schedule has changed.
    Game_object *shears = npc->get_readied(3);
    npc->set_schedule_type(Actor::stand_schedule, nullptr);
    EXPECT_EQ(npc->get_readied(3), nullptr);
    EXPECT_TRUE(w.gwin()->get_removed().contains(shears));
    EXPECT_TRUE(w.gwin()->get_removed().contains(cloth));
}

TEST_F(Sew, TheSixthGarmentNearByMakesOneDisappear) {
    // Fills three columns and two rows with both garments in turn: i = 4 puts garment_b at (12,
    // 12).
    for (int i = 0; i < 6; i++)
        place(i % 2 ? Sew_schedule::garment_a : Sew_schedule::garment_b, 11 + i % 3, 11 + i / 3);
    Sew_schedule *s = start();
    s->set_state(11);
    s->next_step();
    EXPECT_EQ(s->get_state(), 0);
    EXPECT_EQ(w.gwin()->get_removed().size(), 1u);
    s->set_state(11);
    s->next_step(); // five left: all stay
    EXPECT_EQ(w.gwin()->get_removed().size(), 1u);
}

// --- Laboratory work. ---

TEST(LabTables, SidesWalkTheBorderClockwise) {
    // A 2 x 1 table at (10, 10): 10 border tiles.
    Rectangle e(9, 9, 4, 3);
    // The table covers (10, 10) and (11, 10). Each border tile is paired with the nearest table
    // tile, so the corner (12, 9) at index 3 gives (11, 10). Index 10 is one past the last and
    // wraps to the tiles of index 0.
    struct Case {
        int index;
        Tile_position border, table;
    } cases[] = {
        {0, {9, 9, 0}, {10, 10, 0}},   {1, {10, 9, 0}, {10, 10, 0}},  {2, {11, 9, 0}, {11, 10, 0}},
        {3, {12, 9, 0}, {11, 10, 0}},  {4, {12, 10, 0}, {11, 10, 0}}, {5, {12, 11, 0}, {11, 10, 0}},
        {6, {11, 11, 0}, {11, 10, 0}}, {8, {9, 11, 0}, {10, 10, 0}},  {9, {9, 10, 0}, {10, 10, 0}},
        {10, {9, 9, 0}, {10, 10, 0}},
    };
    for (const Case &c : cases) {
        Tile_position border, table;
        Lab_schedule::table_side(e, c.index, border, table);
        EXPECT_EQ(border, c.border) << c.index;
        EXPECT_EQ(table, c.table) << c.index;
    }
}

class Lab : public Crafts {
protected:
    Lab_schedule *start() {
        auto s = std::make_unique<Lab_schedule>(npc);
        Lab_schedule *raw = s.get();
        npc->set_schedule_type(21, std::move(s));
        npc->replace_action(nullptr);
        return raw;
    }
};

TEST_F(Lab, FindsItsObjectsAndABookOnlyOnATable) {
    Lab_schedule *s = start();
    // Creating the schedule does not search yet; the next step does, and searches again while
    // nothing was found.
    EXPECT_EQ(s->get_cauldron(), nullptr);
    s->next_step(); // nothing in reach: it idles
    EXPECT_EQ(s->get_state(), 0);
    place(995, 12, 12);
    place(1003, 16, 10);
    Game_object *beside = place(642, 18, 10);
    place(873, 16, 12);
    s->next_step();
    EXPECT_NE(s->get_cauldron(), nullptr);
    EXPECT_EQ(s->num_tables(), 1u);
    EXPECT_EQ(s->get_book(), nullptr);
    EXPECT_NE(s->get_chair(), nullptr);
    beside->remove_this(true);
    // Moves the book from the floor beside the table to its top, at lift 1. The search by init()
    // then accepts it.
    beside->move(16, 10, 1);
    s->init();
    EXPECT_EQ(s->get_book(), beside);
}

TEST_F(Lab, WorkingTwiceOnOneTableTilePutsThenClears) {
    place(995, 12, 12);
    Game_object *table = place(1018, 16, 10);
    Lab_schedule *s = start();
    int tries = 0;
    // State 6 does not lead to 7 each time, so it is set again for up to 50 tries.
    do {
        s->set_state(6);
        step(s);
    } while (s->get_state() != 7 && ++tries < 50);
    ASSERT_EQ(s->get_state(), 7);
    Tile_position spot = s->get_spot_on_table();
    EXPECT_EQ(spot.tz, 0);
    EXPECT_TRUE(table->get_footprint().has_point(spot.tx, spot.ty));
    step(s);
    Object_vector found;
    Game_object::find_nearby_at(found, spot, Lab_schedule::ware_shape, 0, 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->get_tile(), spot);
    // Goes back to the same spot, where the ware just put down is found and taken away.
    s->set_state(7);
    step(s);
    EXPECT_TRUE(w.gwin()->get_removed().contains(found[0]));
}

} // namespace
