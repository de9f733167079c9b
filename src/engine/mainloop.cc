// The main loop: pacing, input, the time queue, painting and showing.
#include "engine/mainloop.h"

#include <algorithm>
#include <cstring>

#include "actors/actors.h"
#include "audio/audio.h"
#include "cheats/cheat.h"
#include "effects/earthquake.h"
#include "engine/gamewin.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "handheld/gp2x.h"
#include "input/keys.h"
#include "input/mouse.h"
#include "map/mapexport.h"
#include "schedules/combat.h"
#include "video/imagewin.h"
#include "video/input.h"

// Runs the game pass by pass: play_pass sleeps until its deadline, drains the input queue through
// handle_loop_event, lets due entries of the time queue run, then paints, and shows what changed.
// Touches and the handheld's click buttons are pushed back into the queue as mouse events, so they
// follow the same path as a real mouse. What clicks and drags mean is left to the installed
// Loop_actions. These globals carry the press, drag and double-click state from one event and pass
// to the next, and read_wait_input shares the touch part of it.
uint32_t current_ticks = 0;
// Cleared at the start of each pass; when nothing was painted it tells that the pointer alone
// needs showing.
bool pointer_moved = false;
Touchscreen_sample *touch_sample = nullptr;
// Set while a touch has a pushed press whose release is still owed, so a held finger presses once;
// touch_right_down is the same for button 3.
int touch_down = 0;
int touch_right_down = 0;
// Set when a button goes down with exactly one of L and R held, and makes touches count as button
// 3.
int shoulder_held = 0;
// Passes to wait before the d-pad acts again. A step sets it to 1 and play_pass counts it down
// before events, so there is at most one step a pass.
int dpad_delay = 0;
bool dpad_moves_pointer = true;
bool drag_started = false;
bool drag_moved = false;
uint32_t last_left_release = 0;
uint32_t last_right_release = 0;
bool left_release_seen = false;
bool right_release_seen = false;
// Any motion clears this, so a gump closes only on a right click that stayed still.
bool right_press_on_gump = false;
Keybinder *keybinder = nullptr;

