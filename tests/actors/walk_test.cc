/*
 * Checks how actors walk in a small built world, from a planned path down to a single step. The
 * fixture describes the shapes, builds the map, owns the actors and puts the program on a virtual
 * clock. Tests start a walk and let run_until advance the time and activate the queue, or call
 * next_step and take_step themselves, then read tile, frame, frame time and action. Door scripts
 * and eggs call back into the test, where they may replace the action in the middle of a step.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "actors/actions.h"
#include "actors/actors.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/egg.h"
#include "objects/iregobj.h"
#include "pathfinder/zombie.h"
#include "support/world/usecode_recorder.h"
#include "support/world/world_fixture.h"
#include "video/input.h"

namespace {

// toggle indexes a table by shape number less door, so the four door shapes must stay consecutive
// and in this order.
enum {
    ground = 300,
    poison = 303,
    post = 310,      // solid 1 x 1 x 5: a wall
    door = 321,      // closed, 3 x 1
    open_door = 322, // the same door open
    door_ns = 323,   // closed, 1 x 3
    open_ns = 324,
    egg_shape = 330,
    walker = 500,
    person = 502 // a solid walker: it blocks others
};

// An egg over one tile whose hatch runs the test's code.
struct Step_egg : Egg_object {
    // The area stays as given, because set_area is overridden with an empty body. A callback that
    // captures locals by reference must not run after they are gone.
    Step_egg(const Rectangle &a, std::function<void()> f)
        : Egg_object(egg_shape, 0, 0, 0, 0, 0), on_hatch(std::move(f)) {
        area = a;
    }
    void set_area() override {}
    bool is_active(Game_object *, int tx, int ty, int, int, int) override {
        return area.has_point(tx, ty);
    }
    void hatch(Game_object *, bool) override {
        hatches++;
        on_hatch();
    }
    std::function<void()> on_hatch;
    int hatches = 0;
};

class Walking : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        std::srand(3);
        w.shape(ground).flats = {1};
        w.shape(poison).flats = {4};
        w.shape(poison).tfa[1] = World_fixture::tfa1_field; // poisonous ground
        solid(post, 1, 1, 5);
        solid(door, 3, 1, 4);
        w.shape(door).tfa[1] = World_fixture::tfa1_door;
        // Copied once the closed door is complete: the open one keeps its size and door bit, and
        // clearing tfa[0] takes away the solid bit that solid() set, so it no longer blocks.
        w.shape(open_door) = w.shape(door);
        w.shape(open_door).tfa[0] = 0;
        solid(door_ns, 1, 3, 4);
        w.shape(door_ns).tfa[1] = World_fixture::tfa1_door;
        w.shape(open_ns) = w.shape(door_ns);
        w.shape(open_ns).tfa[0] = 0;
        w.shape(egg_shape);
        // Frames for every pose and facing, so that walkers have a place
        // on the screen.
        w.shape(walker).ztiles = 4;
        w.shape(walker).rle.assign(64, World_fixture::box(8, 8));
        solid(person, 1, 1, 4);
        w.shape(person).rle = w.shape(walker).rle;
        w.build();
        map = w.gwin()->get_map();
    }
    // Passing true takes an actor off the map without deleting it, as toggle relies on too; the
    // unique_ptrs do the deleting later. The queue is cleared while the actors still exist.
    void TearDown() override {
        for (auto &a : actors)
            a->remove_this(true);
        w.gwin()->get_tqueue()->clear();
        Ticks::use_real();
    }
    void solid(int shnum, int x, int y, int z) {
        auto &s = w.shape(shnum);
        s.xtiles = x;
        s.ytiles = y;
        s.ztiles = z;
        s.tfa[0] = World_fixture::tfa0_solid;
    }
    // The position is the object's south-east corner: a 3 x 1 door placed at x 21 covers 19 to 21,
    // and a 1 x 3 door placed at y 12 covers 10 to 12.
    Game_object *place(int shape, int x, int y, int lift = 0) {
        auto *obj = new Ireg_game_object(shape, 0, 0, 0);
        obj->move(x, y, lift);
        return obj;
    }
    // The vector owns the actor and the returned pointer is borrowed, good until actors is cleared
    // or the fixture goes. T must derive from Actor for the cast back to hold.
    template <class T>
    T *add_actor(int shape, int x, int y, int num = 1) {
        actors.emplace_back(new T("", shape, num));
        auto *a = static_cast<T *>(actors.back().get());
        a->set_type_flags(move_walk);
        a->move(x, y, 0);
        return a;
    }
    // Wall along y 20 from x 0 to 40; with a door its tiles 19-21 are the
    // door's (its corner at 21).
    Game_object *build_wall(bool with_door) {
        for (int x = 0; x <= 40; x++)
            if (!with_door || x < 19 || x > 21)
                place(post, x, 20);
        return with_door ? place(door, 21, 20) : nullptr;
    }
    // Doors open and close by their script, as the game's do.
    static void toggle(Game_object *d) {
        // The tile is read first because the door is off the map while its shape changes. Shape
        // 321 gives index 0 and becomes 322, 322 gives 1 and becomes 321. The object stays the
        // same one, so pointers to it remain good.
        Tile_position t = d->get_tile();
        d->remove_this(true);
        d->set_invalid();
        static const int other[] = {open_door, door, open_ns, door_ns};
        d->set_shape(other[d->get_shapenum() - door]);
        d->move(t.tx, t.ty, t.tz);
    }
    // Runs the time queue in steps of 50 ms until done or the time is up.
    void run_until(const std::function<bool()> &done, uint32_t ms = 60000) {
        // done() is asked before each step, so a condition that is already true costs no time, and
        // it may do work of its own such as counting. The default allows 60000 / 50 = 1200 rounds.
        // Running out of time is not reported: callers check the result, and a condition that
        // stays false just lets time pass.
        for (uint32_t t = 0; t < ms && !done(); t += 50) {
            Ticks::advance(50);
            w.gwin()->get_tqueue()->activate(Ticks::now());
        }
    }
    World_fixture w;
    Game_map *map = nullptr;
    // Declared after w and so destroyed before it: the actors go while the world still exists.
    std::vector<std::unique_ptr<Actor>> actors;
};

TEST_F(Walking, SearchedWalkGoesAroundTheWall) {
    build_wall(false);
    auto *npc = add_actor<Npc_actor>(walker, 20, 15);
    ASSERT_TRUE(npc->walk_path_to_tile({20, 25, 0}, 100));
    EXPECT_TRUE(npc->get_action()->is_smart_walk());
    EXPECT_EQ(npc->destination(), Tile_position(20, 25, 0));
    Tile_position prev = npc->get_tile();
    int steps = 0;
    run_until([&] {
        Tile_position t = npc->get_tile();
        // The clock moves 50 ms between samples and a step takes 100, so each change seen is one
        // move to a neighbouring tile.
        if (t != prev) {
            EXPECT_EQ(prev.distance(t), 1);
            EXPECT_FALSE(t.ty == 20 && t.tx <= 40);
            steps++;
            prev = t;
        }
        return t == Tile_position(20, 25, 0);
    });
    EXPECT_EQ(npc->get_tile(), Tile_position(20, 25, 0));
    // The way round the wall's east end runs from x 20 to 41 and back, 21 + 21 = 42 columns.
    EXPECT_GT(steps, 40);
    EXPECT_EQ(npc->get_frame_time(), 0);
}

TEST_F(Walking, WalkOpensTheDoorWalksThroughAndClosesIt) {
    Game_object *d = build_wall(true);
    Usecode_recorder uc;
    uc.on_call = [&](int, Game_object *item, int event) {
        if (item == d && event == 1)
            toggle(d);
    };
    auto *npc = add_actor<Npc_actor>(walker, 20, 15);
    ASSERT_TRUE(npc->walk_path_to_tile({20, 25, 0}, 100));
    bool opened_on_the_way = false;
    run_until([&] {
        // Sampled in each round, because the door is closed again by the end and its final shape
        // would not show that it opened.
        opened_on_the_way |= d->get_shapenum() == open_door;
        return npc->get_tile() == Tile_position(20, 25, 0);
    });
    EXPECT_EQ(npc->get_tile(), Tile_position(20, 25, 0));
    EXPECT_TRUE(opened_on_the_way);
    ASSERT_EQ(uc.calls.size(), 2u); // opened, then closed behind
    // Each id is the shape the door had when its script was called: 321 at the opening, 322 at the
    // closing.
    EXPECT_EQ(uc.calls[0].id, door);
    EXPECT_EQ(uc.calls[1].id, open_door);
    EXPECT_EQ(d->get_shapenum(), door);
    EXPECT_EQ(d->get_raw_quality(), 0);
}

// Both cases walk the same tiles, one with the walk left alone and one with it replaced during the
// closing, so each pass takes its objects away at the end.
TEST_F(Walking, DoorOfAWallRunningNorthSouthIsPassedWestward) {
    struct Case {
        bool replace_on_close; // the closing script replaces the walk
    };
    for (const auto &c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.replace_on_close);
        // Footprint x 30, y 10 to 12; walls north and south of it.
        Game_object *d = place(door_ns, 30, 12);
        place(post, 30, 9);
        place(post, 30, 13);
        Npc_actor *npc = add_actor<Npc_actor>(walker, 31, 11);
        Actor_action *other = nullptr;
        Usecode_recorder uc;
        uc.on_call = [&](int, Game_object *item, int) {
            toggle(item);
            // The call is recorded before on_call runs, so a size of 2 means that this is the
            // closing.
            if (c.replace_on_close && uc.calls.size() == 2) {
                other = new Null_action;
                npc->replace_action(other);
            }
        };
        // A straight line along y 11 from x 31 to 27, with the door's column 30 in between. The
        // action takes over the line and the actor takes over the action.
        auto *line = new Zombie;
        line->start_path({31, 11, 0}, {27, 11, 0}, nullptr);
        npc->replace_action(new Path_walking_actor_action(line, 3));
        npc->start(100);
        // From the east: to the column west of the door, closing it facing
        // east.
        run_until([&] { return uc.calls.size() == 2; });
        ASSERT_EQ(uc.calls.size(), 2u);
        EXPECT_EQ(d->get_shapenum(), door_ns);
        EXPECT_EQ(npc->get_tile(), Tile_position(29, 11, 0));
        // 48 is 0x30, the frames that face east, back towards the door; 3 is the pose.
        EXPECT_EQ(npc->get_framenum(), 48 + 3);
        // One more second is ten steps of 100 ms: enough for the two tiles left, from 29 to 27, or
        // to show that a replaced walk does not go on.
        run_until([] { return false; }, 1000);
        if (c.replace_on_close) {
            EXPECT_EQ(npc->get_action(), other);
            EXPECT_EQ(npc->get_tile(), Tile_position(29, 11, 0));
        } else {
            EXPECT_EQ(npc->get_tile(), Tile_position(27, 11, 0));
        }
        npc->remove_this(true);
        Game_object::find_blocking({30, 9, 0})->remove_this();
        Game_object::find_blocking({30, 13, 0})->remove_this();
        d->remove_this();
    }
}

TEST_F(Walking, LockedDoorIsNotOpenedAndTheWalkGivesUp) {
    Game_object *d = build_wall(true);
    Usecode_recorder uc;
    auto *npc = add_actor<Npc_actor>(walker, 20, 15);
    ASSERT_TRUE(npc->walk_path_to_tile({20, 25, 0}, 100));
    d->set_frame(2); // locked after the walk was planned
    // A blocked walker also has frame time 0 while it pauses between tries, but it is still in the
    // queue then; both together mean that it has given up.
    run_until([&] { return npc->get_frame_time() == 0 && !npc->in_queue(); });
    EXPECT_TRUE(uc.calls.empty());
    EXPECT_EQ(npc->get_tile(), Tile_position(20, 19, 0));
    EXPECT_EQ(npc->get_action(), nullptr); // the walk that gave up is dropped
}

// The walker starts right in front of the door, so its first step is the activation. The script
// deletes the walk that is calling it, so the step must end there without using the walk again,
// and the walker stays where it is.
TEST_F(Walking, DoorScriptThatReplacesTheWalkEndsItsStep) {
    Game_object *d = build_wall(true);
    d->set_raw_quality(7);
    Usecode_recorder uc;
    Npc_actor *npc = nullptr;
    Actor_action *other = nullptr;
    uc.on_call = [&](int, Game_object *, int) {
        other = new Null_action;
        npc->replace_action(other); // deletes the running walk
    };
    npc = add_actor<Npc_actor>(walker, 20, 19);
    ASSERT_TRUE(npc->walk_path_to_tile({20, 25, 0}, 100));
    run_until([&] { return !uc.calls.empty(); });
    ASSERT_EQ(uc.calls.size(), 1u);
    EXPECT_EQ(npc->get_action(), other);
    EXPECT_EQ(npc->get_tile(), Tile_position(20, 19, 0));
    EXPECT_EQ(d->get_raw_quality(), 7); // put back after the activation
    EXPECT_EQ(d->get_shapenum(), door);
}

// The callback deletes the walk in the middle of a step. The move onto the egg's tile is already
// made by then, so the walker stays on (20, 17) and never reaches (20, 19).
TEST_F(Walking, EggHatchThatReplacesTheWalkEndsItsStep) {
    auto *npc = add_actor<Npc_actor>(walker, 20, 15);
    Actor_action *other = nullptr;
    Step_egg egg(Rectangle(20, 17, 1, 1), [&] {
        other = new Null_action;
        npc->replace_action(other);
    });
    // Chunks are 16 tiles square: tile (20, 17) lies in chunk (1, 1) at position (4, 1).
    egg.set_shape_pos(20 % 16, 17 % 16);
    Map_chunk *c = map->get_chunk(1, 1);
    c->add_egg(&egg);
    npc->walk_to_tile({20, 19, 0}, 100, 0);
    ASSERT_NE(npc->get_action(), nullptr);
    EXPECT_FALSE(npc->get_action()->is_smart_walk());
    run_until([&] { return egg.hatches > 0; });
    run_until([] { return false; }, 1000);
    EXPECT_EQ(egg.hatches, 1);
    EXPECT_EQ(npc->get_action(), other);
    EXPECT_EQ(npc->get_tile(), Tile_position(20, 17, 0));
    // The egg is a local object, so the chunk has to let go of it before the test returns.
    c->remove_egg(&egg);
}

TEST_F(Walking, BlockedTileIsRetriedAfterGrowingPauses) {
    place(post, 20, 20);
    auto *npc = add_actor<Npc_actor>(walker, 20, 19);
    struct Case {
        int retries;
        std::vector<int> factors; // delay = factor * r + 100; 0 ends
    };
    // Three retries give four pauses and then 0, one retry gives two pauses and then 0, but with
    // no retries the first blocked step ends the walk at once.
    const Case cases[] = {{3, {1, 2, 3, 4, 0}}, {0, {0}}, {1, {1, 2, 0}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.retries);
        auto *line = new Zombie;
        line->start_path({20, 19, 0}, {20, 23, 0}, nullptr);
        Path_walking_actor_action walk(line, c.retries);
        // The same seed is set again before the walk runs, so both lists draw the same numbers. A
        // pause takes one draw and the final 0 takes none. Factor 3 with the largest draw gives 3
        // * 499 + 100 = 1597 ms.
        std::srand(9);
        std::vector<int> expect;
        for (int f : c.factors)
            expect.push_back(f ? f * (std::rand() % 500) + 100 : 0);
        std::srand(9);
        npc->start(100); // awake: a dormant walker does not retry
        std::vector<int> got;
        for (size_t i = 0; i < c.factors.size(); i++)
            got.push_back(walk.next_step(npc));
        EXPECT_EQ(got, expect);
        EXPECT_EQ(npc->get_tile(), Tile_position(20, 19, 0));
        EXPECT_EQ(npc->get_frame_time(), 0); // the blocked step stopped it
    }
    // A retry that gets through walks on.
    auto *line = new Zombie;
    line->start_path({20, 19, 0}, {20, 22, 0}, nullptr);
    Path_walking_actor_action walk(line, 3);
    npc->start(100);
    EXPECT_GE(walk.next_step(npc), 100);
    Game_object::find_blocking({20, 20, 0})->remove_this();
    EXPECT_EQ(walk.next_step(npc), 100);
    EXPECT_EQ(npc->get_tile(), Tile_position(20, 20, 0));
    // The blocked step had set this to 0; the walk restores the 100 ms given to start().
    EXPECT_EQ(npc->get_frame_time(), 100);
}

TEST_F(Walking, WalkingInFromOffTheScreen) {
    auto *npc = add_actor<Npc_actor>(walker, 60, 10);
    ASSERT_TRUE(npc->walk_path_to_tile({-1, -1, -1}, {20, 10, 0}, 100));
    npc->get_action()->next_step(npc);
    // The first tile is just off the screen; the actor is put there.
    Tile_position first = npc->get_tile();
    // The rectangle covers x -3 to 42 and y -3 to 27; with the distance limit below, the first
    // tile lies outside it but not far from the goal.
    EXPECT_FALSE(Rectangle(-3, -3, 46, 31).has_point(first.tx, first.ty));
    EXPECT_LT(first.distance({20, 10, 0}), 30);
    // The search ran from the goal, so the walk ends next to it.
    run_until([&] { return npc->get_frame_time() == 0; });
    EXPECT_EQ(npc->get_tile().distance({20, 10, 0}), 1);
}

// The schedule decides: the loitering actor goes dormant after three steps, from 38 to 41, while
// schedule 3 lets the other finish its eight tiles to 46. The limit of 3000 ms leaves ample time
// for both.
TEST_F(Walking, UnseenNpcFarFromTheAvatarGoesDormant) {
    auto *av = add_actor<Main_actor>(walker, 200, 200, 1);
    w.gwin()->set_main_actor(av);
    struct Case {
        int schedule;
        bool dormant;
    };
    for (const auto &c : {Case{Actor::loiter_schedule, true}, Case{3, false}}) {
        SCOPED_TRACE(c.schedule);
        // The walker shape is not solid, so the second actor can pass the first, which still
        // stands on 41.
        auto *npc = add_actor<Npc_actor>(walker, 38, 10);
        npc->set_schedule_type(c.schedule);
        npc->walk_to_tile({46, 10, 0}, 100, 0);
        run_until([&] { return npc->get_frame_time() == 0; }, 3000);
        EXPECT_EQ(npc->is_dormant(), c.dormant);
        EXPECT_EQ(npc->get_tile().tx, c.dormant ? 41 : 46);
    }
}

// The frame time is set before each failing step to tell the refusals apart: leaving the world
// stops the actor, paralysis leaves its speed alone.
TEST_F(Walking, StepsThatFailOrPoison) {
    auto *npc = add_actor<Npc_actor>(walker, 5, 5);
    npc->set_frame_time(100);
    EXPECT_FALSE(npc->take_step({-1, 5, 0}, -1)); // outside the world
    EXPECT_EQ(npc->get_frame_time(), 0);
    npc->set_frame_time(100);
    npc->set_flag(Actor::paralyzed);
    EXPECT_FALSE(npc->take_step({6, 5, 0}, -1));
    EXPECT_EQ(npc->get_frame_time(), 100); // not stopped
    npc->clear_flag(Actor::paralyzed);
    EXPECT_TRUE(npc->take_step({6, 5, 0}, 17));
    EXPECT_EQ(npc->get_tile(), Tile_position(6, 5, 0));
    EXPECT_EQ(npc->get_framenum(), 17);

    // The avatar has the same guard at the world's edge.
    auto *av = add_actor<Main_actor>(walker, 0, 3, 1);
    av->set_frame_time(100);
    EXPECT_FALSE(av->take_step({-1, 3, 0}, -1));
    EXPECT_EQ(av->get_frame_time(), 0);
    EXPECT_EQ(av->get_tile(), Tile_position(0, 3, 0));

    // Poisonous ground poisons at lift 0 only.
    unsigned char data[Chunk_terrain::record_size];
    // A chunk has 16 x 16 = 256 tiles, each a two-byte shape number with the low byte first: 303
    // is 0x12f and is stored as 0x2f, 0x01.
    for (int i = 0; i < 256; i++) {
        data[2 * i] = static_cast<unsigned char>(poison & 0xff);
        data[2 * i + 1] = static_cast<unsigned char>(poison >> 8);
    }
    Chunk_terrain ter(data);
    // Chunk (2, 2) covers tiles 32 to 47 both ways, so both walkers below step on poisonous
    // ground.
    map->get_chunk(2, 2)->create_terrain_objects(&ter);
    auto *high = add_actor<Npc_actor>(walker, 33, 33);
    place(post, 34, 33, 0); // a floor at lift 5 to stand on
    high->move(33, 33, 5);
    EXPECT_TRUE(high->take_step({34, 33, 5}, -1));
    EXPECT_FALSE(high->get_flag(Actor::poisoned));
    auto *low = add_actor<Npc_actor>(walker, 36, 36);
    EXPECT_TRUE(low->take_step({37, 36, 0}, -1));
    EXPECT_TRUE(low->get_flag(Actor::poisoned));
    // The actors leave the map before the chunk is cached out, and the vector is emptied so that
    // TearDown finds none. The local ter still exists while the chunk is cleared.
    for (auto &a : actors)
        a->remove_this(true);
    actors.clear();
    map->get_chunk(2, 2)->cache_out();
}

TEST_F(Walking, AvatarPushesAStandingNpcAside) {
    auto *av = add_actor<Main_actor>(person, 10, 10, 1);
    auto *npc = add_actor<Npc_actor>(person, 11, 10, 5);
    // East is the push; the NPC takes the first free other way: north.
    EXPECT_TRUE(av->take_step({11, 10, 0}, -1));
    EXPECT_EQ(av->get_tile(), Tile_position(11, 10, 0));
    EXPECT_EQ(npc->get_tile(), Tile_position(11, 9, 0));
    EXPECT_EQ(npc->get_framenum(), 0);
    // Walled in on the other ways, it changes places with the avatar.
    for (int d = 0; d < 8; d++) {
        static const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        if (d != 2 && d != 6)
            place(post, 12 + dx[d], 9 + dy[d]);
    }
    // The NPC moves first, as it stands on (11, 9), the tile the avatar is put on next.
    npc->move(12, 9, 0);
    av->move(11, 9, 0);
    EXPECT_TRUE(av->take_step({12, 9, 0}, -1));
    EXPECT_EQ(av->get_tile(), Tile_position(12, 9, 0));
    EXPECT_EQ(npc->get_tile(), Tile_position(11, 9, 0));
}

TEST_F(Walking, AvatarStepKeepsTheRoofStateAndHatchesEggs) {
    auto *av = add_actor<Main_actor>(walker, 10, 10, 1);
    Game_window *gwin = w.gwin();
    place(post, 11, 10, 5); // a roof at lift 5 over (11, 10)
    Step_egg egg(Rectangle(11, 10, 1, 1), [] {});
    egg.set_shape_pos(11, 10);
    map->get_chunk(0, 0)->add_egg(&egg);
    // Cleared so that the dirty area read below comes from the step alone: going under the roof
    // repaints the whole window.
    gwin->clear_dirty();
    EXPECT_TRUE(av->take_step({11, 10, 0}, -1));
    EXPECT_EQ(gwin->get_skip_above_actor(), 5);
    EXPECT_EQ(gwin->get_dirty(), gwin->get_win_rect());
    EXPECT_EQ(egg.hatches, 1);
    EXPECT_TRUE(av->take_step({12, 10, 0}, -1));
    EXPECT_EQ(gwin->get_skip_above_actor(), 31);
    EXPECT_EQ(egg.hatches, 1);
    map->get_chunk(0, 0)->remove_egg(&egg);
}

TEST_F(Walking, RotatedFramesKeepThePose) {
    auto *npc = add_actor<Npc_actor>(walker, 5, 5);
    // The low four bits of a frame are the pose and stay; the rest is the facing: 0x00 north, 0x10
    // south, 0x20 west, 0x30 east. Quarters turn clockwise, so three of them from south pass west
    // and north and end at east.
    struct Case {
        int frame, quads, rotated;
    };
    const Case cases[] = {
        {0x20, 1, 0x00}, // west, a quarter clockwise: north
        {0x00, 2, 0x10}, // north, half a turn: south
        {0x35, 1, 0x15}, // east to south with pose 5
        {0x1b, 4, 0x1b}, // a whole turn
        {0x10, 3, 0x30}, // south, three quarters: east
    };
    for (const auto &c : cases) {
        npc->set_frame(c.frame);
        EXPECT_EQ(npc->get_rotated_frame(c.quads), c.rotated) << c.frame << " " << c.quads;
    }
}

// Pose 0 comes back with the facing kept, 0x21 to 0x20, for an awake follower only. Frame 13
// stays, yet 0x1d, which has the same low bits, becomes 0x10. The idle time is reset in all five
// cases.
TEST_F(Walking, ResetToStandingOnlyForFollowers) {
    auto *av = add_actor<Main_actor>(walker, 5, 5, 1);
    struct Case {
        int frame, schedule;
        bool asleep;
        int after;
    };
    const Case cases[] = {
        {0x21, Actor::follow_avatar_schedule, false, 0x20},
        {0x21, Actor::loiter_schedule, false, 0x21},
        {0x1d, Actor::follow_avatar_schedule, false, 0x10},
        {13, Actor::follow_avatar_schedule, false, 13}, // lying
        {0x31, Actor::follow_avatar_schedule, true, 0x31},
    };
    for (const auto &c : cases) {
        av->set_frame(c.frame);
        av->set_schedule_type(c.schedule);
        // Naming the base class calls its version directly and passes by any override in the actor
        // classes.
        if (c.asleep)
            av->Container_game_object::set_flag(Actor::asleep);
        else
            av->Container_game_object::clear_flag(Actor::asleep);
        av->set_idle_time(2500);
        av->reset_to_standing();
        EXPECT_EQ(av->get_framenum(), c.after) << c.frame;
        EXPECT_EQ(av->get_idle_time(), 0);
    }
}

TEST_F(Walking, FollowerClosesUpToAStandingLeader) {
    auto *leader = add_actor<Main_actor>(walker, 20, 12, 1);
    auto *f = add_actor<Npc_actor>(walker, 30, 12, 3);
    f->set_party_id(0);
    // Within 6 tiles in formation mode nothing happens.
    f->move(25, 12, 0);
    f->follow(leader);
    EXPECT_EQ(f->get_action(), nullptr);
    f->move(30, 12, 0);
    f->follow(leader);
    ASSERT_NE(f->get_action(), nullptr);
    Tile_position goal = f->destination();
    // Slot 0 stands one west and one south, give or take a tile.
    EXPECT_LE(goal.distance({19, 13, 0}), 1);
    EXPECT_EQ(f->get_frame_time(), 80); // far behind: faster
    run_until([&] { return f->get_frame_time() == 0; });
    EXPECT_EQ(f->get_tile(), goal);
}

// No time passes here, so the leader stays at (20, 12) and the followers aim by its destination
// (35, 12): 35 - 2 = 33 for slot 0 and 35 - 3 = 32 for slot 3. They walk at 130 ms a step against
// the leader's 150 and so close up.
TEST_F(Walking, FollowerAimsShortOfAMovingLeader) {
    auto *leader = add_actor<Main_actor>(walker, 20, 12, 1);
    leader->walk_to_tile({35, 12, 0}, 150, 0);
    struct Case {
        int slot, x, y;
        Tile_position goal;
        int speed;
    };
    const Case cases[] = {
        {0, 10, 12, {33, 12, 0}, 130}, // two short of the leader's goal
        {3, 10, 14, {32, 14, 0}, 130}, // slot 3 keeps three tiles back; its own row
        {0, 34, 13, {34, 13, 0}, 150}, // close to the goal: stays where it is
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.slot * 100 + c.x);
        auto *f = add_actor<Npc_actor>(walker, c.x, c.y, 4);
        f->set_party_id(c.slot);
        f->follow(leader);
        // A goal equal to the follower's own tile marks the case in which no walk is started.
        if (c.goal == f->get_tile()) {
            EXPECT_EQ(f->get_action(), nullptr);
            continue;
        }
        ASSERT_NE(f->get_action(), nullptr);
        EXPECT_EQ(f->destination(), c.goal);
        EXPECT_EQ(f->get_frame_time(), c.speed);
    }
}

TEST_F(Walking, FarBehindFollowerWalksNextToTheLeader) {
    auto *leader = add_actor<Main_actor>(walker, 100, 12, 1);
    auto *f = add_actor<Npc_actor>(walker, 20, 12, 3);
    f->set_party_id(1);
    f->follow(leader);
    ASSERT_NE(f->get_action(), nullptr);
    EXPECT_TRUE(f->get_action()->is_smart_walk());
    EXPECT_LE(f->destination().distance(leader->get_tile()), 8);
    EXPECT_EQ(f->get_frame_time(), w.gwin()->get_frame_delay() / 2);
}

// The clock moves inside the waiting call, since nothing else in the test advances it. A limit of
// 0 waits until the walk has ended. The input source points to a local object and is taken back at
// the end.
TEST_F(Walking, WalkNextToCanWaitForTheArrival) {
    mark_superchunks_read(map);
    Scripted_input in;
    set_input_source(&in);
    Input_event ev;
    ev.type = Input_event::key_down;
    ev.key = 'a';
    in.events.push_back(ev); // dropped by the wait
    auto *npc = add_actor<Npc_actor>(walker, 5, 5);
    Game_object *target = place(post, 15, 5);
    uint32_t start = Ticks::now();
    ASSERT_TRUE(npc->walk_next_to(target, true, 0));
    EXPECT_LE(npc->get_tile().distance(target->get_tile()), 8);
    EXPECT_EQ(npc->destination(), npc->get_tile());
    EXPECT_TRUE(in.events.empty());
    // Each step took half the window's frame delay.
    EXPECT_GE(Ticks::now() - start,
              100u * static_cast<unsigned>(npc->get_tile().distance({5, 5, 0}) - 1));
    // With a limit the wait ends early.
    Game_object *far = place(post, 35, 20);
    start = Ticks::now();
    ASSERT_TRUE(npc->walk_next_to(far, true, 300));
    // The limit is 300 ms; the rest leaves room for a step in progress. The walk itself goes on,
    // as the frame time shows.
    EXPECT_LT(Ticks::now() - start, 500u);
    EXPECT_NE(npc->get_frame_time(), 0);
    set_input_source(nullptr);
}

// A start that fails must leave no action and frame time 0, or the actor would pass for one that
// is walking.
TEST_F(Walking, WalksThatCannotStart) {
    auto *npc = add_actor<Npc_actor>(walker, 5, 5);
    npc->walk_to_tile({5, 5, 0}, 100, 0); // a straight line needs a second tile
    EXPECT_EQ(npc->get_action(), nullptr);
    EXPECT_EQ(npc->get_frame_time(), 0);
    // Walled in: no searched path.
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++)
            if (dx || dy)
                place(post, 30 + dx, 30 + dy);
    EXPECT_FALSE(npc->walk_path_to_tile({30, 30, 0}, 100));
    EXPECT_EQ(npc->get_action(), nullptr);
    EXPECT_EQ(npc->get_frame_time(), 0);
    Game_object *target = place(post, 30, 30, 10);
    EXPECT_FALSE(npc->walk_next_to(target));
}

} // namespace
