/*
 * Draws NPCs into the test world's window buffer and reads pixels, weapon offsets and dirty
 * rectangles back. The fixture builds the shapes first and then gives body and sword frames their
 * hand offsets; a test places an actor, arms it and paints or queries it. The combat flag, the
 * game part and the virtual clock outlive a single test, so they are put back afterwards. The last
 * test follows painting into the time queue, where a dormant NPC gets its next turn.
 */
#include <gtest/gtest.h>

#include "actors/actors.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "objects/iregobj.h"
#include "schedules/schedule.h"
#include "shapes/shapeinf.h"
#include "shapes/shapeman.h"
#include "support/world/world_fixture.h"
#include "video/ibuf.h"
#include "video/ibuf8.h"

namespace {

// The two bodies get no picture of their own here, so body_colour has to match the fixture's
// default picture. The three colours must differ, or a pixel check could not tell body, blade and
// invisibility apart.
enum {
    person = 500,
    handless = 501, // a body without a hand table
    sword = 510,
    body_colour = 7,
    blade_colour = 9,
    invisible_colour = 42
};

struct Idle_schedule : Schedule {
    using Schedule::Schedule;
    // Doing nothing keeps the NPC from queueing itself again, so the wake-up test can see the
    // queue entry run out.
    void next_step() override {}
};

class Actor_painting : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        w.shape(person);
        w.shape(handless);
        for (int f = 0; f < 4; f++)
            w.shape(sword).rle.push_back(World_fixture::box(4, 4, blade_colour));
        w.build();
        mark_superchunks_read(w.gwin()->get_map());
        Shape_manager *sm = w.sman();
        // Body frames 0, 6 and 22 share the hand position (10, 20), so differences between the
        // expected offsets come from the sword's frame and from mirroring.
        sm->get_info(person).set_weapon_offset(0, 10, 20);
        sm->get_info(person).set_weapon_offset(6, 10, 20);
        sm->get_info(person).set_weapon_offset(22, 10, 20); // east and south
        // Sword frames 1, 2 and 3 have a hand position. Frame 4 is left without one on purpose:
        // the south swing pose asks for it and must report no weapon.
        sm->get_info(sword).set_weapon_offset(1, 13, 25);
        sm->get_info(sword).set_weapon_offset(2, 20, 20);
        sm->get_info(sword).set_weapon_offset(3, 14, 21);
        set_weapon_damage(sm, sword, 4);
    }
    // The queue is emptied before the clock returns to real time, because its entries were timed
    // on the virtual clock.
    void TearDown() override {
        w.gwin()->get_tqueue()->clear();
        w.gwin()->set_in_combat(false);
        Quarn_Game = FIRST_GAME_PART;
        Ticks::use_real();
    }
    Game_object *arm(Actor &a) {
        // The actor holds the blade once it is readied in spot 3; a test that takes it out again
        // has to delete it.
        Game_object *blade = new Ireg_game_object(sword, 0, 0, 0);
        EXPECT_TRUE(a.add_readied(blade, 3));
        return blade;
    }
    unsigned char pixel(int x, int y) {
        Image_buffer8 *ib = w.gwin()->get_win_ib8();
        // Rows are a line width apart, which need not equal the visible width. Nothing checks the
        // bounds, so x and y must lie inside the window.
        return ib->get_bits()[y * ib->get_line_width() + x];
    }
    World_fixture w;
};

TEST_F(Actor_painting, WeaponOffsetIsTheDifferenceOfTheHands) {
    Npc_actor npc("", person, 3);
    int dx = 0, dy = 0, wf = 0;
    EXPECT_FALSE(npc.weapon_in_hand_offset(dx, dy, wf)); // nothing in hand
    arm(npc);
    ASSERT_TRUE(npc.weapon_in_hand_offset(dx, dy, wf));
    // Sword hand minus body hand: 13 - 10 = 3 across and 25 - 20 = 5 down.
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, 5);
    EXPECT_EQ(wf, 1);
    // Mirrored frames exchange the offsets and draw the weapon mirrored.
    npc.set_frame(0x20);
    ASSERT_TRUE(npc.weapon_in_hand_offset(dx, dy, wf));
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, 3);
    // Weapon frame 1 with the mirror bit 0x20 added.
    EXPECT_EQ(wf, 0x21);
    Npc_actor other("", handless, 4);
    arm(other);
    EXPECT_FALSE(other.weapon_in_hand_offset(dx, dy, wf));
}

