/*
 * Places posts, steps and a door in a small world and checks what the pathfinder clients answer
 * there: the cost of a step, the estimate to a goal, the limit on a search and when a goal is
 * reached. A client sets the rules and Astar searches by them, so clients are asked directly and
 * also handed to start_path, whose tiles next_tile gives out. The fixture must define its shapes
 * before the world is built. The last two tests build worlds of their own and hold Tile_test_memo
 * against Map_chunk::is_blocked and its own single answers.
 */
#include "schedules/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/iregobj.h"
#include "pathfinder/astar.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    sand = 24, // the ground that walkers prefer
    ground = 300,
    poison = 303,
    post = 310, // solid 1 x 1 x 5: a wall
    step = 311, // solid 1 x 1 x 1: one lift up
    door = 321, // 3 x 1
    walker = 500,
    big = 501 // 2 x 2
};

// A room of walls on open ground around (20, 20) with a door in the
// wall along y 20.
class Paths : public ::testing::Test {
protected:
    // Shapes get their sizes and flags before build, and the map is asked for after it. The NPC is
    // not moved to a tile, as the tests pass start tiles themselves.
    void SetUp() override {
        Ticks::use_virtual(0);
        w.shape(sand).flats = {5};
        w.shape(ground).flats = {1};
        w.shape(poison).flats = {4};
        w.shape(poison).tfa[1] = World_fixture::tfa1_field; // poisonous ground
        solid(post, 1, 1, 5);
        solid(step, 1, 1, 1);
        solid(door, 3, 1, 4);
        w.shape(door).tfa[1] = World_fixture::tfa1_door;
        w.shape(walker).ztiles = 4;
        w.shape(big).xtiles = w.shape(big).ytiles = 2;
        w.shape(big).ztiles = 4;
        w.build();
        map = w.gwin()->get_map();
        give_terrain();
        npc = std::make_unique<Npc_actor>("", walker, 1);
        npc->set_type_flags(move_walk);
    }
    void TearDown() override { Ticks::use_real(); }
    void solid(int shnum, int x, int y, int z) {
        auto &s = w.shape(shnum);
        s.xtiles = x;
        s.ytiles = y;
        s.ztiles = z;
        s.tfa[0] = World_fixture::tfa0_solid;
    }
    void place(int shape, int x, int y, int lift = 0) {
        auto *obj = new Ireg_game_object(shape, 0, 0, 0);
        obj->move(x, y, lift);
    }
    // Wall along y 20 from x 0 to 40; with a door its tiles 19-21 are the
    // door's.
    void build_wall(bool with_door) {
        for (int x = 0; x <= 40; x++)
            if (!with_door || x < 19 || x > 21)
                place(post, x, 20);
        // An object's tile is its highest x, so the door of 3 tiles placed at 21 covers 21 - 3 + 1
        // = 19 to 21, the gap the loop left.
        if (with_door)
            place(door, 21, 20);
    }
    // Chunk (0, 0): ground but sand at (5, 5) and poison at (6, 5) and (9, 5).
    void give_terrain() {
        // Two bytes a tile, low byte of the shape number first: 300 is 0x2c, then 0x01. The tile
        // index is y * 16 + x, so (6, 5) is entry 86, at bytes 172 and 173.
        unsigned char data[Chunk_terrain::record_size];
        for (int i = 0; i < 256; i++) {
            int shnum = ground;
            if (i == 5 * 16 + 5)
                shnum = sand;
            else if (i == 5 * 16 + 6 || i == 5 * 16 + 9)
                shnum = poison;
            data[2 * i] = static_cast<unsigned char>(shnum & 0xff);
            data[2 * i + 1] = static_cast<unsigned char>(shnum >> 8);
        }
        terrain.reset(new Chunk_terrain(data));
        map->get_chunk(0, 0)->create_terrain_objects(terrain.get());
    }
    // Declared before w, so it is destroyed after it: the chunk was handed a raw pointer to this
    // terrain, which has to outlive the world.
    std::unique_ptr<Chunk_terrain> terrain;
    World_fixture w;
    Game_map *map = nullptr;
    std::unique_ptr<Npc_actor> npc;
};

