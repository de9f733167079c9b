// The mouse pointer over a window without a display, with the demo's
// pointer shapes and a scripted mouse.
#include "input/mouse.h"

#include <gtest/gtest.h>

#include <string>

#include "actors/actors.h"
#include "cheats/cheat.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "files/utils.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "objects/barge.h"
#include "schedules/combat.h"
#include "support/world/world_fixture.h"
#include "video/ibuf8.h"
#include "video/input.h"

namespace {

// Ignores the events it is sent, so the actor stays where the test puts it.
struct Test_actor : Actor {
    using Actor::Actor;
    void handle_event(uint32_t, intptr_t) override {}
};

const int body = 100;

class Pointer : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is made virtual before the world is built, and the body shape is declared
        // before build() uses the declarations.
        Ticks::use_virtual(1000);
        w.shape(body);
        w.build(320, 200);
        gw = w.gwin();
        // The pointer shapes are found through <STATIC>, so the key must be set before a test
        // makes its Mouse_pointer.
        add_path_key("<STATIC>", std::string(QUARN_DEMO_DIR) + "/static");
        set_input_source(&input);
    }
    void TearDown() override {
        // The input source and the path key are global. The source is detached here because input
        // is destroyed with the fixture.
        set_input_source(nullptr);
        clear_path_key("<STATIC>");
        Ticks::use_real();
    }
    World_fixture w;
    Game_window *gw = nullptr;
    Scripted_input input;
};

TEST_F(Pointer, AMissingFrameShowsTheNearestLowerOneAndKeepsItsNumber) {
    Mouse_pointer mp(gw);
    EXPECT_EQ(mp.get_framenum(), 10);
    mp.select_frame(50); // the file has 48 frames
    // The number asked for is kept although the last frame in the file is 47; only the drawing
    // falls back to a lower one.
    EXPECT_EQ(mp.get_framenum(), 50);
    mp.move_to(100, 50);
    mp.draw();
    EXPECT_TRUE(mp.is_onscreen());
}

TEST_F(Pointer, MovingPastTheEdgeStopsAtItAndWarpsTheMouse) {
    Mouse_pointer mp(gw);
    // The window is 320 x 200, so the last pixel is (319, 199). Both coordinates are out of range,
    // yet the mouse is warped only once.
    mp.move_to(320, 250);
    EXPECT_EQ(mp.get_mousex(), 319);
    EXPECT_EQ(mp.get_mousey(), 199);
    EXPECT_EQ(input.warps, 1);
    mp.move_to(10, 10);
    // Still 1: a position inside the window moves the pointer without touching the mouse.
    EXPECT_EQ(input.warps, 1);
}

TEST_F(Pointer, DrawingAndHidingLeaveThePixelsAsTheyWere) {
    Mouse_pointer mp(gw);
    mp.select_frame(0);
    Image_buffer8 *ib = gw->get_win_ib8();
    // An even background of 33 makes any pixel that hide() fails to put back stand out.
    ib->fill8(33, 320, 200, 0, 0);
    mp.move_to(50, 40);
    mp.draw();
    EXPECT_EQ(ib->get_pixel8(50, 40), 15); // the hand's tip
    mp.hide();
    EXPECT_FALSE(mp.is_onscreen());
    // 30 x 30 pixels round the tip at (50, 40), to catch leftovers beside the shape as well as
    // under it.
    for (int y = 30; y < 60; ++y)
        for (int x = 40; x < 70; ++x)
            ASSERT_EQ(ib->get_pixel8(x, y), 33) << x << "," << y;
    // After hiding, the area to be shown again is the box the pointer covered.
    EXPECT_EQ(mp.get_dirty(), mp.get_box());
}

