/*
 * Lets NPCs wait at table or preach in a small world and checks where they go, what they say and
 * what they put down. The waiter tests give an NPC schedule 23 and run the world, most of them
 * with a seated guest, polling the customer and the distance to it to follow a round. The
 * preaching tests mostly set a phase by hand, take one next_step and look at the phase that
 * follows. A podium has to be placed before schedule 28 is given, or the NPC loiters instead.
 */
#include "schedules/waiter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actions.h"
#include "actors/actors.h"
#include "engine/game.h"
#include "rest_fixture.h"
#include "schedules/preach.h"
#include "support/world/item_texts.h"

namespace {

// Everything on the screen (40 x 25 tiles): NPCs off it fall dormant.
class Waiting_at_table : public Rest_world {
protected:
    void SetUp() override {
        Rest_world::SetUp();
        texts = std::make_unique<Item_texts>(3000);
    }
    // Lines on the screen go first and the texts last, so that the texts outlive both the effects
    // and the world.
    void TearDown() override {
        gwin->get_effects()->remove_all_text();
        Rest_world::TearDown();
        texts.reset();
    }
    // A guest seated south of an eating table whose footprint is
    // (28..30, 13..14).
    Npc_actor *seated_guest(bool with_table = true) {
        if (with_table)
            eating = place(table, 30, 14);
        place(chair, 29, 16, 0); // seat at (29, 15)
        Npc_actor *guest = add_actor(walker, 26, 18, 3);
        guest->set_schedule_type(26);
        EXPECT_TRUE(reaches_pose(guest, 10));
        EXPECT_EQ(guest->get_tile(), Tile_position(29, 15, 0));
        return guest;
    }
    // The NPC owns the schedule, so the pointer is good only until another schedule is set.
    Waiter_schedule *waiter(Actor *npc) {
        npc->set_schedule_type(23);
        return static_cast<Waiter_schedule *>(npc->get_schedule());
    }
    int food_near(Actor *a, int dist = 2) {
        Object_vector found;
        return a->find_nearby(found, food, dist, 0);
    }
    // Called at each poll, so a text equal to the last one kept is skipped: polls of t2805, t2805,
    // t2806 leave two entries.
    void record(Actor *a, std::vector<std::string> &said) {
        for (const std::string &t : texts_over(a))
            if (said.empty() || said.back() != t)
                said.push_back(t);
    }
    // Both ends count, and one match is enough; a false result therefore rules out the whole
    // range.
    static bool one_of(const std::vector<std::string> &said, int first, int last) {
        for (const std::string &s : said)
            for (int i = first; i <= last; i++)
                if (s == "t" + std::to_string(i))
                    return true;
        return false;
    }
    std::unique_ptr<Item_texts> texts;
    Game_object *eating = nullptr;
};

TEST_F(Waiting_at_table, FetchesFoodAndPutsItOnAPlateBesideTheGuest) {
    Npc_actor *guest = seated_guest();
    place(table, 14, 8); // no chairs: food is made here
    Npc_actor *npc = add_actor(walker, 20, 10, 2);
    Waiter_schedule *s = waiter(npc);
    run_until([&] { return food_near(guest) > 0; }, 180000);
    EXPECT_EQ(s->prep_table_count(), 1u);
    EXPECT_EQ(s->eating_table_count(), 1u);
    Object_vector plates, foods;
    guest->find_nearby(plates, plate, 2, 0);
    guest->find_nearby(foods, food, 2, 0);
    ASSERT_EQ(plates.size(), 1u);
    ASSERT_EQ(foods.size(), 1u);
    // On the table's edge nearest the guest, on the plate.
    EXPECT_EQ(plates[0]->get_tile(), Tile_position(29, 14, 2));
    // The guest sits at (29, 15) and the table covers rows 13 and 14, which makes (29, 14) the
    // nearest tile. The plate lies at height 2 and the food one above it.
    EXPECT_EQ(foods[0]->get_tile(), Tile_position(29, 14, 3));
    EXPECT_EQ(foods[0]->get_owner(), nullptr);
}

TEST_F(Waiting_at_table, AGuestWithFoodGetsNoSecondPortion) {
    Npc_actor *guest = seated_guest();
    // A guest that does not eat what lies there.
    guest->set_schedule_type(26, std::make_unique<Wait_schedule>(guest));
    // One tile from the guest, so within the 2 that food_near searches. The guest's type number is
    // still 26 although Wait_schedule runs underneath, so the waiter goes on taking it for a
    // customer.
    place(food, 30, 16);
    Npc_actor *npc = add_actor(walker, 20, 10, 2);
    Waiter_schedule *s = waiter(npc);
    std::vector<std::string> said;
    // Several rounds: a line is not shown over one still showing.
    int rounds = 0;
    bool near = false;
    run_until(
        [&] {
            record(npc, said);
            const bool now =
                s->get_customer() == guest && npc->get_tile().distance(guest->get_tile()) < 3;
            // A round ends when the customer is dropped after the waiter stood within 2 tiles of
            // it at the previous poll; near must be updated after this check, or that moment would
            // be missed.
            if (near && !s->get_customer())
                rounds++;
            near = now;
            return rounds >= 6;
        },
        600000);
    const bool served = rounds >= 6;
    EXPECT_TRUE(served);
    EXPECT_EQ(food_near(guest), 1);
    Object_vector plates;
    EXPECT_EQ(guest->find_nearby(plates, plate, 3, 0), 0);
    // With that chance in each round, six rounds without such a line would come to 1 in 4096.
    EXPECT_TRUE(one_of(said, 2805, 2807)); // three times in four
    EXPECT_FALSE(one_of(said, 2808, 2809));
}

TEST_F(Waiting_at_table, WithoutATableNearTheGuestTheFoodStaysInHand) {
    Npc_actor *guest = seated_guest(false);
    Npc_actor *npc = add_actor(walker, 20, 10, 2);
    Waiter_schedule *s = waiter(npc);
    bool served = false;
    run_until(
        [&] {
            served = served || (s->get_customer() == guest &&
                                npc->get_tile().distance(guest->get_tile()) < 3);
            return served && !s->get_customer();
        },
        180000);
    ASSERT_TRUE(served);
    EXPECT_EQ(food_near(guest), 0);
    Game_object *held = npc->get_readied(3);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->get_shapenum(), food);
    // Ending the schedule clears its hands.
    npc->set_schedule_type(Actor::stand_schedule);
    EXPECT_EQ(npc->get_readied(3), nullptr);
}

