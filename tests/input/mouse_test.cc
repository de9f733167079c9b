// The mouse pointer over a window without a display, with the demo's
// pointer shapes and a scripted mouse.
#include "input/mouse.h"

#include <gtest/gtest.h>

#include <string>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "files/utils.h"
#include "support/world/world_fixture.h"
#include "video/ibuf8.h"
#include "video/input.h"

namespace {

struct Test_actor : Actor {
    using Actor::Actor;
    void handle_event(uint32_t, intptr_t) override {}
};

const int body = 100;

class Pointer : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(1000);
        w.shape(body);
        w.build(320, 200);
        gw = w.gwin();
        add_path_key("<STATIC>", std::string(QUARN_DEMO_DIR) + "/static");
        set_input_source(&input);
    }
    void TearDown() override {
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
    EXPECT_EQ(mp.get_framenum(), 50);
    mp.move_to(100, 50);
    mp.draw();
    EXPECT_TRUE(mp.is_onscreen());
}

TEST_F(Pointer, MovingPastTheEdgeStopsAtItAndWarpsTheMouse) {
    Mouse_pointer mp(gw);
    mp.move_to(320, 250);
    EXPECT_EQ(mp.get_mousex(), 319);
    EXPECT_EQ(mp.get_mousey(), 199);
    EXPECT_EQ(input.warps, 1);
    mp.move_to(10, 10);
    EXPECT_EQ(input.warps, 1);
}

TEST_F(Pointer, DrawingAndHidingLeaveThePixelsAsTheyWere) {
    Mouse_pointer mp(gw);
    mp.select_frame(0);
    Image_buffer8 *ib = gw->get_win_ib8();
    ib->fill8(33, 320, 200, 0, 0);
    mp.move_to(50, 40);
    mp.draw();
    EXPECT_EQ(ib->get_pixel8(50, 40), 15); // the hand's tip
    mp.hide();
    EXPECT_FALSE(mp.is_onscreen());
    for (int y = 30; y < 60; ++y)
        for (int x = 40; x < 70; ++x)
            ASSERT_EQ(ib->get_pixel8(x, y), 33) << x << "," << y;
    EXPECT_EQ(mp.get_dirty(), mp.get_box());
}

TEST_F(Pointer, TheArrowShowsHowFarAndFastTheAvatarWalks) {
    Test_actor avatar("", body);
    gw->set_scroll_corner(0, 0);
    avatar.move(20, 12, 0); // on screen at (167, 103)
    gw->set_main_actor(&avatar);
    const int delay = gw->get_frame_delay();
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
        Mouse_pointer mp(gw);
        gw->set_in_combat(c.combat);
        mp.move_to(c.x, 103);
        mp.pick_direction_cursor();
        EXPECT_EQ(mp.get_framenum(), c.frame) << c.x;
        EXPECT_EQ(mp.get_avatar_speed(), c.speed) << c.x;
    }
    gw->set_in_combat(false);
    avatar.set_flag(Actor::dont_move_flag);
    Mouse_pointer mp(gw);
    mp.move_to(305, 103);
    mp.pick_direction_cursor();
    EXPECT_EQ(mp.get_framenum(), 0);
    gw->set_main_actor(nullptr);
    avatar.remove_this(true);
}

} // namespace