// A plain step costs 3, straight or diagonal. Sand brings it down to 2, while poison or a climb of
// one lift doubles it to 6. At (9, 5) the step laid over the poison carries the walker at lift 1,
// so the cost is 3 again.
TEST_F(Paths, ActorStepCosts) {
    place(step, 30, 10);
    place(step, 8, 5);
    place(step, 9, 5);
    struct Case {
        Tile_position from, to;
        int cost, lift;
    };
    const Case cases[] = {
        {{3, 3, 0}, {4, 3, 0}, 3, 0},     // straight
        {{3, 3, 0}, {4, 4, 0}, 3, 0},     // diagonal
        {{29, 10, 0}, {30, 10, 0}, 6, 1}, // one lift up
        {{4, 4, 0}, {5, 5, 0}, 2, 0},     // sand
        {{6, 4, 0}, {6, 5, 0}, 6, 0},     // poison at lift 0
        {{8, 5, 1}, {9, 5, 1}, 3, 1},     // poison under a lift-1 floor
    };
    Actor_pathfinder_client c(npc.get());
    for (const auto &t : cases) {
        SCOPED_TRACE(t.to.tx * 100 + t.to.ty);
        // step_cost writes the lift the walker ends on into its second argument, so each case
        // passes a copy: (30, 10) goes in at lift 0 and comes back at 1.
        Tile_position to = t.to;
        EXPECT_EQ(c.step_cost(t.from, to), t.cost);
        EXPECT_EQ(to.tz, t.lift);
    }
    Tile_position wall(30, 11, 0);
    place(post, 30, 11);
    EXPECT_EQ(c.step_cost({30, 12, 0}, wall), -1);
}

// Of the door's tiles x 19 to 21 only x 20 lets the walker in, at 6, twice a plain step. From
// there a step along the door to its east end is refused as well.
TEST_F(Paths, ClosedDoorIsEnteredOnlyInItsMiddle) {
    build_wall(true);
    Actor_pathfinder_client c(npc.get());
    Tile_position mid(20, 20, 0), end_w(19, 20, 0), end_e(21, 20, 0);
    EXPECT_EQ(c.step_cost({20, 19, 0}, mid), 6);
    EXPECT_EQ(c.step_cost({19, 19, 0}, end_w), -1);
    EXPECT_EQ(c.step_cost({21, 21, 0}, end_e), -1);
    Tile_position along(21, 20, 0);
    EXPECT_EQ(c.step_cost({20, 20, 0}, along), -1);
}

// The path from north of the wall to south of it, checked to keep off
// the wall; whether it went through the door's middle.
bool crosses_at_door(Astar &a) {
    std::vector<Tile_position> path;
    Tile_position t;
    bool done = false;
    while (a.next_tile(t, done))
        path.push_back(t);
    EXPECT_FALSE(path.empty());
    // A failed EXPECT does not leave the function, and back() on an empty path would be undefined.
    if (path.empty())
        return false;
    EXPECT_EQ(path.back(), Tile_position(20, 25, 0));
    bool through = false;
    Tile_position prev(20, 15, 0);
    for (const auto &p : path) {
        EXPECT_LE(prev.distance(p), 1);
        EXPECT_FALSE(p.ty == 20 && p.tx >= 0 && p.tx <= 40 && (p.tx < 19 || p.tx > 21));
        through |= p == Tile_position(20, 20, 0);
        prev = p;
    }
    return through;
}

TEST_F(Paths, ActorWalksThroughTheDoor) {
    build_wall(true);
    Actor_pathfinder_client c(npc.get());
    Astar a;
    ASSERT_TRUE(a.start_path({20, 15, 0}, {20, 25, 0}, &c));
    EXPECT_EQ(a.steps_left(), 10);
    EXPECT_TRUE(crosses_at_door(a));
}

TEST_F(Paths, ActorGoesAroundTheWall) {
    build_wall(false);
    Actor_pathfinder_client c(npc.get());
    Astar a;
    ASSERT_TRUE(a.start_path({20, 15, 0}, {20, 25, 0}, &c));
    // The posts run from x 0 to 40, so the nearest free column is 21 tiles off either way, to the
    // west across the world's edge. Out and back take at least 42 steps, with the ten rows covered
    // by diagonals.
    EXPECT_GT(a.steps_left(), 40);
    EXPECT_FALSE(crosses_at_door(a));
}

