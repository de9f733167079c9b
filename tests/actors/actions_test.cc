/*
 * Drives actor actions one next_step() at a time and compares the returned delay with what
 * happened to the actor's tile, frame and current action, or to the script calls made. A nonzero
 * delay asks for another step after that time; 0 says the action has ended. Probe takes the place
 * of sub-actions and logs its id, which makes the order of execution visible. The fixture
 * describes its shapes, builds the world and then adds an actor, with the clock under the tests'
 * control. One walk runs through the window's time queue instead of being stepped by hand.
 */
#include "actors/actions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "objects/chunkcache.h"
#include "objects/iregobj.h"
#include "pathfinder/astar.h"
#include "pathfinder/zombie.h"
#include "schedules/paths.h"
#include "support/world/usecode_recorder.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    post = 310,  // solid 1 x 1 x 5
    wheel = 400, // four frames
    blank = 401, // no frames at all
    coin = 402,
    walker = 500,
    stiff = 501 // without the standard actor frames
};

// Records its steps; optionally replaces the actor's action while it runs.
struct Probe : Actor_action {
    explicit Probe(std::vector<int> d, std::vector<int> *l = nullptr, int id = 0)
        : delays(std::move(d)), log(l), id(id) {}
    // Hands out the delays in order, then 0 from there on: Probe({30, 0}) gives 30, 0, 0. An empty
    // list ends at the first step. The id is logged before any swap, so a probe that replaces the
    // action leaves its trace too.
    int next_step(Actor *actor) override {
        if (log)
            log->push_back(id);
        if (replace) {
            actor->replace_action(replace_with); // this probe may be gone now
            // A literal 0, with no member read and steps not counted, since replace_action() may
            // have deleted this object.
            return 0;
        }
        int d = steps < delays.size() ? delays[steps] : 0;
        steps++;
        return d;
    }
    std::vector<int> delays;
    std::vector<int> *log;
    int id;
    size_t steps = 0;
    bool replace = false;
    Actor_action *replace_with = nullptr; // may be null: the action is cleared
};

class Actions : public ::testing::Test {
protected:
    // Shapes are described before build() and the actor is added after it. The fixed clock and
    // random seed give each test the same start.
    void SetUp() override {
        Ticks::use_virtual(1000);
        std::srand(5);
        auto &p = w.shape(post);
        p.xtiles = p.ytiles = 1;
        p.ztiles = 5;
        p.tfa[0] = World_fixture::tfa0_solid;
        w.shape(wheel).rle.assign(4, World_fixture::box(8, 8));
        w.shape(coin);
        w.shape(walker).ztiles = 4;
        // Frames 0 to 63 include the highest one expected below, the bow to the east at 48 + 11 =
        // 59.
        w.shape(walker).rle.assign(64, World_fixture::box(8, 8));
        // Copied once the walker is complete, so the two shapes differ in the one byte set next.
        w.shape(stiff) = w.shape(walker);
        w.shape(stiff).tfa[0] = 2;
        w.build();
        npc = add_npc(walker, 10, 10);
    }
    // remove_this(true) takes an actor out of the world but leaves the deleting to the unique_ptr.
    // The queue is emptied while the actors still exist, as start() may have left entries for
    // them.
    void TearDown() override {
        for (auto &a : actors)
            a->remove_this(true);
        w.gwin()->get_tqueue()->clear();
        Ticks::use_real();
    }
    Npc_actor *add_npc(int shape, int x, int y) {
        actors.emplace_back(new Npc_actor("", shape, 3));
        auto *a = static_cast<Npc_actor *>(actors.back().get());
        a->set_type_flags(move_walk);
        a->move(x, y, 0);
        return a;
    }
    Game_object *place(int shape, int x, int y, int lift = 0) {
        auto *obj = new Ireg_game_object(shape, 0, 0, 0);
        obj->move(x, y, lift);
        return obj;
    }
    // Declared before actors, so it is destroyed after them and the world outlasts the actors
    // standing in it.
    World_fixture w;
    std::vector<std::unique_ptr<Actor>> actors;
    Npc_actor *npc = nullptr;
};

