/*
 * Checks the avatar's walking with his party, and what goes with it: combat, teleporting, thefts
 * and witnesses, a barge, items and the shape search. The Avatar_walking fixture lays flat ground,
 * puts the avatar at (20, 20) as the camera and joins two members to the party, who get a place in
 * the tests that need one. The view corner is at (0, 0), so pixel positions divide by 8 into
 * tiles. Witnesses adds townspeople and removes the guards a theft has called. Actions are started
 * by direct calls, and one test also runs the time queue to let the steps happen.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actors/actions.h"
#include "actors/actors.h"
#include "actors/monsters.h"
#include "actors/party.h"
#include "cheats/cheat.h"
#include "effects/effects.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "map/gamemap.h"
#include "objects/barge.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/contain.h"
#include "objects/iregobj.h"
#include "support/world/world_fixture.h"
#include "video/input.h"

namespace {

enum {
    ground = 300,
    post = 310, // solid 1 x 1 x 5
    person = 500
};

class Avatar_walking : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        w.shape(ground).flats = {1};
        w.shape(post).ztiles = 5;
        w.shape(post).tfa[0] = World_fixture::tfa0_solid;
        w.shape(person).ztiles = 4;
        w.shape(person).shape_class = 12; // people: searches find them
        // Frames carry the facing in bits 4-5, so a person needs all 64 of them: the highest is 3
        // * 16 + 15 = 63.
        w.shape(person).rle.assign(64, World_fixture::box(8, 8));
        w.build();
        gwin = w.gwin();
        // Must come before the ground is laid and anyone is moved, so that the map does not turn
        // to files for these places.
        mark_superchunks_read(gwin->get_map());
        terrain = lay_flat_ground(gwin->get_map(), ground, 4);
        avatar = std::make_unique<Main_actor>("Avatar", person, 0);
        avatar->set_type_flags(move_walk);
        gwin->add_npc(avatar.get(), 0);
        gwin->set_main_actor(avatar.get());
        avatar->move(20, 20, 0);
        gwin->set_camera_actor(avatar.get());
        // Comes after the camera is set, since that centres the view and would overwrite the
        // corner.
        gwin->set_scroll_corner(0, 0);
        for (int i = 1; i <= 2; i++) {
            people.push_back(std::make_unique<Npc_actor>("", person, i));
            people.back()->set_type_flags(move_walk);
            gwin->add_npc(people.back().get(), i);
            gwin->get_party_man()->join(people.back().get());
        }
    }
    void TearDown() override {
        // Emptied first, so that no entry still points to an actor while the actors leave the
        // world. They are removed with true because the fixture's pointers own them.
        gwin->get_tqueue()->clear();
        avatar->remove_this(true);
        for (auto &p : people)
            p->remove_this(true);
        gwin->clear_world();
        Ticks::use_real();
    }
    void wall(int x, int y) {
        auto *obj = new Ireg_game_object(post, 0, 0, 0);
        obj->move(x, y, 0);
    }
    // Declared before the world, so it is destroyed after it: members go in reverse order, and the
    // map's chunks use this terrain to the end.
    std::unique_ptr<Chunk_terrain> terrain;
    World_fixture w;
    Game_window *gwin = nullptr;
    std::unique_ptr<Main_actor> avatar;
    std::vector<std::unique_ptr<Npc_actor>> people;
};

TEST_F(Avatar_walking, TowardThePointerAroundBlockedDirections) {
    int ax, ay;
    gwin->get_shape_location(avatar.get(), ax, ay);
    // The pointer is 60 pixels straight above the avatar, which means north.
    gwin->start_actor(ax, ay - 60, 100);
    ASSERT_NE(avatar->get_action(), nullptr);
    // Eight tiles ahead, north; the walk lets the party follow.
    EXPECT_EQ(avatar->destination(), Tile_position(20, 12, 0));
    EXPECT_TRUE(avatar->get_action()->get_party_follows());
    EXPECT_EQ(avatar->get_schedule_type(), Actor::follow_avatar_schedule);
    gwin->stop_avatar();
    // Clears the old walk, so that the second start is judged by itself. The avatar has not left
    // (20, 20), as no time has passed.
    avatar->replace_action(nullptr);
    // Blocks north and north-east, leaving north-west of the three directions. Eight tiles that
    // way from (20, 20) is (12, 12).
    wall(20, 19);
    wall(21, 19);
    gwin->start_actor(ax, ay - 60, 100);
    ASSERT_NE(avatar->get_action(), nullptr);
    EXPECT_EQ(avatar->destination(), Tile_position(12, 12, 0)); // north-west
}

TEST_F(Avatar_walking, AllThreeBlockedStops) {
    // North and both of its neighbours are closed, so no way toward the pointer is left. The
    // avatar gets no action, and a frame time of 0 means he stands.
    wall(19, 19);
    wall(20, 19);
    wall(21, 19);
    int ax, ay;
    gwin->get_shape_location(avatar.get(), ax, ay);
    gwin->start_actor(ax, ay - 60, 100);
    EXPECT_EQ(avatar->get_action(), nullptr);
    EXPECT_EQ(avatar->get_frame_time(), 0);
}

TEST_F(Avatar_walking, TheLoopsRightButtonWalksThroughTheDefaultActions) {
    int ax, ay;
    gwin->get_shape_location(avatar.get(), ax, ay);
    loop_actions().start_actor(ax + 60, ay, gwin->get_frame_delay());
    ASSERT_NE(avatar->get_action(), nullptr);
    EXPECT_EQ(avatar->destination(), Tile_position(28, 20, 0));
    loop_actions().stop_avatar();
    EXPECT_EQ(avatar->get_frame_time(), 0);
}

TEST_F(Avatar_walking, ADoubleRightClickWalksASearchedPath) {
    // With the view corner at 0, pixel (240, 176) is tile (30, 22).
    gwin->path_avatar_to(8 * 30, 8 * 22, 100);
    ASSERT_NE(avatar->get_action(), nullptr);
    EXPECT_EQ(avatar->destination(), Tile_position(30, 22, 0));
}

TEST_F(Avatar_walking, CombatLeavesWaitingAndLoiteringMembers) {
    // A waiting member is passed over when combat starts. The follower is switched into combat and
    // goes back to following when it ends.
    people[0]->set_schedule_type(Actor::wait_schedule);
    people[1]->set_schedule_type(Actor::follow_avatar_schedule);
    gwin->toggle_combat();
    EXPECT_TRUE(gwin->in_combat_mode());
    EXPECT_EQ(people[0]->get_schedule_type(), Actor::wait_schedule);
    EXPECT_EQ(people[1]->get_schedule_type(), Actor::combat_schedule);
    EXPECT_EQ(avatar->get_schedule_type(), Actor::combat_schedule);
    gwin->toggle_combat();
    EXPECT_EQ(people[1]->get_schedule_type(), Actor::follow_avatar_schedule);
}

TEST_F(Avatar_walking, TeleportingBringsThePartyAlong) {
    people[0]->move(22, 22, 0);
    people[1]->set_schedule_type(Actor::wait_schedule);
    people[1]->move(23, 22, 0);
    Scripted_input input;
    input.mouse_x = 70;
    input.mouse_y = 90;
    // The source points to a local object, so it is reset to null right after the teleport.
    set_input_source(&input);
    gwin->teleport_party(Tile_position(40, 40, 0), true);
    set_input_source(nullptr);
    EXPECT_EQ(avatar->get_tile(), Tile_position(40, 40, 0));
    // The member cannot share the avatar's tile, so he is put somewhere near it, at most 8 tiles
    // away.
    EXPECT_LE(people[0]->get_tile().distance(Tile_position(40, 40, 0)), 8);
    EXPECT_EQ(people[1]->get_tile(), Tile_position(23, 22, 0)); // waits
    // The pointer is warped where it stands, so that its shape is chosen
    // over the new view.
    ASSERT_EQ(input.warps, 1);
    EXPECT_EQ(input.events.back().x, 70);
    EXPECT_EQ(input.events.back().y, 90);
}

} // namespace

namespace {

TEST_F(Avatar_walking, ThePartyFollowsTheAvatarsSteps) {
    avatar->move(20, 30, 0);
    people[0]->move(18, 32, 0);
    people[1]->move(22, 32, 0);
    int ax, ay;
    gwin->get_shape_location(avatar.get(), ax, ay);
    gwin->start_actor(ax, ay - 60, 100);
    // Runs 2000 ticks of virtual time in turns of 50. Time stands still between the turns, so the
    // walk comes out the same on every run.
    for (int t = 0; t < 2000; t += 50) {
        Ticks::advance(50);
        gwin->get_tqueue()->activate(Ticks::now());
    }
    const Tile_position at = avatar->get_tile();
    EXPECT_LT(at.ty, 30);
    // Both keep their places behind the avatar walking north.
    EXPECT_EQ(people[0]->get_tile(), Tile_position(at.tx - 2, at.ty + 2, 0));
    EXPECT_EQ(people[1]->get_tile(), Tile_position(at.tx + 2, at.ty + 2, 0));
}

// Townspeople around the avatar at (20, 20): who of them sees a theft.
class Witnesses : public Avatar_walking {
protected:
    void SetUp() override {
        Avatar_walking::SetUp();
        // NPC numbers below 20 count as the story's people, who may be witnesses. Number 20 itself
        // is already past them.
        gwin->set_num_story_npcs(20);
    }
    void TearDown() override {
        send_guards_away();
        for (auto &t : towns)
            t->remove_this(true);
        Avatar_walking::TearDown();
    }
    // A townsman at a tile with a frame (its facing in bits 4-5).
    Npc_actor *townsman(int num, int tx, int ty, int frame) {
        towns.push_back(std::make_unique<Npc_actor>("", person, num));
        Npc_actor *n = towns.back().get();
        n->set_frame(frame);
        n->move(tx, ty, 0);
        return n;
    }
    // The guards called leave the world and are deleted.
    static void send_guards_away() {
        // Collected first and removed afterwards, because removing with false deletes the monster
        // and its link to the next one would be lost.
        std::vector<Monster_actor *> all;
        for (Monster_actor *m = Monster_actor::first_monster(); m; m = m->next_monster())
            all.push_back(m);
        for (Monster_actor *m : all)
            m->remove_this(false);
    }
    static int monsters() {
        int n = 0;
        for (Monster_actor *m = Monster_actor::first_monster(); m; m = m->next_monster())
            n++;
        return n;
    }
    std::vector<std::unique_ptr<Npc_actor>> towns;
};

TEST_F(Witnesses, TheNearestWhoFacesTheAvatarSeesIt) {
    // The facing sits in bits 4-5 of the frame: 0 is north, 1 * 16 south, 2 * 16 west and 3 * 16
    // east.
    enum {
        north = 0,
        south = 16,
        east = 48
    };
    struct Case {
        const char *what;
        int num, tx, ty, frame;
        bool witness, away;
    };
    // The townspeople stay from one case to the next, so an expected witness holds until a better
    // one comes. The first stands 3 tiles off, and the last takes his place from 2 tiles. The one
    // lying down is nearest of all at 1 tile and is still ignored.
    const Case cases[] = {
        {"south of it, facing north", 5, 20, 23, north, true, false},
        {"east of it, facing east", 6, 22, 20, east, false, true},
        {"lying down", 7, 20, 21, 13, false, false},
        {"past the story's people", 20, 20, 22, north, false, false},
        {"thirteen tiles off", 8, 20, 33, north, false, false},
        {"facing it from nearer", 9, 19, 22, north, true, false},
    };
    Actor *expect_witness = nullptr, *expect_away = nullptr;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Npc_actor *n = townsman(c.num, c.tx, c.ty, c.frame);
        if (c.witness)
            expect_witness = n;
        // Someone near who looks the other way is handed back separately, and he does not count as
        // the witness.
        if (c.away)
            expect_away = n;
        Actor *away = nullptr;
        EXPECT_EQ(gwin->find_witness(away), expect_witness);
        EXPECT_EQ(away, expect_away);
    }
    // The party sees nothing.
    people[0]->move(20, 21, 0);
    people[0]->set_frame(south);
    Actor *away = nullptr;
    EXPECT_EQ(gwin->find_witness(away), expect_witness);
}

TEST_F(Witnesses, SeenThefts) {
    // A witness warns at the first theft of a chunk and calls the guards at
    // the second at the earliest and the fourth at the latest.
    Npc_actor *seer = townsman(5, 20, 23, 32); // facing west
    // Both start outside the expected range, so the first run sets them. How many thefts it takes
    // is random, and 24 seeds are enough to show both ends of the range.
    int earliest = 5, latest = 0;
    for (unsigned seed = 1; seed <= 24; seed++) {
        std::srand(seed);
        // A theft elsewhere starts the count again.
        avatar->move(20 + 16, 20, 0);
        gwin->theft();
        avatar->move(20, 20, 0);
        int thefts = 0;
        // The limit of 10 ends the loop even if no guards come.
        while (monsters() == 0 && thefts < 10) {
            gwin->theft();
            thefts++;
        }
        // He began facing west with frame 32. The avatar is north of him, and frame 0 faces north.
        EXPECT_EQ(seer->get_framenum(), 0); // turned to the avatar
        earliest = std::min(earliest, thefts);
        latest = std::max(latest, thefts);
        send_guards_away();
    }
    EXPECT_EQ(earliest, 2);
    EXPECT_EQ(latest, 4);
}

TEST_F(Witnesses, GuardsComeOnlyForAWitness) {
    // Without a witness given, the call looks for one itself, and no guard appears when it finds
    // none.
    gwin->call_guards(nullptr); // nobody in view
    EXPECT_EQ(monsters(), 0);
    townsman(6, 22, 20, 48); // facing away
    gwin->theft();
    gwin->call_guards(nullptr);
    EXPECT_EQ(monsters(), 0);
    townsman(5, 20, 23, 0);
    gwin->call_guards(nullptr);
    ASSERT_EQ(monsters(), 1);
    // The avatar stands at (20, 20), and his place decides the guard's shape.
    EXPECT_EQ(Monster_actor::first_monster()->get_shapenum(), gwin->guard_shape(20, 20));
}

TEST_F(Avatar_walking, StoppingTheAvatarStopsATravellingBarge) {
    auto *barge = new Barge_object(post, 0, 0, 0, 0, 2, 2, 0);
    barge->move(30, 30, 0);
    gwin->set_moving_barge(barge);
    ASSERT_TRUE(barge->travel_to_tile(Tile_position(40, 30, 0), 100));
    EXPECT_TRUE(gwin->is_moving());
    gwin->stop_avatar();
    EXPECT_FALSE(gwin->is_moving());
    // No time has passed since the travel began, so the barge is still on its first tile.
    EXPECT_EQ(barge->get_tile(), Tile_position(30, 30, 0));
    gwin->set_moving_barge(nullptr);
    barge->remove_this();
}

// Records each event it is activated with, so that the test can tell that it was used once and
// how.
struct Used_item : Ireg_game_object {
    using Ireg_game_object::Ireg_game_object;
    void activate(int event) override { uses.push_back(event); }
    std::vector<int> uses;
};

TEST_F(Avatar_walking, APartysItemIsUsedByItsShape) {
    auto *bag = new Container_game_object(post, 0, 0, 0);
    // Frame 2 is what tells the flute apart here: asking for the same shape with frame 1 finds
    // nothing.
    auto *flute = new Used_item(person, 2, 0, 0);
    ASSERT_TRUE(bag->add(flute, true));
    ASSERT_TRUE(people[1]->add(bag, true));
    EXPECT_FALSE(gwin->activate_item(person, 1)); // another frame
    EXPECT_TRUE(gwin->activate_item(person, 2));  // in a member's bag
    EXPECT_EQ(flute->uses, std::vector<int>{1});
    // Asked without a frame, for a shape nobody in the party carries.
    EXPECT_FALSE(gwin->activate_item(ground));
}

TEST_F(Avatar_walking, TheShapeSearchSelectsAndCentres) {
    auto *first = new Ireg_game_object(post, 0, 0, 0);
    first->move(100, 100, 0);
    auto *box = new Container_game_object(person, 0, 0, 0);
    box->move(300, 100, 0);
    auto *inside = new Ireg_game_object(post, 0, 0, 0);
    ASSERT_TRUE(box->add(inside, true));
    // The selection is global and the search goes on from it, so it must be empty for the search
    // to start at the beginning.
    cheat.clear_selection();
    ASSERT_TRUE(gwin->locate_shape(post, false));
    EXPECT_EQ(cheat.get_selected(), std::vector<Game_object *>{first});
    ASSERT_TRUE(gwin->locate_shape(post, false)); // after the first selected
    // The search looks into containers too. It selects the object it found first and then the box
    // that holds it, and centres the view on the box at tile 300.
    EXPECT_EQ(cheat.get_selected(), (std::vector<Game_object *>{inside, box}));
    EXPECT_EQ(gwin->get_scrolltx(), 300 - gwin->get_width() / 8 / 2);
    EXPECT_FALSE(gwin->locate_shape(post, false));
    bool said = false;
    // Goes through the whole list, so the message counts wherever it stands among the texts.
    for (Text_effect *t = gwin->get_effects()->get_texts(); t; t = t->next_text())
        said = said || t->get_msg() == "Not found";
    EXPECT_TRUE(said);
    // The selection holds pointers to this test's objects, so it is emptied before they go with
    // the world.
    cheat.clear_selection();
    gwin->get_effects()->remove_all_effects(false);
}

} // namespace
