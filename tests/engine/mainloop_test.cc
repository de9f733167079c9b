/*
 * Drives play_pass() and play_loop() with scripted input on a virtual clock and checks what the
 * main loop does with it. A test queues events or sets held buttons in the scripted source, runs
 * passes, and then compares the recorder's log, the loop's global state and the clock with what it
 * expects. The recorder stands behind both the loop actions and the key handler, so the log gives
 * one order across clicks and keys. The loop keeps much of its state in globals, which the fixture
 * resets before a test and partly again after it.
 */
#include "engine/mainloop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "actors/actors.h"
#include "engine/gamewin.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "files/utils.h"
#include "input/keys.h"
#include "input/mouse.h"
#include "map/gamemap.h"
#include "schedules/combat.h"
#include "support/path_keys.h"
#include "support/world/world_fixture.h"
#include "video/ibuf8.h"
#include "video/input.h"

namespace {

// Takes both the mouse actions and the key events of the loop and adds one string to the log for a
// call. Coordinates are not logged, so tests that care about position check the pointer or the
// speed instead.
struct Recorder : Loop_actions, Keybinder {
    std::vector<std::string> log;
    bool drag_result = false;
    // The entry holds the key code and the modifier bits: 'i' pressed without modifiers gives "key
    // 105/0". An event of another type than key_down is logged as "keyup".
    bool handle_event(const Input_event &ev) override {
        log.push_back((ev.type == Input_event::key_down ? "key " : "keyup ") +
                      std::to_string(ev.key) + "/" + std::to_string(ev.mod));
        return true;
    }
    // With the default false a left press is logged but starts no drag; a test sets drag_result to
    // make the loop enter its drag state.
    bool begin_drag(int x, int y) override {
        log.push_back("drag");
        return drag_result;
    }
    void double_clicked_at(int x, int y) override { log.push_back("double"); }
    void identify_at(int x, int y, bool) override { log.push_back("identify"); }
    // Shared by start_actor() and path_avatar_to(); -1 marks that neither has been called since
    // the last reset.
    int speed = -1;
    void start_actor(int x, int y, int sp) override {
        log.push_back("walk");
        speed = sp;
    }
    void target_and_use() override { log.push_back("target and use"); }
    void stop_avatar() override { log.push_back("stop"); }
    void path_avatar_to(int x, int y, int sp) override {
        log.push_back("path");
        speed = sp;
    }
    void select_combat_target_at(int x, int y) override { log.push_back("target"); }
};

struct Counter : Time_sensitive {
    int calls = 0;
    void handle_event(uint32_t, intptr_t) override { calls++; }
};

// The empty handler keeps queue events from changing the actor, so its frame and idle time change
// through the passes alone.
struct Test_actor : Actor {
    using Actor::Actor;
    void handle_event(uint32_t, intptr_t) override {}
};

class Main_loop : public ::testing::Test {
protected:
    // The globals below outlive a test, so release times, drag flags, shoulder state and volume
    // left by one test would change the next. The clock starts at 10000, which puts the zeroed
    // release times far outside the double click window.
    void SetUp() override {
        Ticks::use_virtual(10000);
        w.build(320, 200);
        gw = w.gwin();
        mark_superchunks_read(gw->get_map());
        set_input_source(&in);
        set_loop_actions(&rec);
        keybinder = &rec;
        dpad_delay = 0;
        dpad_moves_pointer = true;
        drag_started = drag_moved = false;
        last_left_release = last_right_release = 0;
        left_release_seen = right_release_seen = false;
        shoulder_held = touch_down = touch_right_down = 0;
        volume_percent = 50;
    }
    // The loop holds plain pointers to members of this fixture, so they are taken back before
    // those members are destroyed. The real clock returns for tests that do not set their own.
    void TearDown() override {
        set_input_source(nullptr);
        set_loop_actions(nullptr);
        keybinder = nullptr;
        quit_code = 0;
        Ticks::use_real();
    }
    void event(Input_event::Type type, int button = 0, int x = 10, int y = 10) {
        in.queue_button(type, button, x, y);
    }
    // Passes of one test share the timing, so the beat set by the first pass paces the later ones.
    void pass() { play_pass(&quit, timing); }

