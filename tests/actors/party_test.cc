/*
 * Exercises the party roster against an avatar and ten NPCs registered with the game window under
 * numbers 0 to 10. The roster lists members by NPC number while each actor carries its slot as
 * party id, and the tests check that both sides agree after joining, leaving, death and a restore.
 * The last three tests give the avatar a direction and look at where the followers step.
 */
#include "actors/party.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "map/gamemap.h"
#include "objects/chunkcache.h"
#include "objects/chunks.h"
#include "objects/chunkter.h"
#include "objects/iregobj.h"
#include "support/world/world_fixture.h"

namespace {

enum {
    ground = 300,
    post = 310, // solid 1 x 1 x 5
    person = 500
};

// Steps straight onto the tile: the roster's rules are what is tested.
struct Walker : Npc_actor {
    using Npc_actor::Npc_actor;
    // Never fails and never looks for obstacles, so avoiding a blocked tile has to be decided
    // before this is called. A negative frame leaves the current one in place.
    bool step(Tile_position t, int frame) override {
        if (frame >= 0)
            set_frame(frame);
        move(t.tx, t.ty, t.tz);
        return true;
    }
};

class Party : public ::testing::Test {
protected:
    // Shapes must be described before the world is built, and the ground laid before anyone moves.
    // NPC i sits at index i - 1 of people, since number 0 is the avatar.
    void SetUp() override {
        Ticks::use_virtual(0);
        w.shape(ground).flats = {1};
        w.shape(post).xtiles = w.shape(post).ytiles = 1;
        w.shape(post).ztiles = 5;
        w.shape(post).tfa[0] = World_fixture::tfa0_solid;
        w.shape(person).ztiles = 4;
        w.shape(person).rle.assign(64, World_fixture::box(8, 8));
        w.build();
        gwin = w.gwin();
        roster = gwin->get_party_man();
        terrain = lay_flat_ground(gwin->get_map(), ground, 3);
        avatar = std::make_unique<Main_actor>("Avatar", person, 0);
        gwin->add_npc(avatar.get(), 0);
        gwin->set_main_actor(avatar.get());
        for (int i = 1; i <= 10; i++) {
            people.push_back(std::make_unique<Walker>("P" + std::to_string(i), person, i));
            people.back()->set_type_flags(move_walk);
            gwin->add_npc(people.back().get(), i);
        }
    }
    // Passing true takes the actors out of the world without deleting them, as the unique_ptrs
    // still own them. This happens before the world is cleared.
    void TearDown() override {
        gwin->get_tqueue()->clear();
        avatar->remove_this(true);
        for (auto &p : people)
            p->remove_this(true);
        gwin->clear_world();
        Ticks::use_real();
    }
    Actor *npc(int n) { return gwin->get_npc(n); }
    // Members are destroyed in reverse order, so this terrain, declared ahead of the world,
    // outlives the map that uses it, while the actors go before both.
    std::unique_ptr<Chunk_terrain> terrain;
    World_fixture w;
    Game_window *gwin = nullptr;
    Party_roster *roster = nullptr;
    std::unique_ptr<Main_actor> avatar;
    std::vector<std::unique_ptr<Walker>> people;
};

TEST_F(Party, JoiningAndLeaving) {
    for (int i = 1; i <= 8; i++)
        EXPECT_TRUE(roster->join(npc(i)));
    EXPECT_FALSE(roster->join(npc(9))); // a ninth
    EXPECT_FALSE(roster->join(npc(3))); // already in
    EXPECT_FALSE(roster->join(nullptr));
    EXPECT_TRUE(npc(4)->get_flag(Actor::okay_to_take));
    EXPECT_TRUE(roster->leave(npc(3)));
    EXPECT_EQ(roster->get_count(), 7);
    EXPECT_EQ(npc(3)->get_party_id(), -1);
    EXPECT_FALSE(npc(3)->get_flag(Actor::in_party));
    // Leaving closes the gap: NPC 3 held slot 2, so 4 moves into it, 8 drops from slot 7 to 6, and
    // the freed last slot reads 0.
    EXPECT_EQ(roster->get_member(2), 4);
    EXPECT_EQ(npc(4)->get_party_id(), 2);
    EXPECT_EQ(npc(8)->get_party_id(), 6);
    EXPECT_EQ(roster->get_member(7), 0);
    // A slot that disagrees with the list is refused with a message.
    npc(5)->set_party_id(5);
    // After the departure NPC 5 really sits in slot 3, while slot 5 holds NPC 7. The output is
    // captured to check the message, and cout gets its buffer back before the stream goes out of
    // scope.
    std::ostringstream said;
    std::streambuf *old = std::cout.rdbuf(said.rdbuf());
    EXPECT_FALSE(roster->leave(npc(5)));
    std::cout.rdbuf(old);
    EXPECT_EQ(said.str(), "Party mismatch!!\n");
    EXPECT_FALSE(roster->leave(npc(9))); // never a member
}

TEST_F(Party, DeathAndResurrectionMoveBetweenTheLists) {
    roster->join(npc(1));
    roster->join(npc(2));
    npc(1)->set_flag(Actor::dead);
    // The dead flag decides the direction: set, it moves a member to the dead list; cleared, it
    // brings the NPC back.
    roster->update_dead_state(npc(1));
    EXPECT_EQ(roster->get_count(), 1);
    EXPECT_EQ(roster->find_dead(npc(1)), 0);
    EXPECT_FALSE(roster->add_dead(npc(1))); // listed once
    npc(1)->clear_flag(Actor::dead);
    roster->update_dead_state(npc(1));
    EXPECT_EQ(roster->find_dead(npc(1)), -1);
    // NPC 2 moved up to slot 0 in the meantime, so the one who returns is appended in slot 1 and
    // does not regain the old place.
    EXPECT_EQ(roster->get_member(1), 1);
    // Sixteen calls cover numbers 1 to 10 and then 1 to 6 again. The repeats are refused, which
    // leaves ten. The dead flag is not consulted here, as these NPCs are alive.
    for (int i = 0; i < 16; i++)
        roster->add_dead(npc(1 + i % 10));
    EXPECT_EQ(roster->get_dead_count(), 10);
    EXPECT_TRUE(roster->remove_dead(npc(3)));
    EXPECT_EQ(roster->get_dead_member(2), 4); // the gap closed
}

// The heal-party cheat raises the dead the party keeps, at the avatar's
// feet, and they are members again; the living are healed.
TEST_F(Party, HealingThePartyRaisesItsDead) {
    mark_superchunks_read(gwin->get_map()); // the heal repaints
    avatar->move(40, 40, 0);
    roster->join(npc(1));
    roster->join(npc(2));
    npc(1)->set_property(Actor::strength, 20);
    npc(2)->set_property(Actor::strength, 15);
    npc(2)->set_property(Actor::health, 3);
    npc(1)->set_flag(Actor::dead);
    roster->update_dead_state(npc(1));
    // The body is filed under NPC number 1 and lies away from the avatar, so the tile check below
    // proves that the raised NPC appears at the avatar and not where it fell.
    auto *body = new Dead_body(person, 0, 0, 0, 0, 1);
    body->move(60, 60, 0);
    gwin->set_body(1, body);
    ASSERT_EQ(roster->get_dead_count(), 1);
    // The cheat object is global, so its switch is saved and put back for later tests.
    const bool was_enabled = cheat.enabled();
    cheat.set_enabled(true);
    cheat.restore_party();
    cheat.set_enabled(was_enabled);
    EXPECT_FALSE(npc(1)->get_flag(Actor::dead));
    EXPECT_EQ(npc(1)->get_tile(), avatar->get_tile());
    // Healing fills health up to strength: 20 for the raised NPC, and from 3 to 15 for the living
    // one.
    EXPECT_EQ(npc(1)->get_property(Actor::health), 20);
    EXPECT_EQ(roster->get_dead_count(), 0);
    EXPECT_EQ(roster->get_count(), 2);
    EXPECT_TRUE(npc(1)->get_flag(Actor::in_party));
    EXPECT_EQ(gwin->get_body(1), nullptr);
    EXPECT_EQ(npc(2)->get_property(Actor::health), 15);
}

TEST_F(Party, RelinkingARestoredParty) {
    npc(6)->set_flag(Actor::dead);
    // Twelve numbers for eight slots: only the first eight are read. The
    // list repeats 2, names 0 and numbers outside the list, and holds a
    // dead member.
    const int saved[12] = {2, 0, 2, 99, 6, 3, -4, 1, 4, 5, 7, 8};
    // Of the first eight entries, 2, 3 and 1 survive in that order. The 0, the second 2, 99 and -4
    // are skipped, and 6 goes to the dead list.
    roster->set_saved_members(saved, 12);
    roster->relink_after_restore();
    ASSERT_EQ(roster->get_count(), 3);
    EXPECT_EQ(roster->get_member(0), 2);
    EXPECT_EQ(roster->get_member(1), 3);
    EXPECT_EQ(roster->get_member(2), 1);
    EXPECT_EQ(npc(1)->get_party_id(), 2);
    EXPECT_TRUE(npc(1)->get_flag(Actor::in_party));
    EXPECT_EQ(roster->get_dead_count(), 1);
    EXPECT_EQ(npc(6)->get_party_id(), -1);
    EXPECT_TRUE(avatar->get_flag(Actor::in_party));
    // Room for the avatar and eight members. Asking for the avatar too makes 1 + 3 = 4, with the
    // last member at index 3.
    Actor *list[9];
    EXPECT_EQ(gwin->get_party(list, true), 4);
    EXPECT_EQ(list[3], npc(1));
}

TEST_F(Party, FollowersCloseUpInFormation) {
    avatar->move(20, 20, 0);
    roster->join(npc(1));
    roster->join(npc(2));
    // One call moves a follower by one tile at most: from (17, 24) towards (18, 22) the step is
    // diagonal and ends on (18, 23).
    npc(1)->move(17, 24, 0);
    npc(2)->move(22, 22, 0);       // already where the second belongs
    roster->follow_leader_step(0); // north
    // The first aims 2 west and 2 south of the avatar.
    EXPECT_EQ(npc(1)->get_tile(), Tile_position(18, 23, 0));
    EXPECT_EQ(npc(2)->get_tile(), Tile_position(22, 22, 0));
    // A member who is already in place and stands still counts as ready all the same.
    EXPECT_EQ(roster->get_ready_count(), 2);
    EXPECT_EQ(npc(1)->get_framenum() & 0x30, 0); // a walking frame facing north
}

TEST_F(Party, OnlyReadyMembersFollow) {
    avatar->move(20, 20, 0);
    for (int i = 1; i <= 3; i++)
        roster->join(npc(i));
    npc(1)->move(17, 24, 0);
    npc(2)->move(24, 24, 0);
    npc(3)->move(24, 26, 0);
    // Two ways of not being ready: NPC 1 sleeps, and NPC 2 has an entry of its own in the time
    // queue. Both keep their place in the party.
    npc(1)->set_flag(Actor::asleep);
    gwin->get_tqueue()->add(1000, npc(2), 0); // its own action runs
    roster->follow_leader_step(0);
    // Only the third is ready: it is the avatar's first follower now.
    EXPECT_EQ(roster->get_ready_count(), 1);
    EXPECT_EQ(roster->get_ready(0), npc(3));
    // The first follower's goal is (18, 22), so one diagonal step leads from (24, 26) to (23, 25).
    EXPECT_EQ(npc(3)->get_tile(), Tile_position(23, 25, 0));
    EXPECT_EQ(npc(2)->get_tile(), Tile_position(24, 24, 0));
    gwin->get_tqueue()->clear();
}

TEST_F(Party, ABlockedFollowerTakesADetour) {
    avatar->move(20, 20, 0);
    roster->join(npc(1));
    npc(1)->move(18, 25, 0);
    auto *wall = new Ireg_game_object(post, 0, 0, 0);
    // The goal is (18, 22), straight ahead of (18, 25), and the post fills the tile between. The
    // follower must still reach row 24, but in another column, and without printing anything.
    wall->move(18, 24, 0); // straight north is blocked
    std::ostringstream said;
    std::streambuf *old = std::cout.rdbuf(said.rdbuf());
    roster->follow_leader_step(0);
    std::cout.rdbuf(old);
    const Tile_position t = npc(1)->get_tile();
    EXPECT_EQ(t.ty, 24);
    EXPECT_NE(t.tx, 18);
    EXPECT_EQ(said.str(), "");
}

} // namespace