TEST_F(Actions, SerialNumbersFollowConstructionOrder) {
    Null_action a, b, c;
    EXPECT_EQ(b.get_serial(), a.get_serial() + 1);
    EXPECT_EQ(c.get_serial(), b.get_serial() + 1);
    EXPECT_EQ(a.next_step(npc), 0);
    Tile_position t;
    EXPECT_FALSE(a.get_dest(t));
    EXPECT_FALSE(a.is_smart_walk());
    EXPECT_EQ(a.as_if_else_path(), nullptr);
}

TEST_F(Actions, CheckedStepSeesAReplacement) {
    // On the heap because the actor takes it over and drops it when it is replaced. The probes on
    // the stack further down are run but not installed as the actor's action.
    auto *own = new Probe({7});
    npc->replace_action(own);
    bool replaced = true;
    EXPECT_EQ(Actor_action::run_step_checked(own, npc, replaced), 7);
    EXPECT_FALSE(replaced);
    // The step swaps in a new action: the old one is gone and not read.
    auto *next = new Probe({5});
    own->replace = true;
    own->replace_with = next;
    EXPECT_EQ(Actor_action::run_step_checked(own, npc, replaced), 0);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(npc->get_action(), next);
    // A step that clears the actor's action counts too; one run with no
    // action before and after does not.
    Probe clears({9});
    clears.replace = true;
    EXPECT_EQ(Actor_action::run_step_checked(&clears, npc, replaced), 0);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(npc->get_action(), nullptr);
    Probe plain({9});
    EXPECT_EQ(Actor_action::run_step_checked(&plain, npc, replaced), 9);
    EXPECT_FALSE(replaced);
}

TEST_F(Actions, SequenceRunsItsActionsInTurn) {
    std::vector<int> log;
    {
        Sequence_actor_action seq(nullptr, nullptr);
        EXPECT_EQ(seq.next_step(npc), 0); // the first entry is null
        EXPECT_TRUE(log.empty());
    }
    // The default step delay is 100. The calls give 30 from probe 1, 100 as probe 1 ends, 100 as
    // probe 2 ends, 40 from probe 3, 100 as probe 3 ends, then 0 with nothing left.
    Sequence_actor_action seq(new Probe({30, 0}, &log, 1), new Probe({0}, &log, 2),
                              new Probe({40}, &log, 3));
    EXPECT_EQ(seq.next_step(npc), 30);
    EXPECT_EQ(seq.next_step(npc), 100); // the first is over: the step delay
    EXPECT_EQ(seq.next_step(npc), 100); // the second ended at once
    EXPECT_EQ(seq.next_step(npc), 40);
    EXPECT_EQ(seq.next_step(npc), 100);
    EXPECT_EQ(seq.next_step(npc), 0);
    EXPECT_EQ(log, (std::vector<int>{1, 1, 2, 3, 3}));
    // With step delay 0, actions that end at once take no time.
    log.clear();
    // The first call runs through probes 1 and 2, which return 0, and stops at the 25 of probe 3.
    // The second call sees probe 3 end and probe 4 end at once, so the whole sequence is over.
    Sequence_actor_action quick(new Probe({0}, &log, 1), new Probe({0}, &log, 2),
                                new Probe({25}, &log, 3), new Probe({0}, &log, 4));
    quick.set_speed(0);
    EXPECT_EQ(quick.next_step(npc), 25);
    EXPECT_EQ(quick.next_step(npc), 0);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 3, 4}));
}

TEST_F(Actions, SequenceEndsAtOnceWhenASubActionReplacesTheActorsAction) {
    auto *holder = new Probe({});
    npc->replace_action(holder);
    auto *swapper = new Probe({});
    auto *after = new Probe({60});
    // The sequence is on the stack and is not the actor's action, so it survives the swap and its
    // index can still be read. In play the swap could delete the sequence itself, so it must stop
    // without going on to the next entry.
    Sequence_actor_action seq(swapper, after);
    swapper->replace = true;
    swapper->replace_with = new Null_action;
    EXPECT_EQ(seq.next_step(npc), 0);
    EXPECT_EQ(seq.get_index(), 0); // not advanced
    EXPECT_EQ(after->steps, 0u);
}