    Kept_path_keys kept_keys;
    World_fixture w;
    Game_window *gw = nullptr;
    Scripted_input in;
    Recorder rec;
    Loop_timing timing;
    int quit = 0;
};

// Checks both sides of the limit: a second release 499 ms after the first is a double click, one
// after 500 ms is another single click.
TEST_F(Main_loop, DoubleClickWithin500Ms) {
    struct Case {
        uint32_t gap;
        const char *second;
    };
    for (const Case &c : {Case{499, "double"}, Case{500, "identify"}}) {
        last_left_release = 0;
        rec.log.clear();
        event(Input_event::button_up, 1);
        pass();
        Ticks::advance(c.gap);
        event(Input_event::button_up, 1);
        // Handed over directly because a pass may itself advance the virtual clock while it waits
        // for its beat, and the gap must be exact to the millisecond. The event stays in the queue
        // this way, hence the clear() below.
        handle_loop_event(in.events.back(), &quit);
        ASSERT_EQ(rec.log.size(), 2u);
        EXPECT_EQ(rec.log[0], "identify");
        EXPECT_EQ(rec.log[1], c.second) << c.gap;
        in.events.clear();
        Ticks::advance(1000);
    }
}

// Right after start-up the clock is small, yet a first release pairs with
// nothing: a click is a single click, a right release stops the avatar.
TEST_F(Main_loop, AFirstReleaseIsNeverADoubleOne) {
    gw->set_allow_double_right_move(true);
    // All three times lie less than 500 ms after the zeroed release times, so the difference alone
    // would make the first release a double one; the two "seen" flags have to prevent that.
    for (uint32_t start : {0u, 1u, 499u}) {
        Ticks::set(start);
        left_release_seen = right_release_seen = false;
        last_left_release = last_right_release = 0;
        // The clock has been set back, so a beat kept from the round before would lie in the
        // future.
        timing = Loop_timing();
        rec.log.clear();
        event(Input_event::button_up, 1);
        event(Input_event::button_up, 3);
        pass();
        // The second pair of releases falls within 500 ms of the first, so the left one becomes
        // "double" and the right one "path".
        Ticks::advance(100);
        event(Input_event::button_up, 1);
        event(Input_event::button_up, 3);
        pass();
        EXPECT_EQ(rec.log, (std::vector<std::string>{"identify", "stop", "double", "path"}))
            << start;
    }
}

// The second release comes soon enough to be a double one in both rounds; with the permission off
// it merely stops the avatar again.
TEST_F(Main_loop, SecondRightReleasePathsOnlyWhenAllowed) {
    for (bool allow : {true, false}) {
        gw->set_allow_double_right_move(allow);
        rec.log.clear();
        last_right_release = 0;
        event(Input_event::button_up, 3);
        pass();
        Ticks::advance(200);
        event(Input_event::button_up, 3);
        pass();
        ASSERT_EQ(rec.log.size(), 2u);
        EXPECT_EQ(rec.log[1], allow ? "path" : "stop");
        // Moves the next round's first release out of reach of this round's last one.
        Ticks::advance(1000);
    }
}

// Only while combat is paused in combat mode does a right release pick a
// party member's target.
TEST_F(Main_loop, RightReleasePicksATargetWhileCombatIsPaused) {
    gw->set_allow_double_right_move(false);
    Combat_schedule::pause_mode = true;
    struct Case {
        bool paused, in_combat;
        size_t entries;
    };
    // Two entries are expected just where both conditions hold: the stop comes first, then the
    // choice of a target. In the other two cases the release ends with the stop.
    for (const Case c : {Case{true, true, 2}, Case{true, false, 1}, Case{false, true, 1}}) {
        SCOPED_TRACE(std::to_string(c.paused) + std::to_string(c.in_combat));
        if (c.paused)
            Combat_schedule::pause_or_resume();
        gw->set_in_combat(c.in_combat);
        rec.log.clear();
        event(Input_event::button_up, 3);
        pass();
        ASSERT_EQ(rec.log.size(), c.entries);
        EXPECT_EQ(rec.log[0], "stop");
        if (c.entries == 2) {
            EXPECT_EQ(rec.log[1], "target");
        }
        Combat_schedule::resume();
        Ticks::advance(1000);
    }
    gw->set_in_combat(false);
    // The mode is a static of the class and would carry over into later tests.
    Combat_schedule::pause_mode = false;
}

// The pass takes the pointer off, moves it with the motion events and
// draws it again over the freshly painted world.
TEST_F(Main_loop, ThePointerFollowsMotionIntoTheWindowBuffer) {
    add_path_key("<STATIC>", std::string(QUARN_DEMO_DIR) + "/static");
    Mouse_pointer mp(gw);
    Mouse_pointer::set_pointer(&mp);
    mp.select_frame(Mouse_pointer::hand);
    Image_buffer8 *ib = gw->get_win_ib8();
    pass();
    const int tip = 15; // the hand's tip is at the hot spot
    for (auto [x, y] : {std::pair{100, 60}, std::pair{200, 120}}) {
        event(Input_event::motion, 0, x, y);
        pass();
        EXPECT_TRUE(mp.is_onscreen());
        EXPECT_EQ(mp.get_mousex(), x);
        EXPECT_EQ(ib->get_pixel8(x, y), tip) << x;
    }
    // Off again, the old place shows the world.
    EXPECT_NE(ib->get_pixel8(100, 60), tip);
    mp.hide();
    EXPECT_NE(ib->get_pixel8(200, 120), tip);
    // The pointer object is a local, so the global reference to it must go before the test
    // returns.
    Mouse_pointer::set_pointer(nullptr);
    clear_path_key("<STATIC>");
}

// A direction moves the pointer 5 pixels, 10 with hb_r held and 1 with hb_l held. Up with hb_r
// therefore takes y from 100 to 90. Two directions give the full step on both axes, and in the
// last case the plain right button wins over the diagonal, leaving y alone.
TEST_F(Main_loop, DpadSpeedsAndDiagonals) {
    struct Case {
        std::vector<int> buttons;
        int dx, dy;
    };
    const Case cases[] = {
        {{hb_up}, 0, -5},           {{hb_up, hb_r}, 0, -10}, {{hb_down, hb_l}, 0, 1},
        {{hb_up, hb_left}, -5, -5}, {{hb_up_left}, -5, -5},  {{hb_down_right, hb_right}, 5, 0},
    };
    for (const auto &c : cases) {
        in.joy_buttons = std::set<int>(c.buttons.begin(), c.buttons.end());
        in.mouse_x = in.mouse_y = 100;
        // Cleared so that a delay left by the case before cannot hold back this move.
        dpad_delay = 0;
        pass(); // moves and warps; the motion comes in the same pass
        EXPECT_EQ(in.mouse_x, 100 + c.dx);
        EXPECT_EQ(in.mouse_y, 100 + c.dy);
        EXPECT_TRUE(pointer_moved);
    }
}

// Left and right held together cancel out, so x stays at 50 over five passes. The limit on warps
// allows one for a pass and would catch a pass that keeps warping the pointer and reacting to its
// own motion.
TEST_F(Main_loop, OppositeDirectionsDoNotSpin) {
    in.joy_buttons = {hb_up, hb_down, hb_left, hb_right};
    in.mouse_x = in.mouse_y = 50;
    for (int i = 0; i < 5; i++)
        pass();
    EXPECT_EQ(in.mouse_x, 50);
    EXPECT_LE(in.warps, 5);
}

// With dpad_moves_pointer off, held directions arrive as key presses instead of pointer motion:
// down as 258, then right as 262, with modifier 1 while hb_r is held. Further entries are
// permitted, so only the first two are compared.
TEST_F(Main_loop, PartyModePushesKeypadKeys) {
    dpad_moves_pointer = false;
    in.joy_buttons = {hb_down, hb_right, hb_r};
    pass();
    ASSERT_GE(rec.log.size(), 2u);
    EXPECT_EQ(rec.log[0], "key 258/1");
    EXPECT_EQ(rec.log[1], "key 262/1");
}

// A step is 10, so the fixture's 50 becomes 60; at 100 and at 0 a further step leaves the value
// where it is.
TEST_F(Main_loop, VolumeSteps) {
    event(Input_event::joy_down, hb_vol_up);
    pass();
    EXPECT_EQ(volume_percent, 60);
    volume_percent = 100;
    event(Input_event::joy_down, hb_vol_up);
    pass();
    EXPECT_EQ(volume_percent, 100);
    volume_percent = 0;
    event(Input_event::joy_down, hb_vol_down);
    pass();
    EXPECT_EQ(volume_percent, 0);
}

// The same button means different things by what is held: hb_start gives key 115 while hb_l is
// held and key 27 once it is up, and hb_vol_up with hb_l gives key 270. The five presses over
// three passes must give five entries in that order.
TEST_F(Main_loop, ButtonsMapToKeysAndClicks) {
    in.joy_buttons = {hb_l};
    event(Input_event::joy_down, hb_start);
    event(Input_event::joy_down, hb_vol_up);
    pass();
    EXPECT_EQ(shoulder_held, 1);
    in.joy_buttons = {hb_l, hb_r};
    event(Input_event::joy_down, hb_click);
    pass();
    in.joy_buttons.clear();
    // Queued ahead of the presses because events are handled in order, and hb_start must find the
    // shoulder button released.
    event(Input_event::joy_up, hb_l);
    event(Input_event::joy_down, hb_start);
    event(Input_event::joy_down, hb_b); // a left press at the pointer
    pass();
    EXPECT_EQ(shoulder_held, 0);
    std::vector<std::string> want = {"key 115/0", "key 270/0", "key 120/256", "key 27/0", "drag"};
    EXPECT_EQ(rec.log, want);
}

// With dont_move_flag set the left press, the left release and hb_y leave no trace in the log,
// while the 'i' key still reaches the key handler and the motion still marks the pointer as moved.
TEST_F(Main_loop, FrozenAvatarStillGetsKeysAndMotion) {
    Test_actor avatar("", 1);
    avatar.set_flag(Actor::dont_move_flag);
    gw->set_main_actor(&avatar);
    event(Input_event::button_down, 1);
    event(Input_event::button_up, 1);
    event(Input_event::joy_down, hb_y);
    Input_event key;
    key.type = Input_event::key_down;
    key.key = 'i';
    in.events.push_back(key);
    event(Input_event::motion, 0, 30, 40);
    pass();
    // The avatar is a local, so the window must let go of it before the test returns.
    gw->set_main_actor(nullptr);
    EXPECT_EQ(rec.log, std::vector<std::string>{"key 105/0"});
    EXPECT_TRUE(pointer_moved);
}

// A pass adds 50 ms of idle time, so 40 passes make exactly 2000, which is not yet enough to rest.
// The next pass goes beyond it, changes the frame from 0x21 to 0x20 and starts the count again
// from 0.
TEST_F(Main_loop, StandingAvatarRestsAndAHeldRightButtonWalksOn) {
    Test_actor avatar("", 1);
    avatar.set_schedule_type(Actor::follow_avatar_schedule);
    avatar.set_frame(0x21);
    gw->set_main_actor(&avatar);
    for (int i = 0; i < 40; i++)
        pass();
    EXPECT_EQ(avatar.get_framenum(), 0x21);
    EXPECT_EQ(avatar.get_idle_time(), 2000);
    pass();
    EXPECT_EQ(avatar.get_framenum(), 0x20);
    EXPECT_EQ(avatar.get_idle_time(), 0);
    // A held right button asks for a walk on both passes, not just once, and walking keeps the
    // idle time at 0.
    in.mouse_buttons = {3};
    pass();
    pass();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"walk", "walk"}));
    EXPECT_EQ(avatar.get_idle_time(), 0);
    gw->set_main_actor(nullptr);
}

