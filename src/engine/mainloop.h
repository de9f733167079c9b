// The main loop and the input state it shares with the modal loops.
#pragma once

#include <csignal>
#include <cstdint>

#include "base/rect.h"

class Game_window;
class Image_buffer8;
class Image_window8;
class Mouse_pointer;
struct Input_event;
struct Touchscreen_sample;

// Shared input state of the loops, engine-wide.
extern uint32_t current_ticks; // tick count read at the start of the pass
extern bool pointer_moved;     // the pointer moved during this pass
extern Touchscreen_sample *touch_sample;
extern int touch_down;          // a touch made a left press not yet released
extern int touch_right_down;    // a touch made a right press not yet released
extern int shoulder_held;       // a button came while L or R was held
extern int dpad_delay;          // the d-pad acts only while 0
extern bool dpad_moves_pointer; // else the d-pad walks the party
extern bool drag_started;       // a left press picked something up
extern bool drag_moved;         // the dragged thing has moved
extern uint32_t last_left_release;
extern uint32_t last_right_release;
extern bool left_release_seen; // last_left_release holds a click
extern bool right_release_seen;
extern bool right_press_on_gump;
// Set by a termination signal: play ends through the normal quit without
// asking, and a running dialog is escaped.
extern volatile std::sig_atomic_t termination_requested;
// Catches SIGTERM and SIGINT (before the media layer, which would turn
// them into a quit request that asks the player).
void install_termination_handler();

// What the loop asks of the game when input arrives. The default asks the
// game window.
class Loop_actions {
public:
    virtual ~Loop_actions() = default;
    // Clicks and drags: the game window's (gamewin_click.cc).
    virtual bool begin_drag(int x, int y);
    virtual bool track_drag(int x, int y);
    virtual bool end_drag(int x, int y, bool moved);
    virtual void double_clicked_at(int x, int y);
    virtual void identify_at(int x, int y, bool ctrl);
    // Walking: the game window's avatar moves (gamewin_walk.cc), speed in
    // ms per step.
    virtual void start_actor(int x, int y, int speed);
    virtual void stop_avatar();
    virtual void path_avatar_to(int x, int y, int speed);
    virtual void select_combat_target_at(int x, int y);
    // The handheld's button help (keyactions.cc).
    virtual void show_button_help();
    // The middle button: takes a click and uses what lies there.
    virtual void target_and_use();
    // A right click there would close a gump: right-click-closes is on
    // and a gump (persistent ones not counted) lies under the point.
    virtual bool gump_at(int x, int y);
    virtual void close_gump_at(int x, int y);
    // The quit request: the gump manager asks whether to quit.
    virtual bool confirm_quit();
};
Loop_actions &loop_actions();
// Installs the actions (null: back to the default); not owned.
void set_loop_actions(Loop_actions *a);

// Locals of one play_loop call, kept across its passes.
struct Loop_timing {
    uint32_t last_repaint = 0;
    uint32_t last_rotate = 0;
    uint32_t next_pass = 0; // deadline of the next pass, 0 before the first
};

// Waits for the pass's deadline: 50 ms after the last one; a quiet mixer
// may rest.
void pace_pass(Loop_timing &t);
// The pointer scale for window coordinates.
int pointer_scale();
// The walking delay the pointer's arrow chose (the frame delay without a
// pointer).
int pointer_speed();
// One pass of the main loop.
void play_pass(int *quit_code, Loop_timing &t);
// Runs passes until *quit_code is set (1 quit, 2 re-read the game).
void play_loop(int *quit_code);
// Handles one event as the main loop does (exposed for tests).
void handle_loop_event(const Input_event &ev, int *quit_code);
// Shows what changed: the painted area and the pointer's, or the whole
// window when the game window says all of it changed or the display's
// colours changed.
void show_painted(Image_window8 *win, Game_window *gwin, Mouse_pointer *mp);
// The smallest rectangle holding every pixel of colour first (128 or
// more) to 255; empty when there is none.
Rectangle colour_area(const Image_buffer8 *ib, int first);
// Shows what the pointer's moves uncovered and covered, grown by a pixel.
void show_pointer_area(Image_window8 *win, Mouse_pointer *mp);
// The d-pad: moves the pointer or the party once while dpad_delay is 0.
void dpad_step();
// The input of one slice of a timed wait (a sequence's pause): touches
// become clicks as in the main loop, then every pending event is taken.
// 2 skips (Return, keypad Enter, handheld button B), 1 breaks (any other
// key, a mouse release, another handheld button), 0 goes on; ALT-CTRL-s
// saves a screenshot and the wait goes on.
int read_wait_input();