TEST_F(Actions, FramesPlayAndNegativeEntriesOnlyWait) {
    Game_object *wh = place(wheel, 12, 12);
    const signed char list[] = {2, -1, 3};
    Frames_actor_action on_obj(list, 3, 70, wh);
    EXPECT_EQ(on_obj.next_step(npc), 70);
    EXPECT_EQ(wh->get_framenum(), 2);
    EXPECT_EQ(on_obj.next_step(npc), 70);
    EXPECT_EQ(wh->get_framenum(), 2);
    EXPECT_EQ(on_obj.next_step(npc), 70);
    EXPECT_EQ(wh->get_framenum(), 3);
    EXPECT_EQ(on_obj.next_step(npc), 0);
    const signed char waits[] = {-1, -1};
    npc->set_frame(17);
    // Without an object the frames go to the actor. Frame 17 has to survive both waiting entries.
    Frames_actor_action idle(waits, 2, 40);
    EXPECT_EQ(idle.next_step(npc), 40);
    EXPECT_EQ(idle.next_step(npc), 40);
    EXPECT_EQ(idle.next_step(npc), 0);
    EXPECT_EQ(npc->get_framenum(), 17);
    const signed char one[] = {33};
    Frames_actor_action self(one, 1, 10);
    EXPECT_EQ(self.next_step(npc), 10);
    EXPECT_EQ(npc->get_framenum(), 33);
}

TEST_F(Actions, ObjectAnimationCyclesAndAShapeWithoutFramesEndsAtOnce) {
    Game_object *wh = place(wheel, 12, 12);
    Object_animate_actor_action none(wh, 0, 50);
    EXPECT_EQ(none.next_step(npc), 0);
    wh->set_frame(1);
    Object_animate_actor_action once(wh, 1, 50); // four frames from the shape
    std::vector<int> frames;
    int d;
    // From frame 1 the first two steps show 2 and 3 and return 50. The third wraps to frame 0 and
    // returns 0 in the same call, so the loop misses that frame and it is added after the loop.
    while ((d = once.next_step(npc)) != 0) {
        EXPECT_EQ(d, 50);
        frames.push_back(wh->get_framenum());
    }
    frames.push_back(wh->get_framenum());
    EXPECT_EQ(frames, (std::vector<int>{2, 3, 0}));
    EXPECT_EQ(once.next_step(npc), 0);
    Game_object *bl = place(blank, 13, 12);
    Object_animate_actor_action empty(bl, 3, 50);
    EXPECT_EQ(empty.next_step(npc), 0);
    Object_animate_actor_action counted(bl, 0, 3, 50);
    EXPECT_EQ(counted.next_step(npc), 0);
}

TEST_F(Actions, MovePutsTheActorThereAndCentresOnlyForTheAvatar) {
    Game_window *gwin = w.gwin();
    mark_superchunks_read(gwin->get_map());
    // A move to the tile the actor already stands on ends at once. For the same reason the second
    // step of go returns 0.
    Move_actor_action stay(npc->get_tile());
    EXPECT_EQ(stay.next_step(npc), 0);
    Move_actor_action go({14, 30, 0});
    EXPECT_EQ(go.next_step(npc), 100);
    EXPECT_EQ(npc->get_tile(), Tile_position(14, 30, 0));
    EXPECT_EQ(go.next_step(npc), 0);
    EXPECT_EQ(gwin->get_scrolltx(), 0);
    EXPECT_EQ(gwin->get_scrollty(), 0);
    gwin->set_main_actor(npc);
    Move_actor_action far({200, 300, 0});
    EXPECT_EQ(far.next_step(npc), 100);
    // width / 16 is half the window's width in tiles of 8 pixels. A window 320 pixels wide would
    // start at tile 200 - 20 = 180.
    EXPECT_EQ(gwin->get_scrolltx(), 200 - gwin->get_width() / 16);
    EXPECT_EQ(gwin->get_scrollty(), 300 - gwin->get_height() / 16);
    // The fixture deletes this actor later, so the window must not go on pointing to it.
    gwin->set_main_actor(nullptr);
}