// The avatar walks at the pace the pointer's arrow shows: far from it
// fast, near it slowly, and a path found on a double right click likewise.
TEST_F(Main_loop, WalksAtThePointersSpeed) {
    add_path_key("<STATIC>", std::string(QUARN_DEMO_DIR) + "/static");
    Mouse_pointer mp(gw);
    Mouse_pointer::set_pointer(&mp);
    Test_actor avatar("", 1);
    gw->set_scroll_corner(0, 0);
    avatar.move(20, 12, 0); // on screen at (167, 103)
    gw->set_main_actor(&avatar);
    gw->set_allow_double_right_move(true);
    const int delay = gw->get_frame_delay();
    in.mouse_buttons = {3};
    // The avatar stands at x 167 and the pointer stays level with it, so the distances are 3, 77
    // and 138 pixels. The speed is a delay between steps: the farther the pointer, the shorter the
    // delay and the faster the walk.
    const struct { int x, speed; } cases[] = {{170, delay}, {244, delay / 2}, {305, delay / 4}};
    for (const auto &c : cases) {
        event(Input_event::motion, 0, c.x, 103);
        pass();
        EXPECT_EQ(rec.speed, c.speed) << c.x;
    }
    // Without this the held button would go on asking for walks, which would mix with the path
    // checked below.
    in.mouse_buttons.clear();
    rec.speed = -1;
    // Both releases arrive in one pass, close enough for the second to count as a double one.
    event(Input_event::button_up, 3, 305, 103);
    event(Input_event::button_up, 3, 305, 103);
    pass();
    EXPECT_EQ(rec.log.back(), "path");
    EXPECT_EQ(rec.speed, delay / 4);
    gw->set_main_actor(nullptr);
    // move() put the avatar into the world, so it is taken out again before this local is
    // destroyed.
    avatar.remove_this(true);
    Mouse_pointer::set_pointer(nullptr);
    clear_path_key("<STATIC>");
}