TEST_F(Pointer, TheArrowShowsHowFarAndFastTheAvatarWalks) {
    Test_actor avatar("", body);
    gw->set_scroll_corner(0, 0);
    // Tiles are 8 pixels wide and the position is the tile's last pixel: 20 * 8 + 7 = 167 and 12 *
    // 8 + 7 = 103.
    avatar.move(20, 12, 0); // on screen at (167, 103)
    gw->set_main_actor(&avatar);
    const int delay = gw->get_frame_delay();
    // The mouse is due east of the avatar at 3, 77 or 138 pixels. The frame is a base for the
    // distance, 8, 16 or 24, plus the direction clockwise from north, east being 2: 10, 18, 26. In
    // combat the bases are 32 and 40. Speed is a delay, so smaller is faster; with a frame delay
    // of 100 the values are 100, 50, 25 and, for the far combat walk, 75.
    const struct {
        int x;
        bool combat;
        int frame, speed;
    } cases[] = {{170, false, 10, delay},
                 {244, false, 18, delay / 2},
                 {305, false, 26, delay / 4},
                 {305, true, 42, delay * 100 / 133},
                 {170, true, 34, delay}};
    for (const auto &c : cases) {
        // A new pointer for each case, so that no frame or speed carries over.
        Mouse_pointer mp(gw);
        gw->set_in_combat(c.combat);
        mp.move_to(c.x, 103);
        mp.pick_direction_cursor();
        EXPECT_EQ(mp.get_framenum(), c.frame) << c.x;
        EXPECT_EQ(mp.get_avatar_speed(), c.speed) << c.x;
    }
    gw->set_in_combat(false);
    // An avatar that may not move gets the hand, frame 0, where the same distance gave the long
    // arrow before.
    avatar.set_flag(Actor::dont_move_flag);
    Mouse_pointer mp(gw);
    mp.move_to(305, 103);
    mp.pick_direction_cursor();
    EXPECT_EQ(mp.get_framenum(), 0);
    // The window must let go of the avatar before it is destroyed at the end of the test.
    gw->set_main_actor(nullptr);
    avatar.remove_this(true);
}

// What else the pointer shows: a foe already fighting makes the far walk a
// hurried one (unless god mode fears nobody), the map editor shows its
// mode, a paused fight its own arrow, and open gumps the hand while they
// hold the game.
TEST_F(Pointer, FoesTheEditorPausesAndGumpsChooseTheFrame) {
    mark_superchunks_read(gw->get_map());
    Test_actor avatar("", body);
    gw->set_scroll_corner(0, 0);
    avatar.move(20, 12, 0); // on screen at (167, 103)
    gw->set_main_actor(&avatar);
    gw->set_camera_actor(&avatar);
    Npc_actor foe("", body, 5);
    foe.move(30, 12, 0);
    foe.set_alignment(2);
    foe.set_schedule_type(Actor::combat_schedule);
    gw->add_nearby_npc(&foe);
    auto *fight = dynamic_cast<Combat_schedule *>(foe.get_schedule());
    ASSERT_NE(fight, nullptr);
    Gump_manager *gm = gw->get_gump_man();
    Gump gump(nullptr, 0, 0, 0);
    const int delay = gw->get_frame_delay();
    const int hurried = delay * 100 / 133;
    // The order counts: the four editor values must stay together and ascending, as the edit mode
    // is computed as setup - editor0 and the editor is switched on by a range check.
    enum Setup {
        plain,
        fighting,
        fighting_god,
        fighting_dead,
        editor0,
        editor1,
        editor2,
        editor3,
        paused,
        gump_holds,
        gump_runs
    };
    // The mouse stays at the far position throughout, so 26 with delay / 4 is the answer when
    // nothing interferes. Any other frame or speed comes from the setup.
    const struct {
        Setup setup;
        int frame, speed;
    } cases[] = {
        {plain, 26, delay / 4},         {fighting, 18, hurried},   {fighting_god, 26, delay / 4},
        {fighting_dead, 26, delay / 4}, {editor0, 0, delay},       {editor1, 36, delay},
        {editor2, 40, delay},           {editor3, 2, delay},       {paused, 32, delay},
        {gump_holds, 0, delay},         {gump_runs, 26, delay / 4}};
    for (const auto &c : cases) {
        const bool fights =
            c.setup == fighting || c.setup == fighting_god || c.setup == fighting_dead;
        // One foe and one combat schedule serve all cases, so the battle is started only if an
        // earlier case has not done it.
        if (fights && !fight->get_music_done())
            fight->start_battle();
        cheat.set_god_mode(c.setup == fighting_god);
        if (c.setup == fighting_dead)
            foe.set_flag(Actor::dead);
        else
            foe.clear_flag(Actor::dead);
        // Outside the fighting cases the same foe is made neutral, or its running battle would
        // hurry the walk there too.
        foe.set_alignment(fights ? 2 : 0);
        cheat.set_map_editor(c.setup >= editor0 && c.setup <= editor3);
        cheat.set_edit_mode(c.setup - editor0);
        Combat_schedule::paused = c.setup == paused;
        if (c.setup == gump_holds || c.setup == gump_runs)
            gm->append_gump(&gump);
        // With this set an open gump no longer holds the game, and the walking arrow comes back.
        gm->set_dont_pause(c.setup == gump_runs);
        Mouse_pointer mp(gw);
        mp.move_to(305, 103);
        mp.pick_direction_cursor();
        EXPECT_EQ(mp.get_framenum(), c.frame) << c.setup;
        EXPECT_EQ(mp.get_avatar_speed(), c.speed) << c.setup;
        gm->remove_gump(&gump);
    }
    // Cheat settings, the combat pause and the gump manager's setting outlast this test, so they
    // are put back by hand.
    cheat.set_god_mode(false);
    cheat.set_map_editor(false);
    cheat.set_edit_mode(0);
    Combat_schedule::paused = false;
    gm->set_dont_pause(false);
    gw->remove_nearby_npc(&foe);
    foe.set_schedule_type(Actor::stand_schedule);
    foe.remove_this(true);
    gw->set_camera_actor(nullptr);
    gw->set_main_actor(nullptr);
    avatar.remove_this(true);
}