TEST_F(Actions, ActivateAndScriptCalls) {
    Usecode_recorder uc;
    Game_object *c = place(coin, 11, 11);
    Activate_actor_action act(c);
    EXPECT_EQ(act.next_step(npc), 0);
    ASSERT_EQ(uc.calls.size(), 1u);
    EXPECT_EQ(uc.calls[0].id, coin);
    EXPECT_EQ(uc.calls[0].event, 1);
    // With the dirty area emptied first, the full window found dirty below must come from the
    // script call.
    w.gwin()->clear_dirty();
    Usecode_actor_action run(0x456, c, 9);
    EXPECT_EQ(run.next_step(npc), 0);
    ASSERT_EQ(uc.calls.size(), 2u);
    EXPECT_EQ(uc.calls[1].id, 0x456);
    EXPECT_EQ(uc.calls[1].item, c);
    EXPECT_EQ(uc.calls[1].event, 9);
    EXPECT_EQ(w.gwin()->get_dirty(), w.gwin()->get_win_rect());
}

TEST_F(Actions, PickUpFacesBowsAndTakes) {
    Game_object *c = place(coin, 13, 10); // east of the actor
    Pickup_actor_action take(c, 60);
    // The facing is in steps of 16 frames: north 0, south 16, west 32, east 48. The first step
    // turns the actor; the second adds 11 for the bow and moves the coin in the same call.
    EXPECT_EQ(take.next_step(npc), 60);
    EXPECT_EQ(npc->get_framenum(), 48);
    EXPECT_EQ(take.next_step(npc), 60);
    EXPECT_EQ(npc->get_framenum(), 48 + 11);
    EXPECT_EQ(c->get_owner(), npc);
    EXPECT_EQ(take.next_step(npc), 0);
    // Put down south of the actor.
    Pickup_actor_action drop(c, {10, 12, 0}, 60);
    EXPECT_EQ(drop.next_step(npc), 60);
    EXPECT_EQ(npc->get_framenum(), 16);
    EXPECT_EQ(drop.next_step(npc), 60);
    EXPECT_EQ(c->get_owner(), nullptr);
    EXPECT_EQ(c->get_tile(), Tile_position(10, 12, 0));
    // Gone more than 8 tiles away: the actor still faces and bows, the
    // object stays.
    Pickup_actor_action late(c, 60);
    c->move(30, 12, 0);
    EXPECT_EQ(late.next_step(npc), 60);
    EXPECT_EQ(late.next_step(npc), 60);
    // Still south, where the coin lay when the action was made, and not east, where it is now, 20
    // tiles away.
    EXPECT_EQ(npc->get_framenum(), 16 + 11);
    EXPECT_EQ(c->get_tile(), Tile_position(30, 12, 0));
    EXPECT_EQ(c->get_owner(), nullptr);
}

TEST_F(Actions, FacingATile) {
    // 0x31 is 49, a walking frame to the east, so both the direction and the pose have to change
    // to reach 0.
    npc->set_frame(0x31);
    Face_pos_actor_action turn({10, 4, 0}, 80); // north
    EXPECT_EQ(turn.next_step(npc), 80);
    EXPECT_EQ(npc->get_framenum(), 0);
    EXPECT_EQ(turn.next_step(npc), 0);   // already facing
    Game_object *c = place(coin, 4, 10); // west
    Face_pos_actor_action look(c, 80);
    EXPECT_EQ(look.next_step(npc), 80);
    EXPECT_EQ(npc->get_framenum(), 32);
}