TEST_F(Actor_painting, SwingPosesInCombatTurnTheWeapon) {
    Npc_actor npc("", person, 3);
    arm(npc);
    struct Case {
        int frame;
        bool combat;
        int wf, dx, dy;
    };
    // The frame number splits into the mirror bit 0x20 and the frame below it: 0x36 is 0x20 + 22,
    // a pose with a hand position. Fighting east picks sword frame 3, whose offset (14 - 10, 21 -
    // 20) = (4, 1) is exchanged to (1, 4). West is 0x20 + 6: frame 2 gives (10, 0), exchanged to
    // (0, 10), and 2 + 32 = 34.
    const Case cases[] = {
        {0x36, false, 0x21, 5, 3}, // east, not fighting: held up, mirrored
        {0x36, true, 3, 1, 4},     // east: frame 3, mirrored offsets
        {0x06, true, 2, 10, 0},    // north: frame 2
        {0x16, true, 4, 0, 0},     // south: frame 4 has no hand
        {0x26, true, 34, 0, 10},   // west: frame 2 mirrored
    };
    for (const Case &c : cases) {
        npc.set_frame(c.frame);
        w.gwin()->set_in_combat(c.combat);
        int dx = 0, dy = 0, wf = 0;
        bool found = npc.weapon_in_hand_offset(dx, dy, wf);
        // The row with wf 4 is the one expected to fail, so its offsets are never compared.
        EXPECT_EQ(found, c.wf != 4) << c.frame;
        if (!found)
            continue;
        EXPECT_EQ(wf, c.wf) << c.frame;
        EXPECT_EQ(dx, c.dx) << c.frame;
        EXPECT_EQ(dy, c.dy) << c.frame;
    }
}

TEST_F(Actor_painting, BodyAndWeaponArePaintedAndTheWeaponAreaKept) {
    Npc_actor npc("", person, 3);
    npc.move(20, 20, 0);
    arm(npc);
    int x, y;
    w.gwin()->get_shape_location(&npc, x, y);
    npc.paint();
    EXPECT_EQ(pixel(x, y), body_colour);
    EXPECT_EQ(pixel(x - 7, y - 7), body_colour);
    // The location is the bottom right pixel of the 8 x 8 body. The 4 x 4 blade ends at offset (3,
    // 5) and so starts at (0, 2), which is also the corner of the weapon rectangle below, relative
    // to the actor.
    EXPECT_EQ(pixel(x + 3, y + 5), blade_colour);
    EXPECT_EQ(pixel(x, y + 2), blade_colour);
    EXPECT_EQ(npc.get_weapon_rect(), Rectangle(0, 2, 4, 4));
    // Without a weapon the area goes.
    Game_object *blade = npc.object_in_spot(3);
    npc.remove(blade);
    delete blade;
    npc.paint();
    EXPECT_EQ(npc.get_weapon_rect().w, 0);
    npc.remove_this(true);
}

TEST_F(Actor_painting, InvisibleActorsGoThroughTheInvisibilityTable) {
    // Only entry 0 of the table is set, and both pixels must come out as 42: the lookup goes by
    // the colour already in the window, not by the body's 7 or the blade's 9.
    w.sman()->get_invis_xform().colors[0] = invisible_colour;
    Npc_actor npc("", person, 3);
    npc.move(20, 20, 0);
    arm(npc);
    // The qualified call skips virtual dispatch, so the flag is set by the base class version
    // alone.
    npc.Container_game_object::set_flag(Actor::invisible);
    int x, y;
    w.gwin()->get_shape_location(&npc, x, y);
    npc.paint();
    EXPECT_EQ(pixel(x, y), invisible_colour);
    EXPECT_EQ(pixel(x + 3, y + 5), invisible_colour);
    npc.remove_this(true);
}

TEST_F(Actor_painting, FlagSixteenHidesActorsInTheFirstPartOnly) {
    for (int part : {FIRST_GAME_PART, SECOND_GAME_PART}) {
        Quarn_Game = part;
        // Wipes the previous pass, so that a 0 at the actor's place means nothing was drawn in
        // this one.
        w.gwin()->get_win_ib8()->fill_all(0);
        Npc_actor npc("", person, 3);
        npc.move(20, 20, 0);
        npc.Container_game_object::set_flag(Actor::stops_action);
        int x, y;
        w.gwin()->get_shape_location(&npc, x, y);
        npc.draw();
        EXPECT_EQ(pixel(x, y), part == FIRST_GAME_PART ? 0 : body_colour) << part;
        npc.remove_this(true);
    }
}

