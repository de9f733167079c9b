/*
 * Checks how an actor's actions, schedules and double-clicks behave as time passes. Time is
 * virtual: run_for moves the clock on and activates the game window's queue, from which started
 * actors take their steps. A counting schedule notes each call the actor makes on it, so a test
 * can tell a normal step from a dormant one or from an end. Whether a schedule starts at once
 * depends on the map's marks for superchunks already read, which several tests change. For
 * double-clicks a recorder catches the script calls. The actors are local variables, so each one
 * moved onto the map is taken off with remove_this before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "engine/game.h"
#include "engine/gameclk.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "gumps/gump_manager.h"
#include "gumps/paperdoll_tables.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/iregobj.h"
#include "schedules/schedule.h"
#include "schedules/walk_to.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "support/world/usecode_recorder.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    person = 500,
    walker = 501, // frames for every pose and facing
    sword = 510
};

// Counts what the actor asks of its schedule.
struct Counts {
    // A last_end_type of -1 means that no schedule has been ended yet.
    int next = 0, dormant = 0, ends = 0, last_end_type = -1;
    Game_object *removed = nullptr;
};

// Writes into counts held by the fixture, because the actor owns the schedule and drops it when
// another takes its place; the numbers must still be readable then. Its next_step gives the actor
// no new action, so the actor is not kept busy by it.
class Counting_schedule : public Schedule {
public:
    Counting_schedule(Actor *n, Counts *c) : Schedule(n), counts(c) {}
    void next_step() override { counts->next++; }
    void dormant_step() override { counts->dormant++; }
    void on_end(int type) override {
        counts->ends++;
        counts->last_end_type = type;
    }
    void on_object_removed(Game_object *obj) override { counts->removed = obj; }

private:
    Counts *counts;
};

// Steps `steps` times 100 ms apart, then ends.
struct Stepping_action : Actor_action {
    int steps;
    // Points at the test's own counter, since the actor drops the action once it has ended.
    int *taken;
    Stepping_action(int n, int *t) : steps(n), taken(t) {}
    int next_step(Actor *) override {
        ++*taken;
        // The result is the wait until the next step, and 0 ends the action. Started with 3, the
        // calls return 100, 100 and 0, and the counter reaches 3.
        return --steps > 0 ? 100 : 0;
    }
};

class Steps : public ::testing::Test {
protected:
    // The paperdoll tables say which spots show which objects.
    Paperdoll_tables::Override paperdolls;
    void SetUp() override {
        // The clock is switched before the world is built, so that nothing in it starts from real
        // time. The fixed seed on the next line makes random choices repeat from run to run.
        Ticks::use_virtual(1000);
        std::srand(3);
        w.shape(person);
        w.shape(walker).ztiles = 4;
        w.shape(walker).rle.assign(64, World_fixture::box(8, 8));
        w.shape(sword);
        w.build();
        // Needs the map, so it comes after the build. With every part marked as read, schedules
        // start at once unless a test unmarks some.
        mark_superchunks_read(w.gwin()->get_map());
    }
    void TearDown() override {
        paperdolls.clear();
        // The clock and the game part outlive a single test and have to be put back. The queue is
        // emptied here because the window still exists; the world goes only after TearDown.
        w.gwin()->set_time_stopped(0);
        w.gwin()->get_tqueue()->clear();
        Quarn_Game = FIRST_GAME_PART;
        Ticks::use_real();
    }
    void run_for(uint32_t ms) {
        // Goes in rounds of 50 ms, so that queue entries run close to the time they are due. The
        // time is rounded up to whole rounds: 120 ms gives three rounds, or 150 ms.
        for (uint32_t t = 0; t < ms; t += 50) {
            Ticks::advance(50);
            w.gwin()->get_tqueue()->activate(Ticks::now());
        }
    }
    // All schedules made here share the fixture's counts, so a test that starts afresh has to
    // reset them itself.
    std::unique_ptr<Schedule> counting(Actor *a) {
        return std::make_unique<Counting_schedule>(a, &counts);
    }
    World_fixture w;
    Counts counts;
};

TEST_F(Steps, NpcStepsItsActionThenAsksItsSchedule) {
    Npc_actor npc("", person, 4);
    npc.move(1000, 1000, 0);
    npc.set_schedule_type(Actor::loiter_schedule, counting(&npc));
    EXPECT_EQ(counts.next, 1); // at once, on a read part of the map
    EXPECT_FALSE(npc.is_dormant());
    int taken = 0;
    npc.replace_action(new Stepping_action(3, &taken));
    npc.start(100, 0);
    run_for(1000);
    // The third step ends the action, and that makes the actor ask its schedule a second time. As
    // the schedule offers nothing, the count stays at 2 for the rest of the second.
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(npc.get_action(), nullptr);
    EXPECT_EQ(counts.next, 2);
    // While dormant the schedule gets its dormant step instead.
    npc.replace_action(new Stepping_action(1, &taken));
    npc.start(100, 0);
    npc.set_dormant();
    run_for(200);
    EXPECT_EQ(counts.dormant, 1);
    EXPECT_EQ(counts.next, 2);
    // Passing true detaches the actor without marking it as unused, so it leaves the map and the
    // queue while the object itself still belongs to the test.
    npc.remove_this(true);
}

TEST_F(Steps, NpcWithoutActionOrScheduleFallsDormant) {
    Npc_actor npc("", person, 4);
    // Starting only queues the actor. It falls dormant on its first turn, when it finds neither an
    // action nor a schedule.
    npc.start(100, 0);
    EXPECT_FALSE(npc.is_dormant());
    run_for(100);
    EXPECT_TRUE(npc.is_dormant());
}

TEST_F(Steps, AvatarAsksItsScheduleWhenItsActionEnds) {
    Main_actor av("", person, 0);
    av.move(1000, 1000, 0);
    av.set_schedule_type(Actor::follow_avatar_schedule, counting(&av));
    int taken = 0;
    av.replace_action(new Stepping_action(2, &taken));
    av.start(100, 0);
    run_for(500);
    EXPECT_EQ(taken, 2);
    // As with the Npc_actor above, one call comes from setting the schedule and the other from the
    // end of the two-step action.
    EXPECT_EQ(counts.next, 2);
    av.remove_this(true);
}

TEST_F(Steps, TimeStopFreezesAllButTheParty) {
    Npc_actor member("", person, 1), other("", person, 2);
    // A party id of 0 or more makes it a member, while the other keeps its default and stays a
    // stranger.
    member.set_party_id(0);
    int member_steps = 0, other_steps = 0;
    member.replace_action(new Stepping_action(100, &member_steps));
    other.replace_action(new Stepping_action(100, &other_steps));
    w.gwin()->set_time_stopped(1000);
    member.start(100, 0);
    other.start(100, 0);
    // These 900 ms lie within the 1000 ms stop, so the stranger must not have moved at all. The
    // next 600 ms carry the clock past its end. At 100 ms a step neither action can use up its 100
    // steps in that time.
    run_for(900);
    EXPECT_GT(member_steps, 5);
    EXPECT_EQ(other_steps, 0);
    run_for(600);
    EXPECT_GT(other_steps, 0);
    member.remove_this(true);
    other.remove_this(true);
}

TEST_F(Steps, SchedulesStartOnlyOnReadPartsOfTheMap) {
    struct Case {
        bool on_map, read, with_schedule, dormant_before;
        bool dormant_after;
        int next_steps;
    };
    // The dormant state before each case is the opposite of the one expected, except in the two
    // rows where it must stay unchanged, so a call that did nothing would be noticed.
    const Case cases[] = {
        {true, true, true, true, false, 1},   // starts at once
        {true, false, true, false, true, 0},  // unread superchunk: waits
        {false, true, true, false, true, 0},  // off the map: waits
        {true, true, false, true, true, 0},   // Stand on the map: unchanged
        {true, true, false, false, false, 0}, // ... either way
        {false, true, false, false, true, 0}, // Stand off the map: dormant
    };
    for (const Case &c : cases) {
        counts = Counts();
        Npc_actor npc("", person, 4);
        if (c.on_map)
            npc.move(1000, 1000, 0);
        // Set in every case, also off the map, because the mark stays on the shared map from one
        // case to the next.
        w.gwin()->get_map()->set_superchunk_read(Tile_position(1000, 1000, 0).get_schunk(), c.read);
        npc.set_dormant(c.dormant_before);
        // Plants a leftover next schedule, which setting a new type must wipe: it reads 255
        // afterwards, and the schedule place goes back to 0, 0, 0.
        npc.set_next_schedule(7);
        if (c.with_schedule)
            npc.set_schedule_type(Actor::loiter_schedule, counting(&npc));
        else
            npc.set_schedule_type(Actor::stand_schedule);
        EXPECT_EQ(npc.is_dormant(), c.dormant_after) << c.on_map << c.read << c.with_schedule;
        EXPECT_EQ(counts.next, c.next_steps);
        EXPECT_EQ(npc.get_next_schedule(), 255);
        EXPECT_EQ(npc.get_schedule_loc(), Tile_position(0, 0, 0));
        // Standing is a type without a schedule object, so the pointer must be null.
        if (!c.with_schedule) {
            EXPECT_EQ(npc.get_schedule(), nullptr);
        }
        npc.remove_this(true);
    }
}

TEST_F(Steps, OldScheduleHearsWhichTypeFollows) {
    Npc_actor npc("", person, 4);
    npc.set_schedule_type(Actor::loiter_schedule, counting(&npc));
    // The old schedule is told the type that comes after it, not its own, and is told once.
    npc.set_schedule_type(Actor::sleep_schedule);
    EXPECT_EQ(counts.ends, 1);
    EXPECT_EQ(counts.last_end_type, Actor::sleep_schedule);
    EXPECT_EQ(npc.get_schedule_type(), Actor::sleep_schedule);
}

TEST_F(Steps, WalkToScheduleCannotBeSetDirectly) {
    Npc_actor npc("", person, 12);
    std::stringstream err;
    std::streambuf *old = std::cerr.rdbuf(err.rdbuf());
    npc.set_schedule_type(Actor::walk_to_schedule);
    // Put back before the checks, so that failure messages reach the real stream and std::cerr is
    // not left pointing at a local buffer.
    std::cerr.rdbuf(old);
    EXPECT_EQ(err.str(), "Attempted to set a \"walk to schedule\" activity for NPC 12\n");
    // The type is taken over although the request was refused, but no schedule object comes with
    // it.
    EXPECT_EQ(npc.get_schedule_type(), Actor::walk_to_schedule);
    EXPECT_EQ(npc.get_schedule(), nullptr);
    // Restarting leaves a walk alone.
    npc.set_schedule_loc(Tile_position(5, 6, 0));
    npc.restart_schedule();
    EXPECT_EQ(npc.get_schedule_loc(), Tile_position(5, 6, 0));
}

TEST_F(Steps, ThiefPutsItsWeaponsAway) {
    // Both this record and the paperdoll entry are needed: stow_weapon leaves alone what is not a
    // weapon or what spot 2 refuses.
    set_weapon_damage(w.sman(), sword, 5);
    paperdolls.add_item(sword, -1, 2);
    Npc_actor npc("", person, 4);
    Game_object *blade = new Ireg_game_object(sword, 0, 0, 0);
    ASSERT_TRUE(npc.add_readied(blade, 3));
    npc.set_schedule_type(22);
    EXPECT_EQ(npc.spot_of(blade), 2);
    EXPECT_EQ(npc.object_in_spot(3), nullptr);
}

TEST_F(Steps, ChangeInAnUnreadWorldPutsTheNpcThereAtOnce) {
    Game_map *map = w.gwin()->get_map();
    // With no part of the map read there is nothing to walk across, so the change must set the
    // actor down at its goal directly.
    for (int s = 0; s < c_num_superchunks; s++)
        map->set_superchunk_read(s, false);
    Npc_actor npc("", person, 4);
    npc.move(100, 100, 0);
    npc.set_schedule_type(Actor::loiter_schedule, counting(&npc));
    npc.change_schedule_at(Actor::sleep_schedule, Tile_position(700, 1300, 0), -1);
    EXPECT_EQ(npc.get_tile(), Tile_position(700, 1300, 0));
    EXPECT_EQ(npc.get_schedule_type(), Actor::sleep_schedule);
    // The old schedule hears of sleep straight away, which shows that no walk was put in between.
    EXPECT_EQ(counts.last_end_type, Actor::sleep_schedule);
    EXPECT_TRUE(npc.is_dormant());
    // An interrupted walk read from the files goes to its place again.
    npc.set_schedule_type(Actor::walk_to_schedule);
    // The place and the next type have to be set after the walk type, because setting a type
    // clears both. Together the three calls give the state of an actor whose walk was cut off,
    // with no schedule object to carry on.
    npc.set_schedule_loc(Tile_position(710, 1310, 0));
    npc.set_next_schedule(Actor::wait_schedule);
    npc.resume_schedule();
    EXPECT_EQ(npc.get_tile(), Tile_position(710, 1310, 0));
    EXPECT_EQ(npc.get_schedule_type(), Actor::wait_schedule);
    npc.remove_this(true);
}

TEST_F(Steps, WalkToAScheduleArrivesAndTakesTheTypeUp) {
    Npc_actor npc("", walker, 4);
    npc.set_type_flags(move_walk);
    npc.move(10, 10, 0);
    // The walk reports its path search on standard output. Capturing it keeps the test log quiet
    // and lets the message be checked below.
    testing::internal::CaptureStdout();
    npc.change_schedule_at(Actor::sleep_schedule, Tile_position(24, 12, 0), 0);
    EXPECT_EQ(npc.get_schedule_type(), Actor::walk_to_schedule);
    ASSERT_NE(npc.get_schedule(), nullptr);
    // While walking, the schedule reports the type it is heading for, although the actor's own
    // type is still the walk.
    EXPECT_EQ(npc.get_schedule()->reported_type(&npc), Actor::sleep_schedule);
    EXPECT_EQ(npc.get_next_schedule(), Actor::sleep_schedule);
    EXPECT_EQ(npc.get_schedule_loc(), Tile_position(24, 12, 0));
    // Stops as soon as the type changes, and at the latest after 400 rounds of 50 ms, so a walk
    // that never arrives fails the test instead of hanging it.
    for (int t = 0; t < 400 && npc.get_schedule_type() == Actor::walk_to_schedule; t++)
        run_for(50);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Finding path to schedule for "), std::string::npos);
    EXPECT_EQ(npc.get_schedule_type(), Actor::sleep_schedule);
    // Arriving means getting close, not standing on the exact tile.
    EXPECT_LT(npc.get_tile().distance(Tile_position(24, 12, 0)), 4);
    npc.remove_this(true);
}

TEST_F(Steps, WalkToAScheduleNearByOrUnseenNeedsNoPath) {
    // Three tiles off on both axes counts as there.
    Npc_actor npc("", walker, 4);
    npc.move(100, 100, 0);
    npc.change_schedule_at(Actor::sleep_schedule, Tile_position(103, 103, 0), 0);
    EXPECT_EQ(npc.get_schedule_type(), Actor::sleep_schedule);
    // The type is taken up on the spot and the actor does not move those last three tiles.
    EXPECT_EQ(npc.get_tile(), Tile_position(100, 100, 0));
    // Both ends far outside the view: put there a step later.
    npc.change_schedule_at(Actor::wait_schedule, Tile_position(600, 600, 0), 0);
    EXPECT_EQ(npc.get_schedule_type(), Actor::walk_to_schedule);
    // The move waits for the actor's next turn in the queue, so the walk type is still seen above
    // and is gone after this.
    run_for(150);
    EXPECT_EQ(npc.get_tile(), Tile_position(600, 600, 0));
    EXPECT_EQ(npc.get_schedule_type(), Actor::wait_schedule);
    npc.remove_this(true);
}

TEST(Walk_to_schedules, WalksOffTheScreenToItsEdge) {
    const Rectangle screen(10, 20, 30, 40); // columns 10-39, rows 20-59
    struct Case {
        Tile_position in, out;
    };
    // A tile beyond a side is pulled to the last column inside and its row becomes -1, so column
    // 50 gives 39, -1. Beyond the top or bottom the row is pulled in and the column becomes -1.
    // Columns are tested first, so 50, 70 also gives 39, -1. A tile on the screen is left as it
    // is.
    const Case cases[] = {
        {{50, 30, 0}, {39, -1, 0}}, {{5, 30, 0}, {10, -1, 0}},  {{15, 70, 0}, {-1, 59, 0}},
        {{15, 3, 0}, {-1, 20, 0}},  {{15, 30, 0}, {15, 30, 0}}, {{50, 70, 0}, {39, -1, 0}},
    };
    for (const Case &c : cases) {
        Tile_position t = c.in;
        Walk_to_schedule::walk_off_screen(screen, t);
        EXPECT_EQ(t, c.out) << c.in.tx << "," << c.in.ty;
    }
}

TEST_F(Steps, ScheduleListEntriesByPeriod) {
    Npc_actor npc("", person, 4);
    // Starts at -1 to show that an empty list writes 0 to the count as well as returning null.
    int count = -1;
    EXPECT_EQ(npc.schedule_list(count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(npc.find_schedule_entry(2), -1);
    // Type and place of a period can be set in either order and end up in one entry: period 2 gets
    // its type first, period 5 its place. Five calls therefore make three entries.
    npc.set_schedule_entry(2, Actor::sleep_schedule);
    npc.set_schedule_location(5, 700, 1300);
    npc.set_schedule_location(2, 300, 40);
    npc.set_schedule_entry(5, Actor::loiter_schedule);
    npc.set_schedule_entry(7, Actor::wait_schedule);
    const Schedule_entry *list = npc.schedule_list(count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0].type, Actor::sleep_schedule);
    EXPECT_EQ(list[0].get_tile(), Tile_position(300, 40, 0));
    EXPECT_EQ(list[1].time, 5);
    EXPECT_EQ(list[1].type, Actor::loiter_schedule);
    EXPECT_EQ(list[1].get_tile(), Tile_position(700, 1300, 0));
    // The result is an index into the list, not a period: period 5 stands second, at 1.
    EXPECT_EQ(npc.find_schedule_entry(5), 1);
    npc.remove_schedule_entry(5);
    npc.remove_schedule_entry(3); // none: nothing changes
    // Asked for again after the removal, as the later entry moves up and the count changes.
    list = npc.schedule_list(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].time, 2);
    EXPECT_EQ(list[1].time, 7);
    // Party members and the dead follow no list.
    npc.set_party_id(0);
    EXPECT_EQ(npc.find_schedule_entry(2), -1);
    npc.set_party_id(-1);
    // The qualified name calls the container's version directly, so just the flag is set and no
    // override in an actor class runs.
    npc.Container_game_object::set_flag(Actor::dead);
    EXPECT_EQ(npc.find_schedule_entry(2), -1);
}

TEST_F(Steps, NewGameTakesTheLastPeriodsEntry) {
    Game_map *map = w.gwin()->get_map();
    for (int s = 0; s < c_num_superchunks; s++)
        map->set_superchunk_read(s, false);
    Npc_actor npc("", person, 4);
    // The only entry is for period 3, while both calls below ask for period 4.
    npc.set_schedule_location(3, 200, 300);
    npc.set_schedule_entry(3, Actor::sleep_schedule);
    Game_clock *clock = w.gwin()->get_clock();
    clock->set_time(1, 12, 0); // not the start: no fallback
    npc.apply_period_schedule(4, 0, -1);
    EXPECT_EQ(npc.get_schedule_type(), Actor::loiter_schedule);
    EXPECT_TRUE(npc.is_pos_invalid());
    clock->set_time(0, 12, 0);
    npc.apply_period_schedule(4, 0, -1);
    EXPECT_EQ(npc.get_schedule_type(), Actor::sleep_schedule);
    // With the map unread, the actor is put at the entry's place at once, and so no walk has to be
    // run here.
    EXPECT_EQ(npc.get_tile(), Tile_position(200, 300, 0));
    npc.remove_this(true);
}

class Double_click : public Steps {
protected:
    // After the game window, which sets the shared script machine.
    void SetUp() override {
        Steps::SetUp();
        recorder = std::make_unique<Usecode_recorder>();
    }
    void TearDown() override {
        // Goes in the reverse order of SetUp, so the recorder is gone before the base class cleans
        // up.
        recorder.reset();
        Steps::TearDown();
    }
    // Goes by the owner, so a gump opened for another object does not count as this actor's
    // inventory.
    bool inventory_open(Actor *a) {
        for (Gump *g : w.gwin()->get_gump_man()->get_open_gumps())
            if (g->get_owner() == a)
                return true;
        return false;
    }
    std::unique_ptr<Usecode_recorder> recorder;
};

TEST_F(Double_click, TalksOrOpensTheInventory) {
    Usecode_recorder &uc = *recorder;
    struct Case {
        const char *what;
        int usecode;
        bool member, gump_open, asleep, sleeping_in_bed, fighting, time_stop;
        int expect_function; // -1 none
        bool expect_inventory;
    };
    // An open gump turns a member's talk into opening its inventory but makes no difference to a
    // stranger, and fighting silences strangers only. Stopped time blocks the actor's own
    // function, 1100, but not the shape's function used when there is none.
    const Case cases[] = {
        {"plain NPC talks", 1100, false, false, false, false, false, false, 1100, false},
        {"no own function: the shape's", -1, false, false, false, false, false, false, person,
         false},
        {"asleep", 1100, false, false, true, false, false, false, -1, false},
        {"in its bed", 1100, false, false, false, true, false, false, -1, false},
        {"fighting stranger", 1100, false, false, false, false, true, false, -1, false},
        {"fighting member talks", 1100, true, false, false, false, true, false, 1100, false},
        {"member, no gump", 1100, true, false, false, false, false, false, 1100, false},
        {"member with a gump open", 1100, true, true, false, false, false, false, -1, true},
        {"stranger with a gump open", 1100, false, true, false, false, false, false, 1100, false},
        {"time stopped", 1100, false, false, false, false, false, true, -1, false},
        {"time stopped, shape's function", -1, false, false, false, false, false, true, person,
         false},
    };
    for (const Case &c : cases) {
        uc.calls.clear();
        Npc_actor npc("", person, 3, c.usecode);
        // Owns the gump that some cases open beforehand, so that gump cannot be taken for the
        // inventory of the clicked actor.
        Ireg_game_object other(person, 0, 0, 0);
        if (c.member)
            npc.set_party_id(0);
        if (c.gump_open)
            w.gwin()->get_gump_man()->open_gump(&other, 10);
        if (c.asleep)
            npc.Container_game_object::set_flag(Actor::asleep);
        if (c.sleeping_in_bed) {
            // Both the sleep schedule and the lying frame are set, since this case is about an
            // actor asleep in its bed without the asleep flag.
            npc.set_schedule_type(Actor::sleep_schedule);
            npc.set_frame(Actor::lying_frame);
        }
        if (c.fighting)
            npc.set_schedule_type(Actor::combat_schedule);
        if (c.time_stop)
            w.gwin()->set_time_stopped(5000);
        npc.activate(1);
        if (c.expect_function < 0) {
            EXPECT_TRUE(uc.calls.empty()) << c.what;
        } else {
            ASSERT_EQ(uc.calls.size(), 1u) << c.what;
            EXPECT_EQ(uc.calls[0].id, c.expect_function) << c.what;
            EXPECT_EQ(uc.calls[0].item, &npc);
            EXPECT_EQ(uc.calls[0].event, 1);
        }
        EXPECT_EQ(inventory_open(&npc), c.expect_inventory) << c.what;
        w.gwin()->set_time_stopped(0);
        Gump_manager *gm = w.gwin()->get_gump_man();
        // The gumps belong to objects local to this round, so they are closed before those objects
        // go. Closing takes a gump off the list, which ends the loop.
        while (!gm->get_open_gumps().empty())
            gm->close_gump(gm->get_open_gumps().back());
    }
}

TEST_F(Double_click, PickPocketsOpenAnyInventory) {
    Usecode_recorder &uc = *recorder;
    Npc_actor npc("", person, 30, 1100);
    cheat.set_pickpocket(true);
    npc.activate(1);
    // The cheat is global, so it is switched off before the checks. Without it this stranger would
    // talk through function 1100.
    cheat.set_pickpocket(false);
    EXPECT_TRUE(uc.calls.empty());
    EXPECT_TRUE(inventory_open(&npc));
}

TEST_F(Double_click, AvatarOpensItsInventoryAndTheDeadNothing) {
    Usecode_recorder &uc = *recorder;
    Main_actor av("", person, 0);
    w.gwin()->set_main_actor(&av);
    av.activate(1);
    EXPECT_TRUE(uc.calls.empty());
    EXPECT_TRUE(inventory_open(&av));
    Npc_actor npc("", person, 3, 1100);
    npc.Container_game_object::set_flag(Actor::dead);
    npc.activate(1);
    EXPECT_TRUE(uc.calls.empty());
    EXPECT_FALSE(inventory_open(&npc));
    // The window must not keep a pointer to the local avatar once the test returns.
    w.gwin()->set_main_actor(nullptr);
}

TEST_F(Steps, RemovingTakesTheNpcOutOfEverythingAndTheGameUnlessDetached) {
    for (bool detach : {true, false}) {
        Npc_actor npc("", person, 4);
        npc.move(1000, 1000, 0);
        int taken = 0;
        // The action, the queue entry and the nearby mark are all set up first, so that the checks
        // after the removal have something to find undone. Only the unused mark depends on the
        // detach argument.
        npc.replace_action(new Stepping_action(5, &taken));
        npc.start(100, 0);
        npc.set_nearby();
        npc.remove_this(detach);
        EXPECT_FALSE(npc.in_queue());
        EXPECT_EQ(npc.get_action(), nullptr);
        EXPECT_FALSE(npc.is_nearby());
        EXPECT_TRUE(npc.is_pos_invalid());
        EXPECT_EQ(npc.is_unused(), !detach);
    }
}

TEST_F(Steps, ObjectsThatCouldNotBeTakenAreReportedToTheSchedule) {
    Npc_actor npc("", person, 4);
    Ireg_game_object obj(sword, 0, 0, 0);
    // Without a schedule the call must simply do nothing. Once one is set, it receives the very
    // same pointer, and the object stays with the test.
    npc.notify_object_removed(&obj); // no schedule: nothing
    npc.set_schedule_type(Actor::loiter_schedule, counting(&npc));
    npc.notify_object_removed(&obj);
    EXPECT_EQ(counts.removed, &obj);
}

} // namespace