// The middle button targets and uses only with "mouse3rd" on.
TEST_F(Main_loop, TheMiddleButtonTargetsWhenAsked) {
    for (bool on : {false, true}) {
        rec.log.clear();
        gw->set_mouse3rd(on);
        event(Input_event::button_down, 2);
        pass();
        EXPECT_EQ(rec.log,
                  on ? std::vector<std::string>{"target and use"} : std::vector<std::string>{})
            << on;
    }
    gw->set_mouse3rd(false);
}

TEST_F(Main_loop, DragHoldsTheQueueAndKeys) {
    Counter c;
    // Added for time 0, so it is already due on a clock that starts at 10000; only the drag can
    // keep it from being called.
    gw->get_tqueue()->add(0, &c, 0);
    rec.drag_result = true;
    event(Input_event::button_down, 1);
    Input_event key;
    key.type = Input_event::key_down;
    key.key = 'i';
    in.events.push_back(key);
    pass();
    EXPECT_TRUE(drag_started);
    EXPECT_EQ(c.calls, 0);
    EXPECT_EQ(rec.log, std::vector<std::string>{"drag"});
    // Ending the drag by hand shows that the queued entry was held back and not lost: the next
    // pass calls it once.
    drag_started = false;
    pass();
    EXPECT_EQ(c.calls, 1);
}