namespace {
Loop_actions default_actions;
// Null means default_actions. The object is not owned here and must stay alive while installed.
Loop_actions *installed_actions = nullptr;

// Twenty passes a second; repaint times and the avatar's idle time are counted in the same unit.
const int pass_ms = 50;
const int double_click_ms = 500;

void push_key(int key, int mod) {
    Input_event ev = make_event(Input_event::key_down);
    ev.key = key;
    ev.mod = mod;
    input_source().push(ev);
}

void push_click(int button, bool down) {
    int x, y;
    input_source().get_mouse(x, y);
    input_source().push(
        make_event(down ? Input_event::button_down : Input_event::button_up, x, y, button));
}

bool held(int b) {
    return input_source().joy_held(b);
}

Mouse_pointer *pointer() {
    return Mouse_pointer::get_pointer();
}

bool frozen() {
    Game_window *gwin = Game_window::get_instance();
    return gwin && gwin->main_actor_frozen();
}

// Has no limits of its own: the callers test volume_percent before a step.
void step_volume(int delta) {
    volume_percent += delta;
    gp2x_set_volume(volume_percent, volume_percent);
}

// The handheld button table: keys and clicks, L and R as modifiers.
void handheld_press(int b) {
    bool l = held(hb_l), r = held(hb_r);
    if ((l || r) && !(l && r))
        shoulder_held = 1;
    if (l && r) {
        switch (b) {
            case hb_vol_up:
                push_key('r', mod_lctrl);
                break;
            case hb_vol_down:
                push_key('s', mod_lctrl);
                break;
            case hb_click:
                push_key('x', mod_lalt);
                break;
            default:
                break;
        }
        return;
    }
    if (l) {
        // Buttons not in the table do nothing while L is held.
        static const struct {
            int button, key;
        } with_l[] = {{hb_start, 's'},
                      {hb_a, 'k'},
                      {hb_b, 'p'},
                      {hb_y, 'g'},
                      {hb_x, 'f'},
                      {hb_vol_up, key_kp_plus},
                      {hb_vol_down, key_kp_minus}};
        for (const auto &e : with_l)
            if (e.button == b)
                push_key(e.key, 0);
        return;
    }
    if (r) {
        static const struct {
            int button, key;
        } with_r[] = {{hb_start, 'z'}, {hb_select, 'r'}, {hb_y, 'b'},
                      {hb_x, 'm'},     {hb_vol_up, 'p'}, {hb_vol_down, 'p'}};
        for (const auto &e : with_r)
            if (e.button == b)
                push_key(e.key, 0);
        return;
    }
    switch (b) {
        case hb_start:
            push_key(key_escape, 0);
            break;
        case hb_select:
            dpad_moves_pointer = !dpad_moves_pointer;
            break;
        // A and B act as the right and left mouse buttons; their releases are pushed when the
        // button comes up, in handle_loop_event.
        case hb_a:
            push_click(3, true);
            break;
        case hb_b:
            push_click(1, true);
            break;
        case hb_y:
            push_key('i', 0);
            break;
        case hb_x:
            push_key('c', 0);
            break;
        case hb_vol_up:
            if (volume_percent <= 99)
                step_volume(10);
            break;
        case hb_vol_down:
            if (volume_percent > 0)
                step_volume(-10);
            break;
        case hb_click:
            loop_actions().show_button_help();
            break;
        default:
            break;
    }
}

void left_release(int x, int y, int mod) {
    Loop_actions &act = loop_actions();
    // The drag is ended before the double click test, so a second click does not leave one open.
    bool handled = drag_started ? act.end_drag(x, y, drag_moved) : false;
    // The gap is unsigned, so it survives the tick count wrapping: 0xFFFFFF00 followed by 0x64
    // gives 356 ms.
    uint32_t now = Ticks::now();
    // A first click has nothing to pair with, however early it comes.
    if (left_release_seen && now - last_left_release < static_cast<uint32_t>(double_click_ms)) {
        drag_started = drag_moved = false;
        act.double_clicked_at(x, y);
        if (Mouse_pointer *mp = pointer())
            mp->pick_direction_cursor();
        return;
    }
    // A release that ended a real drag must not count as the first half of a double click.
    if (!(drag_started && drag_moved)) {
        last_left_release = now;
        left_release_seen = true;
    }
    if (!handled)
        act.identify_at(x, y, (mod & mod_ctrl) != 0);
    drag_started = drag_moved = false;
}

void right_release(int x, int y) {
    Loop_actions &act = loop_actions();
    Game_window *gwin = Game_window::get_instance();
    uint32_t now = Ticks::now();
    // A quick second click walks a searched path, if that is allowed; a still click on a gump
    // closes it; anything else ends the walk, which lasts while the button is held.
    if (gwin && gwin->get_allow_double_right_move() && right_release_seen &&
        now - last_right_release < static_cast<uint32_t>(double_click_ms)) {
        act.path_avatar_to(x, y, pointer_speed());
    } else if (right_press_on_gump && act.gump_at(x, y)) {
        act.close_gump_at(x, y);
        right_press_on_gump = false;
    } else {
        act.stop_avatar();
        if (Combat_schedule::is_paused() && gwin && gwin->in_combat_mode())
            act.select_combat_target_at(x, y);
    }
    last_right_release = now;
    right_release_seen = true;
}

bool dpad_direction_held() {
    // Needs hb_up to hb_up_right to be numbered in a row with nothing but directions between.
    for (int b = hb_up; b <= hb_up_right; b++)
        if (held(b))
            return true;
    return false;
}
} // namespace

Loop_actions &loop_actions() {
    return installed_actions ? *installed_actions : default_actions;
}

void set_loop_actions(Loop_actions *a) {
    installed_actions = a;
}

int pointer_speed() {
    if (Mouse_pointer *mp = pointer())
        return mp->get_avatar_speed();
    Game_window *gwin = Game_window::get_instance();
    return gwin ? gwin->get_frame_delay() : 0;
}

// The divisor from window pixels to game pixels, at least 1 so that callers can divide by it.
int pointer_scale() {
    Game_window *gwin = Game_window::get_instance();
    Image_window8 *win = gwin ? gwin->get_win() : nullptr;
    if (!win)
        return 1;
    if (win->is_fullscreen() && gwin->get_fastmouse())
        return 1;
    return std::max(1, win->get_scale());
}