TEST_F(Paths, UnreachableGoalEndsAtTheActorLimit) {
    // The goal is walled in on every side.
    for (int d = -1; d <= 1; d++)
        for (int e = -1; e <= 1; e++)
            if (d || e)
                place(post, 60 + d, 60 + e);
    Actor_pathfinder_client c(npc.get());
    Astar a;
    EXPECT_FALSE(a.start_path({40, 40, 0}, {60, 60, 0}, &c));
    EXPECT_EQ(a.steps_left(), 0);
}

// The estimate is twice the longer distance plus the shorter: 4 and 2 tiles give 2 * 4 + 2 = 10.
// Distances wrap at 3072, so x 3070 and x 2 are 4 tiles apart and give 8 both ways.
TEST_F(Paths, Estimates) {
    Actor_pathfinder_client c(npc.get());
    EXPECT_EQ(c.estimated_cost({10, 10, 0}, {14, 12, 0}), 10);
    EXPECT_EQ(c.estimated_cost({3070, 5, 0}, {2, 5, 0}), 8);
    EXPECT_EQ(c.estimated_cost({2, 5, 0}, {3070, 5, 0}), 8);
    // A goal coordinate of -1 stands for any value and adds nothing: with x free, 4 rows give 8;
    // with y free, 3 columns give 6.
    Onecoord_pathfinder_client one(npc.get());
    EXPECT_EQ(one.estimated_cost({10, 10, 0}, {-1, 14, 0}), 8);
    EXPECT_EQ(one.estimated_cost({10, 10, 0}, {13, -1, 0}), 6);
    EXPECT_TRUE(one.reached_goal({13, 99, 2}, {13, -1, -1}));
    EXPECT_FALSE(one.reached_goal({12, 99, 2}, {13, -1, -1}));
}

TEST_F(Paths, CostLimits) {
    ASSERT_EQ(w.gwin()->get_width(), 320);
    Actor_pathfinder_client actor(npc.get());
    EXPECT_EQ(actor.max_total_cost(10), 240);
    EXPECT_EQ(actor.max_total_cost(100), 300);
    Fast_pathfinder_client fast;
    // Twice the estimate, held between 8 and 64: 3 gives 6 and is raised to 8, 10 gives 20, and 40
    // gives 80 and is cut to 64.
    const int fast_cases[][2] = {{0, 8}, {3, 8}, {4, 8}, {10, 20}, {31, 62}, {32, 64}, {40, 64}};
    for (const auto &t : fast_cases)
        EXPECT_EQ(fast.max_total_cost(t[0]), t[1]) << t[0];
    // Intelligence 0 and a 320-pixel window: never below 15.
    Monster_pathfinder_client monster(npc.get(), Tile_position(5, 5, 0), 1);
    const int monster_cases[][2] = {{0, 15}, {5, 15}, {100, 15}};
    for (const auto &t : monster_cases)
        EXPECT_EQ(monster.max_total_cost(t[0]), t[1]) << t[0];
    // A new client is made after the change, so the test does not depend on when a client reads
    // the intelligence. Now 12 gives 24, and the 200 for 100 is cut to 30.
    npc->set_property(Actor::intelligence, 20);
    Monster_pathfinder_client bright(npc.get(), Tile_position(5, 5, 0), 1);
    EXPECT_EQ(bright.max_total_cost(12), 24);
    EXPECT_EQ(bright.max_total_cost(100), 30); // 320 * 3 / 32
}

TEST_F(Paths, FastClientClimbsAndRefuses) {
    place(step, 30, 10);
    place(post, 31, 10);
    // This client charges 1 even for the climb that costs the actor client 6, and it too reports
    // the new lift in the tile passed in.
    Fast_pathfinder_client c(move_walk, 1);
    Tile_position up(30, 10, 0), wall(31, 10, 0);
    EXPECT_EQ(c.step_cost({29, 10, 0}, up), 1);
    EXPECT_EQ(up.tz, 1);
    EXPECT_EQ(c.step_cost({30, 11, 0}, wall), -1);
    EXPECT_TRUE(c.reached_goal({11, 10, 5}, {10, 10, 0}));
    EXPECT_FALSE(c.reached_goal({11, 10, 6}, {10, 10, 0}));
    EXPECT_FALSE(c.reached_goal({12, 10, 0}, {10, 10, 0}));
}