// The first pass does not wait and the other three wait 50 ms each, which makes 150. Everything is
// marked dirty once, so the four passes together paint once, and the painted area has been shown
// and cleared by the end.
TEST_F(Main_loop, PassesArePacedAndRepaintEvery50Ms) {
    uint32_t start = Ticks::now();
    int pass_before = gw->get_render_pass();
    gw->set_all_dirty();
    for (int i = 0; i < 4; i++)
        pass();
    EXPECT_EQ(Ticks::now() - start, 150u); // the first pass sets the beat
    EXPECT_EQ(gw->get_render_pass(), pass_before + 1);
    EXPECT_FALSE(gw->get_painted());
}

// The loop runs until quit is no longer zero. The quit event alone is not enough, since the
// question it raises takes its answer from the queued 'y'. A value set beforehand, here 2, makes
// the loop return without changing it.
TEST_F(Main_loop, QuitRequestEndsTheLoop) {
    event(Input_event::quit);
    in.queue_key('y'); // "Do you really want to quit?"

    play_loop(&quit);
    EXPECT_EQ(quit, 1);
    quit = 2;
    play_loop(&quit); // returns at once
    EXPECT_EQ(quit, 2);
}

// Idle passes on the real clock use almost no processor time, with the
// standard input closed or at its end.
TEST_F(Main_loop, IdleUsesAlmostNoCpu) {
    Ticks::use_real();
    // Keeps the original standard input open under another number, so that it can be put back for
    // the tests that follow in the same process.
    int saved = dup(0);
    ASSERT_GE(saved, 0);
    for (int mode = 0; mode < 2; mode++) {
        if (mode == 0) {
            close(0);
        } else {
            int null = open("/dev/null", O_RDONLY);
            ASSERT_GE(null, 0);
            dup2(null, 0);
            close(null);
        }
        Loop_timing t;
        play_pass(&quit, t); // the first pass sets the beat and warms up
        rusage before, after;
        getrusage(RUSAGE_SELF, &before);
        uint32_t t0 = Ticks::now();
        for (int i = 0; i < 20; i++)
            play_pass(&quit, t);
        uint32_t wall = Ticks::now() - t0;
        getrusage(RUSAGE_SELF, &after);
        // User and system time added up in microseconds; both count, as a loop that polls without
        // sleeping spends much of its time in system calls.
        auto us = [](const rusage &r) {
            return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec +
                   r.ru_stime.tv_usec;
        };
        long cpu = us(after) - us(before);
        // Twenty passes at 50 ms should take about 1000 ms; 900 leaves some slack. The limit on
        // processor time below is about a fifth of that.
        EXPECT_GE(wall, 900u) << mode; // the passes really wait
        EXPECT_LT(cpu, 200000L) << mode << ": " << cpu << " us of CPU in " << wall << " ms";
    }
    dup2(saved, 0);
    close(saved);
}

} // namespace