TEST_F(Waiting_at_table, WithoutGuestsOrTablesItStaysNearWhereItStarted) {
    Npc_actor *npc = add_actor(walker, 20, 10, 2);
    waiter(npc);
    int farthest = 0;
    run_until(
        [&] {
            farthest = std::max(farthest, npc->get_tile().distance(Tile_position(20, 10, 0)));
            // Never true, so the run lasts the full 60000 ticks and each poll updates the greatest
            // distance.
            return false;
        },
        60000);
    EXPECT_LE(farthest, 8);
    // Without this an NPC that never moved would pass the limit above.
    EXPECT_GT(farthest, 0);
}

TEST_F(Waiting_at_table, AGuestDeletedOnTheWayIsForgotten) {
    Npc_actor *guest = seated_guest();
    Npc_actor *npc = add_actor(walker, 20, 10, 2);
    Waiter_schedule *s = waiter(npc);
    run_until([&] { return s->get_customer() == guest; }, 60000);
    ASSERT_EQ(s->get_customer(), guest);
    guest->set_schedule_type(Actor::stand_schedule);
    guest->remove_this(true);
    actors.erase(
        std::find_if(actors.begin(), actors.end(),
                     [guest](const std::unique_ptr<Actor> &p) { return p.get() == guest; }));
    // Already null before the waiter takes another step; the run after it shows that the waiter
    // carries on without the deleted guest.
    EXPECT_EQ(s->get_customer(), nullptr);
    run_for(20000);
    EXPECT_EQ(s->get_customer(), nullptr);
}

class Preaching : public Rest_world {
protected:
    enum {
        podium = 697,
        icon = 724
    };
    void SetUp() override {
        // Eight frames, 0 to 7, cover those the tests place (0, 3, 5 and 6). They are filled in
        // before the base set-up runs.
        for (int s : {podium, icon})
            w.shape(s).rle.assign(8, World_fixture::box(4, 4));
        Rest_world::SetUp();
    }
    void TearDown() override {
        // The game part is a global, and the icon test leaves the second part in it, which would
        // carry over to tests run later.
        Quarn_Game = FIRST_GAME_PART;
        Rest_world::TearDown();
    }
    // Needs a podium on the map: without one the NPC is loitering already when the schedule has
    // been set, and the cast would be to the wrong type.
    Preach_schedule *preach(Actor *npc) {
        npc->set_schedule_type(28);
        return static_cast<Preach_schedule *>(npc->get_schedule());
    }
};

