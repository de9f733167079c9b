#include "engine/modal_loops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "map/gamemap.h"
#include "support/world/world_fixture.h"
#include "video/input.h"

namespace {

// pick decides whether a press picks something up, and consume whether the release counts as a
// drop.
struct Drops : Loop_actions {
    bool pick = false, consume = false;
    int stops = 0;
    bool begin_drag(int, int) override { return pick; }
    bool end_drag(int, int, bool) override { return consume; }
    void stop_avatar() override { stops++; }
};

struct Counter : Time_sensitive {
    int calls = 0;
    void handle_event(uint32_t, intptr_t) override { calls++; }
};

class Modal : public ::testing::Test {
protected:
    void SetUp() override {
        Ticks::use_virtual(5000);
        w.build(320, 200);
        gw = w.gwin();
        mark_superchunks_read(gw->get_map());
        set_input_source(&in);
        set_loop_actions(&act);
        drag_started = drag_moved = false;
        dpad_delay = 0;
    }
    void TearDown() override {
        set_input_source(nullptr);
        set_loop_actions(nullptr);
        Ticks::use_real();
    }
    void event(Input_event::Type type, int button = 0, int x = 0, int y = 0) {
        in.queue_button(type, button, x, y);
    }
    void key(int k, int mod = 0) { in.queue_key(k, mod); }
    World_fixture w;
    Game_window *gw = nullptr;
    Scripted_input in;
    Drops act;
};

// No place for a key is passed, so the letter is taken from the queue and dropped, and the click
// behind it ends the wait with its position.
TEST_F(Modal, ClickEndsTheWaitAndLettersAreIgnoredWithoutAKeyOutput) {
    key('a');
    event(Input_event::button_up, 1, 40, 60);
    int x = 0, y = 0;
    EXPECT_TRUE(wait_for_click(x, y, 1000));
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 60);
    EXPECT_TRUE(in.events.empty());
}

// Shift is applied to the letter, so 'b' comes back as 'B'. Escape makes the wait return false and
// sets the key to 0, and the modifier key before it does not end the wait.
TEST_F(Modal, KeysAndEscape) {
    int x, y;
    char c = 'q';
    key('b', mod_lshift);
    EXPECT_TRUE(wait_for_click(x, y, 1000, &c));
    EXPECT_EQ(c, 'B');
    key(304); // a modifier key alone
    key(key_escape);
    EXPECT_FALSE(wait_for_click(x, y, 1000, &c));
    EXPECT_EQ(c, 0);
}

// A release that completes a drop does not end the wait, so the first call runs on to the Escape.
// When nothing was picked up, the same press and release are an ordinary click.
TEST_F(Modal, DropInsideTheWaitGoesOn) {
    act.pick = act.consume = true;
    event(Input_event::button_down, 1, 5, 5);
    event(Input_event::button_up, 1, 9, 9);
    key(key_escape);
    int x, y;
    EXPECT_FALSE(wait_for_click(x, y, 1000, nullptr, true));
    act.pick = act.consume = false;
    event(Input_event::button_down, 1, 5, 5);
    event(Input_event::button_up, 1, 9, 9);
    EXPECT_TRUE(wait_for_click(x, y, 1000, nullptr, true));
}

// With the setting off, a right click stops the avatar and the wait goes on to the Escape. With it
// on, the right click itself cancels, which leaves the left release in the queue.
TEST_F(Modal, RightClickCancelsOnlyWithMouse3rd) {
    int x, y;
    event(Input_event::button_down, 3);
    event(Input_event::button_up, 3);
    key(key_escape);
    EXPECT_FALSE(wait_for_click(x, y, 1000));
    EXPECT_EQ(act.stops, 1);
    EXPECT_TRUE(in.events.empty());
    gw->set_mouse3rd(true);
    event(Input_event::button_down, 3);
    event(Input_event::button_up, 3);
    event(Input_event::button_up, 1); // not reached
    EXPECT_FALSE(wait_for_click(x, y, 1000));
    EXPECT_EQ(in.events.size(), 1u);
}

// The counter asks to be called even while the queue is paused, yet it must not run during the
// wait, and the pause must be lifted afterwards. The 50 ms limit shows that ignored letters do not
// each cost a beat.
TEST_F(Modal, TheQueueStandsStillWhileWaiting) {
    Counter always;
    always.set_always(true);
    gw->get_tqueue()->add(0, &always, 0);
    for (int i = 0; i < 3; i++)
        key('z');
    event(Input_event::button_up, 1);
    uint32_t start = Ticks::now();
    int x, y;
    EXPECT_TRUE(wait_for_click(x, y, 1000));
    EXPECT_EQ(always.calls, 0);
    EXPECT_FALSE(gw->get_tqueue()->paused());
    EXPECT_LE(Ticks::now() - start, 50u);
    // The queue still refers to the local counter.
    gw->get_tqueue()->clear();
}

TEST_F(Modal, ViewScrollEndsOnEscapeOrAfterItsTime) {
    key(key_escape);
    uint32_t start = Ticks::now();
    run_view_scroll_mode(100000);
    EXPECT_LT(Ticks::now() - start, 100u);
    start = Ticks::now();
    // No input is left, so only the time limit can end this call.
    run_view_scroll_mode(400);
    EXPECT_GE(Ticks::now() - start, 400u);
    EXPECT_LT(Ticks::now() - start, 500u);
}

// The pointer is at the right edge but at half the height of the 200 line window, so the view
// moves along x and keeps its y.
TEST_F(Modal, ViewScrollFollowsTheHeldRightButton) {
    gw->set_scroll_corner(100, 100);
    in.mouse_buttons = {3};
    in.mouse_x = 319; // east of the centre
    in.mouse_y = 100;
    run_view_scroll_mode(120);
    EXPECT_GT(gw->get_scrolltx(), 100);
    EXPECT_EQ(gw->get_scrollty(), 100);
}

} // namespace