// On a moving barge the arrow points from the barge's centre.
TEST_F(Pointer, OnABargeTheArrowStartsAtItsCentre) {
    mark_superchunks_read(gw->get_map());
    Test_actor avatar("", body);
    gw->set_scroll_corner(0, 0);
    avatar.move(20, 12, 0); // on screen at (167, 103)
    gw->set_main_actor(&avatar);
    // At 4 x 4 tiles the centre lies two tiles, 16 pixels, left of and above the corner: (247 -
    // 16, 103 - 16) = (231, 87).
    auto *barge = new Barge_object(body, 0, 0, 0, 0, 4, 4, 0);
    barge->move(30, 12, 0); // its corner at (247, 103), its centre at (231, 87)
    Mouse_pointer mp(gw);
    mp.move_to(231, 20);
    // From the avatar the mouse is 64 pixels right and 83 up: far (24) and north-east (1), frame
    // 25. From the barge's centre it is 67 straight up: middle (16) and north (0), frame 16.
    mp.pick_direction_cursor();
    EXPECT_EQ(mp.get_framenum(), 25); // north-east and far, from the avatar
    gw->set_moving_barge(barge);
    mp.pick_direction_cursor();
    EXPECT_EQ(mp.get_framenum(), 16); // straight north, not so far
    gw->set_moving_barge(nullptr);
    gw->set_main_actor(nullptr);
    avatar.remove_this(true);
}

// A window of its own 40 x 30 box, with no gump shape.
struct Box_gump : Gump {
    Box_gump() : Gump(nullptr, 20, 20, 0) {}
    // Lives on the test's stack: leaves the manager's list with the test.
    ~Box_gump() override {
        if (gumpman)
            gumpman->remove_gump(this);
    }
    // Without a shape there are no pixels to test, so the whole box counts as the window.
    bool has_point(int mx, int my) override { return get_rect().has_point(mx, my); }
    Rectangle get_rect() override { return Rectangle(x, y, 40, 30); }
};

// While a window is dragged the pointer is the hand, though no window is
// open meanwhile.
TEST_F(Pointer, ADraggedWindowShowsTheHand) {
    mark_superchunks_read(gw->get_map());
    Test_actor avatar("", body);
    gw->set_scroll_corner(0, 0);
    avatar.move(20, 12, 0);
    gw->set_main_actor(&avatar);
    Box_gump gump;
    Gump_manager *gm = gw->get_gump_man();
    gm->append_gump(&gump);
    // (30, 30) lies inside the box, which spans 20 to 59 across and 20 to 49 down, so the drag
    // takes hold of this window.
    ASSERT_TRUE(gw->begin_drag(30, 30));
    gw->track_drag(40, 40);
    ASSERT_EQ(gw->get_dragging_gump(), &gump);
    // The dragged window has left the open list, so the hand must come from the drag itself; the
    // mouse position alone would give the long arrow.
    ASSERT_FALSE(gm->any_gump_open());
    Mouse_pointer mp(gw);
    mp.move_to(305, 103);
    mp.pick_direction_cursor();
    EXPECT_EQ(mp.get_framenum(), 0);
    // The drag is ended before gump goes out of scope, since the window holds a pointer to it.
    gw->end_drag(40, 40, true);
    gm->remove_gump(&gump);
    gw->set_main_actor(nullptr);
    avatar.remove_this(true);
}

} // namespace