TEST_F(Actor_painting, OutlineShowsTheStrongestStatus) {
    struct Case {
        bool hit, poisoned, cursed, protection;
        int outline;
    };
    // Each row after the second drops the strongest status of the row above, which gives the order
    // hit, poisoned, cursed, protection. With no status the answer is -1.
    const Case cases[] = {
        {false, false, false, false, -1},
        {true, true, true, true, Shape_manager::HIT_PIXEL},
        {false, true, true, true, Shape_manager::POISON_PIXEL},
        {false, false, true, true, Shape_manager::CURSED_PIXEL},
        {false, false, false, true, Shape_manager::PROTECT_PIXEL},
    };
    for (const Case &c : cases) {
        Npc_actor npc("", person, 3);
        npc.set_property(Actor::strength, 20);
        npc.set_property(Actor::health, 20);
        if (c.hit)
            npc.reduce_health(1);
        if (c.poisoned)
            npc.Container_game_object::set_flag(Actor::poisoned);
        if (c.cursed)
            npc.Container_game_object::set_flag(Actor::cursed);
        if (c.protection)
            npc.Container_game_object::set_flag(Actor::protection);
        EXPECT_EQ(npc.status_outline(), c.outline);
        // The NPC lives on the stack, so whatever this pass queued must go before it is destroyed.
        w.gwin()->get_tqueue()->clear();
    }
}

TEST_F(Actor_painting, DirtyAreaCoversTheWeapon) {
    Npc_actor npc("", person, 3);
    npc.move(20, 20, 0);
    // The offset becomes 40 - 10 = 30 across and 0 down, which puts the blade well clear of the
    // body and lets it alone decide the right edge.
    w.sman()->get_info(sword).set_weapon_offset(1, 40, 20); // far to the right
    arm(npc);
    w.gwin()->clear_dirty();
    ASSERT_TRUE(npc.add_dirty_area(true));
    int x, y;
    w.gwin()->get_shape_location(&npc, x, y);
    const Rectangle &d = w.gwin()->get_dirty();
    // The weapon's box (x + 30 - 3 .. x + 30) grown by 4.
    EXPECT_EQ(d.x + d.w, x + 30 + 1 + 4);
    EXPECT_LE(d.y, y - 7 - 5);
    // A frame change marks both pictures.
    w.gwin()->clear_dirty();
    // This shape has a picture for frame 0 only, so the dirty area must come from the picture
    // being left.
    npc.change_frame(1);
    EXPECT_EQ(npc.get_framenum(), 1);
    EXPECT_TRUE(w.gwin()->is_dirty());
    // An actor out of view adds nothing, nor one without a picture.
    npc.change_frame(0);
    npc.move(2000, 2000, 0);
    // Clearing comes after the move, so that only the call under test could mark anything.
    w.gwin()->clear_dirty();
    EXPECT_FALSE(npc.add_dirty_area(true));
    EXPECT_FALSE(w.gwin()->is_dirty());
    npc.move(20, 20, 0);
    npc.set_frame(5); // the shape has one frame
    w.gwin()->clear_dirty();
    EXPECT_FALSE(npc.add_dirty_area(true));
    EXPECT_FALSE(w.gwin()->is_dirty());
    npc.remove_this(true);
}

TEST_F(Actor_painting, PaintingWakesADormantNpcUnlessItWalksInFormation) {
    current_ticks = Ticks::now();
    for (bool follower : {false, true}) {
        Npc_actor npc("", person, 3);
        // The schedule is set off the map, so the NPC waits dormant.
        int type = follower ? Actor::follow_avatar_schedule : Actor::loiter_schedule;
        npc.set_schedule_type(type, std::make_unique<Idle_schedule>(&npc));
        if (follower)
            npc.set_party_id(0);
        npc.move(20, 20, 0);
        ASSERT_TRUE(npc.is_dormant());
        npc.paint();
        // The follower stays dormant and unqueued, yet painting still registers it as nearby.
        EXPECT_EQ(npc.is_dormant(), follower);
        EXPECT_EQ(npc.in_queue(), !follower);
        EXPECT_TRUE(npc.is_nearby());
        if (!follower) {
            // The wake-up is due 500 ms after painting: at 499 the entry must still wait, and one
            // more millisecond lets it run.
            Ticks::advance(499);
            w.gwin()->get_tqueue()->activate(Ticks::now());
            EXPECT_TRUE(npc.in_queue());
            Ticks::advance(1);
            w.gwin()->get_tqueue()->activate(Ticks::now());
            EXPECT_FALSE(npc.in_queue());
        }
        npc.remove_this(true);
    }
}

} // namespace