// x and y are worked out once for every event type: at scale 2 an event at 300 is game pixel 150.
// quit_code is written only when the player confirms quitting.
void handle_loop_event(const Input_event &ev, int *quit_code) {
    Game_window *gwin = Game_window::get_instance();
    Loop_actions &act = loop_actions();
    int scale = pointer_scale();
    int x = ev.x / scale, y = ev.y / scale;
    switch (ev.type) {
        case Input_event::focus_lost:
            if (gwin)
                gwin->pause();
            break;
        case Input_event::focus_gained:
            if (gwin)
                gwin->resume();
            break;
        case Input_event::mouse_focus_gained:
            if (Mouse_pointer *mp = pointer()) {
                int mx, my;
                input_source().get_mouse(mx, my);
                mp->set_location(mx / scale, my / scale);
            }
            if (gwin)
                gwin->set_painted();
            break;
        case Input_event::mouse_focus_lost:
            if (gwin)
                gwin->set_painted();
            break;
        case Input_event::key_down:
        case Input_event::key_up:
            // Keys are dropped during a drag, releases included.
            if (!drag_started && keybinder)
                keybinder->handle_event(ev);
            break;
        case Input_event::motion: {
            if (Mouse_pointer *mp = pointer()) {
                mp->move_to(x, y);
                mp->pick_direction_cursor();
            }
            right_press_on_gump = false;
            pointer_moved = true;
            Input_source &in = input_source();
            // With both buttons held the drag wins over the walk. A held touch has no mouse button
            // behind it, hence the flags.
            if (in.mouse_held(1) || held(hb_b) || (touch_down && !shoulder_held))
                drag_moved = act.track_drag(x, y);
            else if (in.mouse_held(3) || held(hb_a) || (touch_right_down && shoulder_held))
                act.start_actor(x, y, pointer_speed());
            break;
        }
        case Input_event::button_down:
            if (frozen())
                break;
            if (ev.button == 1) {
                drag_started = act.begin_drag(x, y);
                drag_moved = false;
            } else if (ev.button == 2) {
                if (gwin && gwin->get_mouse3rd())
                    act.target_and_use();
            } else if (ev.button == 3) {
                // The avatar's walk stops until the press says where to.
                if (gwin && gwin->get_main_actor())
                    gwin->get_tqueue()->remove(gwin->get_main_actor());
                if (!drag_started) {
                    if (act.gump_at(x, y))
                        right_press_on_gump = true;
                    else
                        act.start_actor(x, y, pointer_speed());
                }
            } else if ((ev.button == 4 || ev.button == 5) && cheat.enabled() && gwin) {
                // With cheats on, buttons 4 and 5 slide the view up and down, or sideways with
                // Alt.
                bool alt = (input_source().get_mods() & mod_alt) != 0;
                if (ev.button == 4)
                    alt ? gwin->shift_view_left() : gwin->shift_view_up();
                else
                    alt ? gwin->shift_view_right() : gwin->shift_view_down();
            }
            break;
        case Input_event::button_up:
            if (frozen())
                break;
            if (ev.button == 1)
                left_release(x, y, input_source().get_mods());
            else if (ev.button == 3)
                right_release(x, y);
            break;
        case Input_event::joy_down:
            if (!frozen())
                handheld_press(ev.button);
            break;
        case Input_event::joy_up:
            if (frozen())
                break;
            if (ev.button == hb_a)
                push_click(3, false);
            else if (ev.button == hb_b)
                push_click(1, false);
            else if (ev.button == hb_l || ev.button == hb_r)
                shoulder_held = 0;
            break;
        case Input_event::quit:
            if (act.confirm_quit())
                *quit_code = 1;
            break;
        default:
            break;
    }
}