TEST_F(Preaching, WithoutAPodiumThePreacherLoiters) {
    Npc_actor *npc = add_actor(walker, 20, 10, 2);
    npc->set_schedule_type(28);
    EXPECT_EQ(npc->get_schedule_type(), Actor::loiter_schedule);
}

TEST_F(Preaching, StandsAtThePodiumBySideOfItsFrame) {
    struct Case {
        int frame, dx, dy;
    };
    // Offsets are from the podium at (26, 12): frame 0 means (25, 12), frame 6 means (26, 10).
    for (const Case &c : {Case{0, -1, 0}, Case{5, 1, 0}, Case{6, 0, -2}, Case{3, 0, 1}}) {
        SCOPED_TRACE(c.frame);
        Game_object *p = place(podium, 26, 12, c.frame);
        Npc_actor *npc = add_actor(walker, 20, 10, 2);
        Preach_schedule *s = preach(npc);
        EXPECT_EQ(s->get_phase(), 1);
        run_until([&] { return npc->get_tile() == Tile_position(26 + c.dx, 12 + c.dy, 0); }, 20000);
        EXPECT_EQ(npc->get_tile(), Tile_position(26 + c.dx, 12 + c.dy, 0));
        npc->set_schedule_type(Actor::stand_schedule);
        npc->remove_this(true);
        p->remove_this();
    }
}

TEST_F(Preaching, ExhortsAndGoesToListenersWhenThereAreAny) {
    Item_texts texts(3000);
    place(podium, 26, 12, 0);
    Npc_actor *npc = add_actor(walker, 20, 10, 2);
    Preach_schedule *s = preach(npc);
    // Exhorting: gestures, a line, back to the podium's phase.
    npc->replace_action(nullptr);
    s->set_phase(2);
    s->next_step();
    EXPECT_EQ(s->get_phase(), 1);
    EXPECT_NE(npc->get_action(), nullptr);
    const auto said = texts_over(npc);
    ASSERT_EQ(said.size(), 1u);
    // Comparing as strings works because these texts have the same length.
    EXPECT_GE(said[0], "t1027");
    EXPECT_LE(said[0], "t1031");
    // No listener: phase 3 only waits.
    npc->replace_action(nullptr);
    s->set_phase(3);
    s->next_step();
    EXPECT_EQ(s->get_phase(), 0);
    EXPECT_EQ(npc->get_action(), nullptr);
    EXPECT_TRUE(npc->in_queue());
    // A seated listener (not of the party) is walked up to.
    Npc_actor *listener = add_actor(walker, 30, 16, 3);
    listener->set_schedule_type(Actor::stand_schedule);
    Npc_actor *member = add_actor(walker, 22, 14, 4);
    member->set_flag(Actor::in_party);
    member->set_schedule_type(16);
    listener->set_schedule_type(16);
    // Repeated in case the pick is random: the party member has schedule 16 too and must not turn
    // up once.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(s->find_congregant(), listener);
    s->set_phase(3);
    s->next_step();
    EXPECT_EQ(s->get_phase(), 4);
    ASSERT_NE(npc->get_action(), nullptr);
    run_until([&] { return npc->get_tile().distance(listener->get_tile()) <= 1; }, 20000);
    EXPECT_LE(npc->get_tile().distance(listener->get_tile()), 1);
}

TEST_F(Preaching, OnlyTheFirstGamePartGoesToTheIcon) {
    place(podium, 26, 12, 0);
    Npc_actor *npc = add_actor(walker, 20, 10, 2);
    Preach_schedule *s = preach(npc);
    for (int part : {FIRST_GAME_PART, SECOND_GAME_PART}) {
        Quarn_Game = part;
        int icon_trips = 0;
        for (int i = 0; i < 200; i++) {
            // Each pass starts afresh from phase 1 and counts only the phase chosen, so no icon is
            // needed on the map.
            s->set_phase(1);
            s->next_step();
            icon_trips += s->get_phase() == 5;
        }
        if (part == FIRST_GAME_PART)
            EXPECT_GT(icon_trips, 0);
        else
            EXPECT_EQ(icon_trips, 0);
    }
}

} // namespace