TEST_F(Paths, ReachAndLineOfFire) {
    place(post, 20, 20);
    // is_reachable takes no actor, so a main actor is set before the first call. It lives on this
    // stack, hence the reset to nullptr before the test ends and the window is left with a dead
    // pointer.
    Npc_actor avatar("", walker, 0);
    avatar.set_type_flags(move_walk);
    w.gwin()->set_main_actor(&avatar);
    // Neighbours need no search, walls or not.
    EXPECT_TRUE(Fast_pathfinder_client::is_reachable({20, 19, 0}, {20, 20, 0}));
    EXPECT_TRUE(Fast_pathfinder_client::is_reachable({20, 18, 0}, {20, 22, 0}));
    // Walled in: no path within the limit.
    for (int d = -2; d <= 2; d++)
        for (int e = -2; e <= 2; e++)
            if (std::abs(d) == 2 || std::abs(e) == 2)
                place(post, 50 + d, 50 + e);
    EXPECT_FALSE(Fast_pathfinder_client::is_reachable({40, 50, 0}, {50, 50, 0}));
    w.gwin()->set_main_actor(nullptr);

    // The target tile is not tested: the post at (20, 20) does not spoil the line from its
    // neighbour, yet it blocks the line from 18 to 22. A line that only rises within one tile
    // counts as not clear.
    EXPECT_FALSE(Fast_pathfinder_client::is_line_clear({5, 5, 0}, {5, 5, 3}));
    EXPECT_TRUE(Fast_pathfinder_client::is_line_clear({19, 20, 0}, {20, 20, 0}));
    EXPECT_FALSE(Fast_pathfinder_client::is_line_clear({18, 20, 0}, {22, 20, 0}));
    EXPECT_TRUE(Fast_pathfinder_client::is_line_clear({18, 21, 0}, {22, 21, 0}));
}

TEST_F(Paths, OffscreenGoalSeesTheLift) {
    Offscreen_pathfinder_client c(npc.get());
    const Rectangle &s = c.get_screen();
    EXPECT_EQ(s.w, 40 + 6);
    EXPECT_EQ(s.h, 25 + 6);
    // The first column past the east edge. Being off the screen is what counts as reached,
    // whatever goal is passed. A lift shifts the picture by half a tile, hence 4 tiles for lift 8.
    int x = s.x + s.w, y = s.y + 10;
    EXPECT_TRUE(c.reached_goal({x, y, 0}, {0, 0, 0}));
    // At lift 8 it shows 4 tiles further north-west: back on the screen.
    EXPECT_FALSE(c.reached_goal({x, y, 8}, {0, 0, 0}));
    EXPECT_FALSE(c.reached_goal({x - 1, y, 0}, {0, 0, 0}));
}

TEST_F(Paths, MonsterFootprintTouchesTheGoalBox) {
    Npc_actor monster("", big, 2);
    monster.set_type_flags(move_walk);
    auto *target = new Ireg_game_object(step, 0, 0, 0);
    target->move(50, 50, 0);
    Monster_pathfinder_client c(&monster, 1, target);
    const Rectangle &b = c.get_goal_box();
    EXPECT_EQ(b.x, 49);
    EXPECT_EQ(b.y, 49);
    EXPECT_EQ(b.w, 3);
    EXPECT_EQ(b.h, 3);
    struct Case {
        Tile_position tile;
        bool reached;
    };
    // The monster's tile is the high corner of its 2 x 2 footprint. At (52, 52) it covers 51 and
    // 52 and touches the box, which ends at 51; at (53, 52) it starts at x 52 and misses. A lift
    // of 4 still reaches the goal, 5 does not.
    const Case cases[] = {
        {{49, 49, 0}, true},  {{48, 48, 0}, false}, {{52, 52, 0}, true},
        {{53, 52, 0}, false}, {{52, 50, 4}, true},  {{52, 50, 5}, false},
    };
    for (const auto &t : cases)
        EXPECT_EQ(c.reached_goal(t.tile, {50, 50, 0}), t.reached) << t.tile.tx << "," << t.tile.tz;
    Monster_pathfinder_client none(&monster, 1, nullptr);
    EXPECT_EQ(none.move_flags, 32);
    EXPECT_TRUE(none.get_goal_box().is_empty());
}

} // namespace

namespace {
// A world with a solid post (310, five tiles high) and a solid step (311,
// one tile high) to place.
void posts_and_steps(World_fixture &w) {
    auto &post_shape = w.shape(310);
    post_shape.ztiles = 5;
    post_shape.tfa[0] = World_fixture::tfa0_solid;
    auto &step_shape = w.shape(311);
    step_shape.ztiles = 1;
    step_shape.tfa[0] = World_fixture::tfa0_solid;
    w.build();
}
} // namespace

