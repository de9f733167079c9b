/*
 * Sends NPCs to chairs and beds and follows them until they sit, lie down or have to look
 * elsewhere. A test places furniture, sets the schedule type and lets virtual time run until the
 * low four bits of the frame show the pose, 10 for sitting or Actor::lying_frame. It then checks
 * the tile, the facing and whether the NPC still waits in the time queue. The world lasts for the
 * whole test, so a looping test takes its NPC off the map at the end of each round.
 */
#include <gtest/gtest.h>

#include <string>

#include "actors/actors.h"
#include "rest_fixture.h"
#include "schedules/sit.h"
#include "support/world/item_texts.h"

namespace {

// Both ends of the range count. The tests that call this set up Item_texts first and expect text
// number n to read "t" and the number.
bool said_one_of(const std::vector<std::string> &said, int first, int last) {
    for (const std::string &s : said)
        for (int i = first; i <= last; i++)
            if (s == "t" + std::to_string(i))
                return true;
    return false;
}

class Sitting : public Rest_world {};

TEST_F(Sitting, TakesTheSeatBesideTheChairFacingItsWayAndStaysIdle) {
    // The chair's frame decides on which side the seat lies and which way the sitter faces: frame
    // 1 puts the seat one tile east, so the chair at (40, 30) is used from (41, 30), with frame 48
    // + 10 = 58.
    struct Case {
        int frame, dx, dy, facing;
    };
    for (const Case &c :
         {Case{0, 0, -1, 0}, Case{1, 1, 0, 48}, Case{2, 0, 1, 16}, Case{3, -1, 0, 32}}) {
        SCOPED_TRACE(c.frame);
        Game_object *ch = place(chair, 40, 30, c.frame);
        Npc_actor *npc = add_actor(walker, 33, 33, 2);
        npc->set_schedule_type(16);
        ASSERT_TRUE(reaches_pose(npc, 10));
        run_for(1000);
        EXPECT_EQ(npc->get_tile(), Tile_position(40 + c.dx, 30 + c.dy, 0));
        EXPECT_EQ(npc->get_framenum(), c.facing + 10);
        auto *s = static_cast<Sit_schedule *>(npc->get_schedule());
        EXPECT_EQ(s->get_chair(), ch);
        // Seated, the NPC asks for nothing more.
        run_for(20000);
        EXPECT_FALSE(npc->in_queue());
        EXPECT_EQ(npc->get_framenum(), c.facing + 10);
        npc->set_schedule_type(Actor::stand_schedule);
        // With true the NPC leaves the map but is not deleted, because the fixture's actors list
        // owns it and frees it later.
        npc->remove_this(true);
        ch->remove_this();
    }
}

TEST_F(Sitting, ATakenOrBlockedSeatIsPassedOverForTheNextChair) {
    for (bool sitter : {false, true}) {
        SCOPED_TRACE(sitter);
        Game_object *near = place(chair, 36, 30, 0); // seat at (36, 29)
        Game_object *far = place(chair, 44, 30, 1);  // seat at (45, 30)
        Game_object *blocker = nullptr;
        Npc_actor *other = nullptr;
        if (sitter) {
            other = add_actor(walker, 36, 29, 3);
            // The sitting pose. The walker shape has no solid flag, so this round is about a seat
            // in use, while the post in the other round blocks the tile.
            other->set_frame(10);
        } else {
            blocker = place(post, 36, 29);
        }
        Npc_actor *npc = add_actor(walker, 34, 31, 2);
        npc->set_schedule_type(5);
        ASSERT_TRUE(reaches_pose(npc, 10));
        EXPECT_EQ(npc->get_tile(), Tile_position(45, 30, 0));
        EXPECT_EQ(static_cast<Sit_schedule *>(npc->get_schedule())->get_chair(), far);
        npc->set_schedule_type(Actor::stand_schedule);
        npc->remove_this(true);
        if (other)
            other->remove_this(true);
        if (blocker)
            blocker->remove_this();
        near->remove_this();
        far->remove_this();
    }
}

TEST_F(Sitting, AChairMovedOrTakenAwayOnTheWayIsNotSatOn) {
    Item_texts texts(3000);
    for (bool deleted : {false, true}) {
        SCOPED_TRACE(deleted);
        Game_object *ch = place(chair, 50, 30, 2);
        // The spare is farther from the NPC at (36, 30) than the first chair, 16 rows against 14
        // columns, so the NPC sets out for the first one.
        Game_object *spare = deleted ? place(chair, 44, 46, 2) : nullptr;
        Npc_actor *npc = add_actor(walker, 36, 30, 2);
        npc->set_schedule_type(16);
        run_for(600);
        ASSERT_NE(npc->get_tile().tx, 36);
        if (deleted) {
            // Taken off the map and then deleted while the NPC is walking to it, so the schedule
            // must not go on using its pointer to the chair.
            ch->remove_this(true);
            delete ch;
        } else
            ch->move(50, 34, 0);
        std::vector<std::string> said;
        // The condition is asked before each 50 ms step, so it collects the texts as it goes and
        // stops at the first one.
        run_until([&] {
            for (const std::string &s : texts_over(npc))
                said.push_back(s);
            return !said.empty();
        });
        EXPECT_TRUE(said_one_of(said, 2800, 2804));
        EXPECT_NE(pose(npc), 10);
        // The NPC tries again: the moved chair where it stands now, or
        // another one for the one taken away.
        ASSERT_TRUE(reaches_pose(npc, 10, 60000));
        EXPECT_EQ(npc->get_tile(), deleted ? Tile_position(44, 47, 0) : Tile_position(50, 35, 0));
        npc->set_schedule_type(Actor::stand_schedule);
        npc->remove_this(true);
        if (spare)
            spare->remove_this();
        if (!deleted)
            ch->remove_this();
        gwin->get_effects()->remove_all_text();
    }
}

TEST_F(Sitting, WithoutAChairTheNpcAsksAgainEveryFiveSeconds) {
    Npc_actor *npc = add_actor(walker, 36, 30, 2);
    npc->set_schedule_type(16);
    EXPECT_TRUE(npc->in_queue());
    run_for(4900);
    EXPECT_EQ(npc->get_tile(), Tile_position(36, 30, 0));
    // Placed 100 ms before the five seconds are up, so the next search finds it. Frame 3 has its
    // seat on the west side, at (38, 30).
    Game_object *ch = place(chair, 39, 30, 3);
    ASSERT_TRUE(reaches_pose(npc, 10, 10000));
    EXPECT_EQ(npc->get_tile(), Tile_position(38, 30, 0));
    EXPECT_EQ(npc->get_framenum(), 32 + 10);
    npc->set_schedule_type(Actor::stand_schedule);
    ch->remove_this();
}

TEST_F(Sitting, DeskWorkSitsAtTheChairNearestTheDeskAndWorks) {
    Npc_actor *npc = add_actor(walker, 36, 30, 2);
    npc->set_schedule_type(30);
    auto *s = static_cast<Desk_schedule *>(npc->get_schedule());
    // The NPC keeps this schedule while it waits for furniture, so s stays valid until the type is
    // changed at the end.
    EXPECT_EQ(s->get_chair(), nullptr); // no desk
    Game_object *d = place(desk, 50, 30);
    Game_object *ch = place(chair, 50, 33, 0); // seat at (50, 32)
    place(chair, 30, 30, 0);                   // nearer the NPC, far from the desk
    ASSERT_TRUE(reaches_pose(npc, 10, 10000));
    EXPECT_EQ(s->get_chair(), ch);
    EXPECT_EQ(npc->get_tile(), Tile_position(50, 32, 0));
    // At work: it stands, bends and sits again now and then.
    bool stood = false;
    // An assignment, not a comparison: stood keeps the last result, so it tells afterwards whether
    // the pose was seen or the time ran out.
    run_until([&] { return stood = pose(npc) == 0; }, 20000);
    EXPECT_TRUE(stood);
    EXPECT_TRUE(reaches_pose(npc, 10, 1000));
    // The chair taken away: the NPC looks for another one near the desk.
    ch->remove_this();
    EXPECT_EQ(s->get_chair(), nullptr);
    npc->set_schedule_type(Actor::stand_schedule);
    d->remove_this();
}

TEST_F(Sitting, AnInnGuestEatsTheFoodBesideItAndAsksForMore) {
    Item_texts texts(3000);
    place(chair, 40, 30, 2);
    Npc_actor *npc = add_actor(walker, 36, 30, 2);
    npc->set_schedule_type(26);
    ASSERT_TRUE(reaches_pose(npc, 10));
    Schedule *s = npc->get_schedule();
    std::vector<std::string> said;
    // Steps are called directly and no time passes. Not every step need speak, so forty are run;
    // clearing the texts before each keeps one text from being collected twice.
    for (int i = 0; i < 40; i++) {
        gwin->get_effects()->remove_all_text();
        s->next_step();
        for (const std::string &t : texts_over(npc))
            said.push_back(t);
    }
    EXPECT_TRUE(said_one_of(said, 1056, 1060));
    EXPECT_FALSE(said_one_of(said, 1061, 1064));
    Game_object *dish = place(food, 41, 32);
    said.clear();
    int steps = 0;
    Object_vector left;
    // The seat is at (40, 31) and the dish at (41, 32), within the 2 tiles searched. The loop ends
    // once no food is found, so no step runs without food and only the texts for eating may turn
    // up. dish is not used after this, as eating may have removed it.
    for (; steps < 200 && npc->find_nearby(left, food, 2, 0) > 0; steps++) {
        left.clear();
        gwin->get_effects()->remove_all_text();
        s->next_step();
        for (const std::string &t : texts_over(npc))
            said.push_back(t);
    }
    EXPECT_LT(steps, 200); // eaten
    EXPECT_TRUE(said_one_of(said, 1061, 1064));
    EXPECT_FALSE(said_one_of(said, 1056, 1060));
    (void)dish;
    npc->set_schedule_type(Actor::stand_schedule);
}

class Sleeping : public Rest_world {
protected:
    Sleep_schedule *sleep(Actor *npc) {
        // The pointer returned is good only until the NPC's schedule type changes, which destroys
        // the schedule.
        npc->set_schedule_type(Actor::sleep_schedule);
        return static_cast<Sleep_schedule *>(npc->get_schedule());
    }
};

TEST_F(Sleeping, GoesToTheBedLiesInItAndGetsUpOntoTheFloor) {
    Game_object *b = place(bed, 50, 40, 3);
    Npc_actor *npc = add_actor(walker, 40, 40, 2);
    Sleep_schedule *s = sleep(npc);
    ASSERT_TRUE(reaches_pose(npc, Actor::lying_frame));
    EXPECT_EQ(s->get_state(), 2);
    EXPECT_EQ(npc->get_framenum(), 32 + Actor::lying_frame); // facing west
    EXPECT_EQ(npc->get_tile(), Tile_position(50, 40, 0));
    EXPECT_EQ(b->get_framenum(), 4);
    // Copied now, because s is gone once the type changes below, and the place where the NPC gets
    // up is checked after that.
    const Tile_position floor = s->get_floorloc();
    EXPECT_LE(floor.distance(Tile_position(49, 39, 0)), 3);
    run_for(20000);
    EXPECT_FALSE(npc->in_queue()); // lying costs nothing
    // Waiting keeps it in bed; another schedule gets it up.
    npc->set_schedule_type(Actor::wait_schedule);
    EXPECT_EQ(npc->get_tile(), Tile_position(50, 40, 0));
    EXPECT_EQ(pose(npc), Actor::lying_frame);
    sleep(npc);
    npc->set_schedule_type(Actor::stand_schedule);
    EXPECT_EQ(npc->get_framenum(), 0);
    EXPECT_EQ(b->get_framenum(), 3);
    EXPECT_LE(npc->get_tile().distance(floor), 6);
    EXPECT_NE(npc->get_tile(), Tile_position(50, 40, 0));
}

TEST_F(Sleeping, WithoutABedOrOnTheFloorAlreadyTheNpcLiesWhereItIs) {
    for (bool lying : {false, true}) {
        SCOPED_TRACE(lying);
        Npc_actor *npc = add_actor(walker, 40, 40, 2);
        // On its feet the NPC lies down with its facing kept, 16 plus the pose. Already lying, it
        // stays put although a bed stands ten tiles away.
        npc->set_frame(lying ? 32 + Actor::lying_frame : 16);
        if (lying)
            place(bed, 50, 40, 3);
        Sleep_schedule *s = sleep(npc);
        EXPECT_EQ(npc->get_framenum(), lying ? 32 + Actor::lying_frame : 16 + Actor::lying_frame);
        EXPECT_EQ(s->get_state(), 0);
        run_for(5000);
        EXPECT_EQ(npc->get_tile(), Tile_position(40, 40, 0));
        EXPECT_FALSE(npc->in_queue());
        npc->set_schedule_type(Actor::stand_schedule);
        EXPECT_EQ(npc->get_framenum(), 0);
        EXPECT_EQ(npc->get_tile(), Tile_position(40, 40, 0));
        npc->remove_this(true);
    }
}

TEST_F(Sleeping, TwoInADoubleBedTheLastToLeaveMakesIt) {
    Game_object *b = place(bed, 50, 40, 3);
    Npc_actor *first = add_actor(walker, 40, 40, 2);
    Npc_actor *second = add_actor(walker, 40, 44, 3);
    sleep(first);
    ASSERT_TRUE(reaches_pose(first, Actor::lying_frame));
    sleep(second);
    ASSERT_TRUE(reaches_pose(second, Actor::lying_frame));
    EXPECT_EQ(second->get_tile(), Tile_position(50, 40, 0));
    EXPECT_EQ(b->get_framenum(), 4);
    // The second sleeper is still in the bed, so its frame must stay at 4; it goes back to 3 when
    // nobody is left.
    first->set_schedule_type(Actor::stand_schedule);
    EXPECT_EQ(b->get_framenum(), 4);
    second->set_schedule_type(Actor::stand_schedule);
    EXPECT_EQ(b->get_framenum(), 3);
}

TEST_F(Sleeping, ABedTakenAwayOnTheWayOrUnderTheSleeper) {
    for (bool lying : {false, true}) {
        SCOPED_TRACE(lying);
        Game_object *b = place(bed, 50, 40, 3);
        Npc_actor *npc = add_actor(walker, 40, 40, 2);
        Sleep_schedule *s = sleep(npc);
        if (lying)
            ASSERT_TRUE(reaches_pose(npc, Actor::lying_frame));
        else
            run_for(600);
        // Read while the bed exists and the schedule is installed. A sleeper whose bed is gone
        // must get up on exactly this tile.
        const Tile_position floor = s->get_floorloc();
        b->remove_this(true);
        // The schedule has to notice the deletion, since get_bed is asked right after it and must
        // give null and not the old pointer.
        delete b;
        EXPECT_EQ(s->get_bed(), nullptr);
        if (!lying) {
            // No bed any more: it lies down where the walk ends.
            ASSERT_TRUE(reaches_pose(npc, Actor::lying_frame));
            EXPECT_NE(npc->get_tile(), Tile_position(50, 40, 0));
        }
        npc->set_schedule_type(Actor::stand_schedule);
        EXPECT_EQ(npc->get_framenum(), 0);
        if (lying) {
            EXPECT_EQ(npc->get_tile(), floor);
        }
        npc->remove_this(true);
    }
}

TEST_F(Sleeping, AScriptSendsTheNpcToAnotherBed) {
    place(bed, 44, 40, 3);
    Game_object *other = place(bed, 60, 50, 5);
    Npc_actor *npc = add_actor(walker, 40, 40, 2);
    Sleep_schedule *s = sleep(npc);
    // Called before the NPC has reached the nearer bed at (44, 40). State 0 starts the trip
    // afresh, and the chosen bed goes from frame 5 to 6, one up like the 3 to 4 of the other beds.
    s->use_object(other);
    EXPECT_EQ(s->get_state(), 0);
    ASSERT_TRUE(reaches_pose(npc, Actor::lying_frame));
    EXPECT_EQ(npc->get_tile(), Tile_position(60, 50, 0));
    EXPECT_EQ(other->get_framenum(), 6);
}

} // namespace
