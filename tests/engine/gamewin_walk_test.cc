#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actors/actions.h"
#include "actors/actors.h"
#include "actors/party.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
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
        w.shape(person).rle.assign(64, World_fixture::box(8, 8));
        w.build();
        gwin = w.gwin();
        mark_superchunks_read(gwin->get_map());
        terrain = lay_flat_ground(gwin->get_map(), ground, 4);
        avatar = std::make_unique<Main_actor>("Avatar", person, 0);
        avatar->set_type_flags(move_walk);
        gwin->add_npc(avatar.get(), 0);
        gwin->set_main_actor(avatar.get());
        avatar->move(20, 20, 0);
        gwin->set_camera_actor(avatar.get());
        gwin->set_scroll_corner(0, 0);
        for (int i = 1; i <= 2; i++) {
            people.push_back(std::make_unique<Npc_actor>("", person, i));
            people.back()->set_type_flags(move_walk);
            gwin->add_npc(people.back().get(), i);
            gwin->get_party_man()->join(people.back().get());
        }
    }
    void TearDown() override {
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
    std::unique_ptr<Chunk_terrain> terrain;
    World_fixture w;
    Game_window *gwin = nullptr;
    std::unique_ptr<Main_actor> avatar;
    std::vector<std::unique_ptr<Npc_actor>> people;
};

TEST_F(Avatar_walking, TowardThePointerAroundBlockedDirections) {
    int ax, ay;
    gwin->get_shape_location(avatar.get(), ax, ay);
    gwin->start_actor(ax, ay - 60, 100);
    ASSERT_NE(avatar->get_action(), nullptr);
    // Eight tiles ahead, north; the walk lets the party follow.
    EXPECT_EQ(avatar->destination(), Tile_position(20, 12, 0));
    EXPECT_TRUE(avatar->get_action()->get_party_follows());
    EXPECT_EQ(avatar->get_schedule_type(), Actor::follow_avatar_schedule);
    gwin->stop_avatar();
    avatar->replace_action(nullptr);
    wall(20, 19);
    wall(21, 19);
    gwin->start_actor(ax, ay - 60, 100);
    ASSERT_NE(avatar->get_action(), nullptr);
    EXPECT_EQ(avatar->destination(), Tile_position(12, 12, 0)); // north-west
}

TEST_F(Avatar_walking, AllThreeBlockedStops) {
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
    gwin->path_avatar_to(8 * 30, 8 * 22, 100);
    ASSERT_NE(avatar->get_action(), nullptr);
    EXPECT_EQ(avatar->destination(), Tile_position(30, 22, 0));
}

TEST_F(Avatar_walking, CombatLeavesWaitingAndLoiteringMembers) {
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
    set_input_source(&input);
    gwin->teleport_party(Tile_position(40, 40, 0), true);
    set_input_source(nullptr);
    EXPECT_EQ(avatar->get_tile(), Tile_position(40, 40, 0));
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

} // namespace