// The tile tests a search keeps answer as the map's own test, asked first
// or again, at several lifts, across the world's edge and for tiles that
// differ only in lift.
TEST(Tile_memo, AnswersAsTheMap) {
    World_fixture w;
    posts_and_steps(w);
    (new Ireg_game_object(310, 0, 0, 0))->move(3, 3, 0);
    (new Ireg_game_object(311, 0, 0, 0))->move(4, 3, 0);
    (new Ireg_game_object(311, 0, 0, 0))->move(3071, 2, 0);
    Tile_test_memo memo;
    for (int round = 0; round < 2; round++)
        for (int lift : {0, 1, 3, 6})
            for (int y = 0; y < 6; y++)
                for (int x = -2; x < 7; x++) {
                    Tile_position t(static_cast<short>(wrap_tile(x)), static_cast<short>(y),
                                    static_cast<short>(lift));
                    // The map gets the wrapped tile and the memo the raw x: -2 here is 3070 there.
                    // is_blocked also sets t.tz to the lift found, which new_lift is then held
                    // against.
                    const bool direct = Map_chunk::is_blocked(t, 4, move_walk, 1);
                    int new_lift = -1;
                    EXPECT_EQ(memo.blocked(x, y, lift, new_lift, 4, move_walk, 1), direct)
                        << x << "," << y << " lift " << lift;
                    if (!direct) {
                        EXPECT_EQ(new_lift, t.tz) << x << "," << y << " lift " << lift;
                    }
                }
}

// The eight unit steps asked at once answer as each tile asked alone: inside
// a block of the memo's grid, on its edges, and across the world's edge,
// where the neighbours come wrapped as a search hands them out.
TEST(Tile_memo, NeighboursAtOnceAnswerAsEachAlone) {
    World_fixture w;
    posts_and_steps(w);
    for (int x : {3, 40, 51, 52, 53})
        (new Ireg_game_object(310, 0, 0, 0))->move(x, x == 3 ? 3 : 40, 0);
    for (int x : {4, 41, 50})
        (new Ireg_game_object(311, 0, 0, 0))->move(x, x == 4 ? 3 : 41, 0);
    (new Ireg_game_object(311, 0, 0, 0))->move(3071, 2, 0);
    struct Area {
        int x0, x1, y0, y1;
    };
    // Ground about the first tile asked, whose grid holds it, then the
    // corner of the world, whose grid stops at its edge.
    for (const Area &a : {Area{30, 70, 30, 70}, Area{-1, 20, 0, 20}}) {
        // Two memos, so that neither can answer from what the other has stored; the second round
        // then asks each for tiles it already knows.
        Tile_test_memo around, alone;
        for (int round = 0; round < 2; round++)
            for (int lift : {0, 1})
                for (int y = a.y0; y < a.y1; y++)
                    for (int x = a.x0; x < a.x1; x++) {
                        const Tile_position from(static_cast<short>(wrap_tile(x)),
                                                 static_cast<short>(y), static_cast<short>(lift));
                        Tile_position to[8];
                        for (int i = 0; i < 8; i++)
                            to[i] = Tile_position(
                                static_cast<short>(wrap_tile(x + path_neighbours[i][0])),
                                static_cast<short>(wrap_tile(y + path_neighbours[i][1])),
                                static_cast<short>(lift));
                        int costs[8];
                        // Gives 1 for a free step and -1 for a blocked one, and writes the new
                        // lifts into to. That is why alone is asked with the loop's lift and not
                        // with to[i].tz.
                        around.unit_steps_around(from, to, costs, 4, move_walk, 1);
                        for (int i = 0; i < 8; i++) {
                            int new_lift = -1;
                            const bool blocked =
                                alone.blocked(to[i].tx, to[i].ty, lift, new_lift, 4, move_walk, 1);
                            EXPECT_EQ(costs[i], blocked ? -1 : 1)
                                << to[i].tx << "," << to[i].ty << " lift " << lift;
                            if (!blocked) {
                                EXPECT_EQ(to[i].tz, new_lift) << to[i].tx << "," << to[i].ty;
                            }
                        }
                    }
    }
}