TEST_F(Actions, ObjectsDeletedMeanwhileAreLeftAlone) {
    Usecode_recorder uc;
    Game_object *c = place(coin, 11, 11);
    Activate_actor_action act(c);
    Usecode_actor_action run(77, c, 1);
    Usecode_actor_action bare(78, nullptr, 2);
    const signed char list[] = {1};
    Frames_actor_action frames(list, 1, 30, c);
    Object_animate_actor_action anim(c, 2, 3, 30);
    Pickup_actor_action take(c, 30);
    // Deleted at once, as a monster or the objects of a released superchunk.
    c->remove_this(true);
    delete c;
    npc->set_frame(16);
    EXPECT_EQ(act.next_step(npc), 0);
    EXPECT_EQ(run.next_step(npc), 0);
    EXPECT_EQ(bare.next_step(npc), 0); // no item given: it runs
    // The entry still takes its time, but it must not fall back to the actor as it does when no
    // object is given: frame 1 would then replace the 16 checked below.
    EXPECT_EQ(frames.next_step(npc), 30);
    EXPECT_EQ(anim.next_step(npc), 0);
    EXPECT_EQ(take.next_step(npc), 0);
    EXPECT_EQ(npc->get_framenum(), 16);
    ASSERT_EQ(uc.calls.size(), 1u);
    EXPECT_EQ(uc.calls[0].id, 78);
}

TEST_F(Actions, StraightWalkPlanningIsANewPathWalk) {
    Null_action base;
    base.set_party_follows(true);
    // The new walk belongs to the caller, hence the unique_ptr. Planning also turns off the
    // party_follows that was set on base, and a walk to the starting tile gives null.
    std::unique_ptr<Actor_action> walk(base.plan_walk_to(npc, {10, 10, 0}, {14, 10, 0}));
    ASSERT_NE(walk, nullptr);
    EXPECT_FALSE(base.get_party_follows());
    EXPECT_FALSE(walk->is_smart_walk());
    Tile_position dest;
    EXPECT_TRUE(walk->get_dest(dest));
    EXPECT_EQ(dest, Tile_position(14, 10, 0));
    EXPECT_EQ(base.plan_walk_to(npc, {10, 10, 0}, {10, 10, 0}), nullptr);
}

TEST_F(Actions, PathWalkStepsAndStops) {
    // A path of one tile ends with the step onto it.
    auto *line = new Zombie;
    ASSERT_TRUE(line->start_path({10, 10, 0}, {11, 10, 0}, nullptr));
    Path_walking_actor_action one(line, 3);
    npc->start(90);
    EXPECT_EQ(one.next_step(npc), 0);
    EXPECT_TRUE(one.get_reached_end());
    EXPECT_EQ(npc->get_tile(), Tile_position(11, 10, 0));
    EXPECT_EQ(npc->get_framenum(), 49); // walking east
    // A stopped actor ends the walk without moving.
    auto *more = new Zombie;
    ASSERT_TRUE(more->start_path({11, 10, 0}, {11, 15, 0}, nullptr));
    Path_walking_actor_action walk(more, 3);
    // A frame time of 0 is what marks an actor as stopped. While it walks, the same value is the
    // delay between steps, 90 below.
    npc->set_frame_time(0);
    EXPECT_EQ(walk.next_step(npc), 0);
    EXPECT_EQ(npc->get_tile(), Tile_position(11, 10, 0));
    // Walking frames go round; stopping shows the standing frame of the
    // walk's first direction.
    npc->set_frame_time(90);
    std::vector<int> frames;
    // Four steps of a path of five tiles, so the walk is not over yet. The poses go round as 1, 0,
    // 2, 0; the walk east used the 1 (48 + 1), so these steps add 0, 2, 0, 1 to the 16 for south.
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(walk.next_step(npc), 90);
        frames.push_back(npc->get_framenum());
    }
    // The position goes on from the walk before.
    EXPECT_EQ(frames, (std::vector<int>{16, 18, 16, 17}));
    walk.stop(npc);
    EXPECT_EQ(npc->get_framenum(), 16);
    // The shape has no standard actor frames, so stopping must leave its frame 5 alone.
    Npc_actor *rigid = add_npc(stiff, 20, 20);
    rigid->set_frame(5);
    walk.stop(rigid);
    EXPECT_EQ(rigid->get_framenum(), 5);
}