void dpad_step() {
    // Pixels a step: 10 with R, 1 with L, else 5; R wins over L.
    int speed = held(hb_r) ? 10 : held(hb_l) ? 1 : 5;
    Input_source &in = input_source();
    int x, y;
    in.get_mouse(x, y);
    if (dpad_delay != 0)
        return;
    bool up = held(hb_up), down = held(hb_down), left = held(hb_left), right = held(hb_right);
    if (dpad_moves_pointer) {
        int nx = x, ny = y;
        bool moved = false;
        // Straight directions add up: up with right goes diagonally, and up with down cancels out
        // but still counts as a step.
        if (up || down || left || right) {
            ny += (down ? speed : 0) - (up ? speed : 0);
            nx += (right ? speed : 0) - (left ? speed : 0);
            moved = true;
        } else if (held(hb_up_left)) {
            nx -= speed, ny -= speed, moved = true;
        } else if (held(hb_up_right)) {
            nx += speed, ny -= speed, moved = true;
        } else if (held(hb_down_left)) {
            nx -= speed, ny += speed, moved = true;
        } else if (held(hb_down_right)) {
            nx += speed, ny += speed, moved = true;
        }
        if (moved) {
            dpad_delay = 1;
            in.warp_mouse(nx, ny);
        }
        return;
    }
    static const struct {
        int button, key;
    } walk[] = {{hb_up, key_kp8},        {hb_down, key_kp2},      {hb_left, key_kp4},
                {hb_right, key_kp6},     {hb_up_left, key_kp7},   {hb_up_right, key_kp9},
                {hb_down_left, key_kp1}, {hb_down_right, key_kp3}};
    int mod = held(hb_r) ? mod_lshift : 0;
    for (const auto &w : walk)
        if (held(w.button)) {
            push_key(w.key, mod);
            dpad_delay = 1;
        }
}

void pace_pass(Loop_timing &t) {
    // Deadline 1000 reached at 980 sleeps 20 ms and sets 1050; reached at 1030 it sets 1080. The
    // signed difference stays right when ticks wrap, and a next_pass of 0 marks the first pass.
    uint32_t now = Ticks::now();
    // Sleeps to the pass's deadline; a pass that ran late starts the next
    // period from now instead of hurrying to catch up.
    if (t.next_pass != 0 && static_cast<int32_t>(t.next_pass - now) > 0) {
        Ticks::delay(t.next_pass - now);
        t.next_pass += pass_ms;
    } else {
        t.next_pass = now + pass_ms;
    }
    // A silent mixer need not wake its thread every few milliseconds, in
    // the main loop or a modal one.
    if (Audio *audio = Audio::get_ptr())
        audio->rest_when_quiet();
}