TEST_F(Actions, WalkSequenceStandsOnTheTileThenRunsTheFollowUp) {
    auto *follow = new Probe({});
    // Already on the tile, so the follow-up itself comes back instead of a sequence around it, and
    // it remains the caller's to delete.
    EXPECT_EQ(Actor_action::make_walk_sequence(npc, npc->get_tile(), follow), follow);
    delete follow;
    std::vector<int> log;
    npc->replace_action(Actor_action::make_walk_sequence(npc, {13, 12, 0}, new Probe({}, &log, 7)));
    npc->start(80);
    // Each round advances the clock by 100, past the actor's delay of 80, so that the next step is
    // due. The limit of 20 rounds keeps a walk that does not end from hanging the test.
    for (int i = 0; i < 20 && npc->get_action() && log.empty(); i++) {
        Ticks::advance(100);
        w.gwin()->get_tqueue()->activate(Ticks::now());
    }
    EXPECT_EQ(npc->get_tile(), Tile_position(13, 12, 0));
    EXPECT_EQ(log, (std::vector<int>{7}));
    // Walled in: the walk is a move there.
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++)
            if (dx || dy)
                place(post, 30 + dx, 30 + dy);
    std::unique_ptr<Actor_action> jump(Actor_action::make_walk_sequence(npc, {30, 30, 0}, nullptr));
    EXPECT_EQ(jump->next_step(npc), 100);
    EXPECT_EQ(npc->get_tile(), Tile_position(30, 30, 0));
    EXPECT_EQ(jump->next_step(npc), 0);
}

TEST_F(Actions, IfElseWalkRunsTheActionOfItsOutcome) {
    std::vector<int> log;
    npc->start(80);
    {
        If_else_path_actor_action walk(npc, {12, 10, 0}, new Probe({}, &log, 1),
                                       new Probe({}, &log, 2));
        EXPECT_EQ(walk.as_if_else_path(), &walk);
        EXPECT_FALSE(walk.is_done());
        // Steps both the walk and the success action that follows it; the loop ends when that
        // action returns 0.
        while (walk.next_step(npc))
            ;
        EXPECT_EQ(npc->get_tile(), Tile_position(12, 10, 0));
        EXPECT_TRUE(walk.is_done());
        EXPECT_EQ(log, (std::vector<int>{1}));
    }
    // Nowhere to go: done and failed at once; a failure action attached
    // later runs at the first step.
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++)
            if (dx || dy)
                place(post, 30 + dx, 30 + dy);
    log.clear();
    If_else_path_actor_action stuck(npc, {30, 30, 0}, new Probe({}, &log, 1));
    EXPECT_TRUE(stuck.done_and_failed());
    // There is no failure action yet, so the step has nothing to run, and the success action stays
    // unused as well.
    EXPECT_EQ(stuck.next_step(npc), 0);
    stuck.replace_failure_action(new Probe({15}, &log, 2));
    EXPECT_EQ(stuck.next_step(npc), 15);
    EXPECT_EQ(stuck.next_step(npc), 0);
    EXPECT_TRUE(stuck.is_done());
    EXPECT_EQ(log, (std::vector<int>{2, 2}));
}

TEST_F(Actions, ApproachChecksWhetherTheTargetMoved) {
    struct Case {
        int moved;
        bool deleted, goes_on;
    };
    // A target that moved 2 tiles is still worth walking to, one that moved 3 is not, and a
    // deleted one ends the walk without having moved.
    for (const auto &c : {Case{3, false, false}, Case{2, false, true}, Case{0, true, false}}) {
        SCOPED_TRACE(c.moved + 10 * c.deleted);
        npc->move(10, 10, 0);
        Game_object *target = place(coin, 30, 10);
        auto *a = new Astar;
        Fast_pathfinder_client cost(move_walk);
        // From x 10 to x 29 is 19 steps, and the check comes halfway: 19 / 2 = 9. Eight steps
        // therefore pass whatever the target did, and the ninth decides.
        ASSERT_TRUE(a->start_path({10, 10, 0}, {29, 10, 0}, &cost));
        Approach_actor_action walk(a, target);
        npc->start(50);
        target->move(30 + c.moved, 10, 0);
        if (c.deleted) {
            target->remove_this(true);
            delete target;
        }
        // 19 steps left: the check comes at the ninth.
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(walk.next_step(npc), 50);
        EXPECT_EQ(walk.next_step(npc) != 0, c.goes_on);
        // Takes the coin away, so that the next case starts with an empty tile there.
        if (!c.deleted)
            target->remove_this();
    }
}

} // namespace