void play_pass(int *quit_code, Loop_timing &t) {
    Game_window *gwin = Game_window::get_instance();
    Input_source &in = input_source();
    pace_pass(t);
    Mouse_pointer *mp = pointer();
    // The pointer is hidden before anything is painted and drawn again afterwards, so painting
    // does not run over it.
    if (mp)
        mp->hide();
    pointer_moved = false;
    current_ticks = Ticks::now();

    touch_sample = touchscreen_read();
    if (touch_sample && touch_sample->pressed) {
        // Readings are kept within a 320 by 240 screen: 325 becomes 319.
        int tx = std::clamp<int>(touch_sample->x, 0, 319);
        int ty = std::clamp<int>(touch_sample->y, 0, 239);
        in.warp_mouse(tx, ty);
        if (!touch_down && !shoulder_held) {
            in.push(make_event(Input_event::button_down, tx, ty, 1));
            touch_down = 1;
        } else if (!touch_right_down && shoulder_held) {
            in.push(make_event(Input_event::button_down, tx, ty, 3));
            touch_right_down = 1;
        }
    } else if (touch_sample) {
        if (touch_down && !shoulder_held) {
            push_click(1, false);
            touch_down = 0;
        } else if (touch_right_down && shoulder_held) {
            push_click(3, false);
            touch_right_down = 0;
        }
    }
    if (dpad_delay > 0)
        dpad_delay--;

    // Events, then the d-pad; the d-pad alone runs once per pass, so held
    // directions that cancel out cannot keep the loop spinning.
    bool dpad_alone_done = false;
    // Events pushed while handling others are picked up in the same pass, and quitting ends the
    // loop at once.
    while (*quit_code == 0) {
        Input_event ev;
        if (in.poll(ev)) {
            handle_loop_event(ev, quit_code);
            dpad_step();
        } else if (!dpad_alone_done && dpad_direction_held() && dpad_delay == 0) {
            // What the step pushes (the warp's motion, party keys) is handled
            // in this pass still.
            dpad_step();
            dpad_alone_done = true;
        } else {
            break;
        }
    }

    if (!gwin)
        return;
    Time_sensitive_queue *tq = gwin->get_tqueue();
    // Game time stands still during a drag; a paused queue runs only through activate_always.
    if (gwin->is_running() && !drag_started) {
        if (tq->paused())
            tq->activate_always(current_ticks);
        else if (!tq->empty() && static_cast<int32_t>(tq->first_due() - current_ticks) <= 0)
            tq->activate(current_ticks);
    }
    // Walking on toward the held pointer; a standing avatar rests.
    if (Actor *av = gwin->get_main_actor()) {
        // A walking avatar gets his next step only when the last has ended, unless steps are a
        // single tile.
        if (av->get_frame_time() == 0 || gwin->get_step_tile_delta() == 1) {
            if (in.mouse_held(3) || held(hb_a)) {
                int mx, my;
                in.get_mouse(mx, my);
                int scale = pointer_scale();
                loop_actions().start_actor(mx / scale, my / scale, pointer_speed());
            } else {
                // By passes, not by the time that went by.
                av->set_idle_time(av->get_idle_time() + pass_ms);
                // From zero this is passed on the 41st pass.
                if (av->get_idle_time() > 2000)
                    av->reset_to_standing();
            }
        }
    }

    if (t.last_repaint + pass_ms < current_ticks || gwin->get_painted()) {
        gwin->paint_dirty();
        // Moves on in whole periods instead of jumping to now: from 1000 at time 1120 it stops at
        // 1100, which keeps the rhythm even.
        while (t.last_repaint + pass_ms < current_ticks)
            t.last_repaint += pass_ms;
    }
    if (mp)
        mp->draw();

    Image_window8 *win = gwin->get_win();
    bool paletted = !win || win->get_uses_palette();
    // Without a palette and with scaling, each rotation means scaling pixels again, so it runs at
    // half the rate.
    uint32_t period = (!paletted && pointer_scale() != 1) ? 200 : 100;
    if (t.last_rotate + period < current_ticks) {
        if (win) {
            // The ranges join up from 224 to 254, which is why colour_area is asked for 224 and
            // above.
            win->rotate_colors(252, 3, 0);
            win->rotate_colors(248, 4, 0);
            win->rotate_colors(244, 4, 0);
            win->rotate_colors(240, 4, 0);
            win->rotate_colors(232, 8, 0);
            win->rotate_colors(224, 8, 1);
        }
        while (t.last_rotate + period < current_ticks)
            t.last_rotate += period;
        // The scalers turn colours into pixels as they show: where the
        // rotated colours lie must be shown again.
        if (!paletted) {
            const Rectangle cycling = colour_area(gwin->get_win_ib8(), 224);
            if (!cycling.is_empty())
                gwin->add_painted_area(cycling);
        }
    }
    if (gwin->get_painted()) {
        if (win)
            show_painted(win, gwin, mp);
        gwin->clear_painted();
    } else if (pointer_moved && mp && win) {
        show_pointer_area(win, mp);
    }
}

Rectangle colour_area(const Image_buffer8 *ib, int first) {
    // high_bytes needs first to have its top bit set, so lower values get an empty rectangle.
    if (!ib || !ib->get_bits() || first < 128 || first > 255)
        return Rectangle();
    const int w = ib->get_width(), h = ib->get_height(), line = ib->get_line_width();
    const uint64_t ones = 0x0101010101010101ull;
    // Bytes of first or above in a word: the high bit set and the low seven
    // bits at least first - 128.
    auto high_bytes = [&](uint64_t v) {
        // For 224 each byte's low seven bits get 32 added: 224 gives 96 + 32 = 128 and reaches the
        // top bit, 223 gives 127 and does not. The sum is at most 255, so no byte carries into the
        // next.
        return ((v & (0x7f * ones)) + (256 - first) * ones) & v & (0x80 * ones);
    };
    // Start values lie the wrong way round, so the first hit sets all four; y1 still at -1 means
    // none was found.
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const unsigned char *row = ib->get_bits() + static_cast<size_t>(y) * line;
        int x = 0;
        bool any = false;
        for (; x + 8 <= w; x += 8) {
            uint64_t v;
            // memcpy reads the word at any alignment; byte order does not matter, since the word
            // only tells whether to look closer.
            std::memcpy(&v, row + x, sizeof v);
            if (!high_bytes(v))
                continue;
            for (int k = 0; k < 8; ++k)
                if (row[x + k] >= first) {
                    x0 = std::min(x0, x + k);
                    x1 = std::max(x1, x + k);
                    any = true;
                }
        }
        // The last pixels of a width that is no multiple of eight: 323 leaves three.
        for (; x < w; ++x)
            if (row[x] >= first) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                any = true;
            }
        if (any) {
            y0 = std::min(y0, y);
            y1 = y;
        }
    }
    return y1 < 0 ? Rectangle() : Rectangle(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void show_painted(Image_window8 *win, Game_window *gwin, Mouse_pointer *mp) {
    Rectangle area = gwin->get_painted_area();
    // A quake shows its shaken picture whole and puts the buffer back: until
    // a whole show after it, the display holds pixels no area names.
    static bool shaken = false;
    const bool quake = Earthquake::quaking || shaken;
    shaken = Earthquake::quaking;
    if (gwin->get_painted_all() || area.is_empty() || win->get_colours_pending() || quake) {
        win->show();
        return;
    }
    // The edge scalers read two pixels below and right of the one they
    // scale: one pixel more than a shown rectangle's widening takes in.
    area.enlarge(1);
    // The changed parts alone when they are smaller than their union.
    const std::vector<Rectangle> &parts = gwin->get_painted_parts();
    // Each part counts with the pixel it gains on every side: two of 10 by 10 make 288, far less
    // than the 10404 of a 100 by 100 union.
    long in_parts = 0;
    for (const Rectangle &p : parts)
        in_parts += static_cast<long>(p.w + 2) * (p.h + 2);
    if (parts.size() > 1 && in_parts < static_cast<long>(area.w) * area.h) {
        for (Rectangle p : parts)
            if (!p.is_empty()) {
                p.enlarge(1);
                win->show_rect(p.x, p.y, p.w, p.h);
            }
    } else {
        win->show_rect(area.x, area.y, area.w, area.h);
    }
    // The whole show above takes the pointer in; rectangles may miss it, so it is shown on its
    // own.
    if (mp)
        show_pointer_area(win, mp);
}

void show_pointer_area(Image_window8 *win, Mouse_pointer *mp) {
    // d refers to the pointer's own rectangle, so it must be used before clear_dirty.
    const Rectangle &d = mp->get_dirty();
    if (d.w > 0 && d.h > 0)
        win->show_rect(d.x - 1, d.y - 1, d.w + 2, d.h + 2);
    mp->clear_dirty();
}

// Of a type a signal handler may write; play_loop looks at it after each pass.
volatile std::sig_atomic_t termination_requested = 0;

namespace {
// Only sets the flag, because little else is allowed inside a signal handler.
extern "C" void on_termination(int) {
    termination_requested = 1;
}
} // namespace

void install_termination_handler() {
    struct sigaction sa = {};
    sa.sa_handler = on_termination;
    sigemptyset(&sa.sa_mask);
    // System calls that allow it start again after the signal instead of failing.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void play_loop(int *quit_code) {
    if (*quit_code != 0)
        return;
    Loop_timing t;
    do {
        play_pass(quit_code, t);
        // A signal ends the game without asking, once the running pass is done.
        if (termination_requested)
            *quit_code = 1;
    } while (*quit_code == 0);
}

// Returns 0 when nothing answered, 2 for Enter or button B, and 1 for another key, button or the
// release of a click. The first answer ends the call and leaves later events in the queue.
int read_wait_input() {
    Input_source &in = input_source();
    touch_sample = touchscreen_read();
    if (touch_sample && touch_sample->pressed) {
        const int tx = std::clamp<int>(touch_sample->x, 0, 319);
        const int ty = std::clamp<int>(touch_sample->y, 0, 239);
        in.warp_mouse(tx, ty);
        if (!touch_down) {
            in.push(make_event(Input_event::button_down, tx, ty, 1));
            touch_down = 1;
        }
    } else if (touch_sample && touch_down) {
        push_click(1, false);
        touch_down = 0;
    }
    Input_event ev;
    while (in.poll(ev)) {
        switch (ev.type) {
            case Input_event::key_down:
                if (ev.key == key_return || ev.key == key_kp_enter)
                    return 2;
                if (ev.key == 's' && (ev.mod & mod_alt) && (ev.mod & mod_ctrl)) {
                    make_screenshot(false);
                    break;
                }
                // S and the modifiers alone do not answer, or the screenshot chord would end the
                // wait before it is complete.
                if (ev.key == 's' || (ev.key >= key_first_modifier && ev.key <= key_last_modifier))
                    break;
                return 1;
            case Input_event::button_up:
                return 1;
            case Input_event::joy_down:
                return ev.button == hb_b ? 2 : 1;
            default:
                break;
        }
    }
    return 0;
}
