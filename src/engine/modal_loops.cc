/*
 * Runs small loops inside a game call, each holding its caller until a click or key comes, a
 * scrolling period ends or an actor stops walking. A pass starts with begin_pass, which waits,
 * reads the clock and hides the pointer; events and painting follow, and end_pass draws the
 * pointer and shows the result. The state shared with the main loop, such as current_ticks,
 * pointer_moved and the drag flags, is written here too. The click wait pauses the time queue for
 * its whole length, while the other two loops keep running it, so the world moves on under them.
 */
#include "engine/modal_loops.h"

#include <algorithm>
#include <cctype>

#include "actors/actors.h"
#include "base/dir.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "handheld/gp2x.h"
#include "input/mouse.h"
#include "map/mapexport.h"
#include "shapes/shapeid.h"
#include "shapes/shapes.h"
#include "video/ibuf8.h"
#include "video/imagewin.h"
#include "video/input.h"

namespace {
// The two loops that run the queue repaint when more than this has passed since their last repaint
// slot, or sooner if something was painted.
const uint32_t pass_ms = 50;
const int scroll_window_sprite = 10;

// The order matters: the clock is read after the wait, so current_ticks is fresh for the queue,
// and the pointer is off the image before anything paints under it. Clearing pointer_moved here
// means it tells of this pass's events only.
void begin_pass(Loop_timing &t) {
    pace_pass(t);
    current_ticks = Ticks::now();
    if (Mouse_pointer *mp = Mouse_pointer::get_pointer())
        mp->hide();
    pointer_moved = false;
}

// Draws the pointer and shows the window: all of it after painting, else
// only where the pointer moved.
void end_pass(Game_window *gwin) {
    Mouse_pointer *mp = Mouse_pointer::get_pointer();
    if (mp)
        mp->draw();
    Image_window8 *win = gwin->get_win();
    if (gwin->get_painted()) {
        if (win)
            win->show();
        // Clearing the flag lets the next pass fall back to showing just the pointer's area. It is
        // cleared even without a window.
        gwin->clear_painted();
    } else if (pointer_moved && mp && win) {
        show_pointer_area(win, mp);
    }
}

// The pointer follows a motion event of a modal loop.
void follow(const Input_event &ev) {
    // end_pass shows the pointer's new place on an unpainted pass only if this is set. Events come
    // in window pixels and the pointer lives in game pixels: at scale 2, an event at 200,100 puts
    // it at 100,50.
    pointer_moved = true;
    if (Mouse_pointer *mp = Mouse_pointer::get_pointer()) {
        const int scale = pointer_scale();
        mp->move_to(ev.x / scale, ev.y / scale);
    }
}

// Does nothing while the game is stopped. A paused queue is still given the time through
// activate_always; a running one is activated only once its first entry is due. The signed
// difference keeps that test right when the tick count wraps: due at 5 with the clock at
// 0xFFFFFFFE gives 7, so not yet.
void run_queue(Game_window *gwin) {
    Time_sensitive_queue *tq = gwin->get_tqueue();
    if (!gwin->is_running())
        return;
    if (tq->paused())
        tq->activate_always(current_ticks);
    else if (!tq->empty() && static_cast<int32_t>(tq->first_due() - current_ticks) <= 0)
        tq->activate(current_ticks);
}

// The look-around window: frame 0 of sprite 10 centred over the view, all
// round it black.
void paint_scroll_window(Game_window *gwin) {
    Image_buffer8 *ib = gwin->get_win_ib8();
    const int w = gwin->get_width(), h = gwin->get_height();
    ShapeID sprite(scroll_window_sprite, 0, SF_SPRITES_VGA);
    Shape_frame *frame = sprite.get_shape();
    if (!ib || !frame)
        return;
    const int fw = frame->get_width(), fh = frame->get_height();
    const int left = (w - fw) / 2, top = (h - fh) / 2;
    // The shape is placed by its origin, so the frame's reach left of and above the origin is
    // added to the wanted corner.
    sprite.paint_shape(left + frame->get_xleft(), top + frame->get_yabove());
    // Skips empty or negative bars, which arise when the frame is as large as the view or larger.
    // For a 320x200 view and a 100x60 frame, left is 110 and top 70: bars of 320x70 lie at y 0 and
    // y 130, and bars of 110x60 at x 0 and x 210.
    auto black = [ib](int bw, int bh, int x, int y) {
        if (bw > 0 && bh > 0)
            ib->fill8(0, bw, bh, x, y);
    };
    black(w, top, 0, 0);
    black(w, h - top - fh, 0, top + fh);
    black(left, fh, 0, top);
    black(w - left - fw, fh, left + fw, top);
}

// Direction 0 north, clockwise, from the window's centre to a point.
int direction_from_centre(Game_window *gwin, int x, int y) {
    int cx = gwin->get_width() / 2, cy = gwin->get_height() / 2;
    // Screen y grows downwards, so it is subtracted from the centre to make upwards positive. In a
    // 320x200 window the point 160,20 gives 80 and 0, which is north.
    return direction_from_delta(cy - y, x - cx);
}
} // namespace

// Returns true for a left release, with its place in x and y, or for a key when chr is given;
// false for Escape or an enabled right click. A chr of 0 on true means a click. With drag_ok, a
// left press also writes x and y, so they may change even if the wait is then cancelled. A
// pointer_frame of 1000 keeps the current pointer.
bool wait_for_click(int &x, int &y, int pointer_frame, char *chr, bool drag_ok, Paintable *paint) {
    Game_window *gwin = Game_window::get_instance();
    Input_source &in = input_source();
    Loop_actions &act = loop_actions();
    if (chr)
        *chr = 0;
    Mouse_pointer *mp = Mouse_pointer::get_pointer();
    const int old_frame = mp ? mp->get_framenum() : 0;
    if (mp && pointer_frame != 1000 && pointer_frame != old_frame)
        mp->select_frame(pointer_frame);
    if (paint)
        paint->paint();
    if (mp)
        mp->draw();
    if (Image_window8 *win = gwin->get_win())
        win->show();
    gwin->clear_painted();
    Time_sensitive_queue *tq = gwin->get_tqueue();
    // Timed events stand still during the wait. Each return must go through finish, which ends the
    // pause with the current pass's time and puts the old pointer frame back.
    tq->pause(current_ticks);
    drag_started = false;
    bool right_pressed = false;
    Loop_timing t;
    auto finish = [&](bool result) {
        tq->end_pause(current_ticks);
        if (mp && mp->get_framenum() != old_frame)
            mp->select_frame(old_frame);
        return result;
    };
    for (;;) {
        begin_pass(t);
        if (dpad_delay > 0)
            dpad_delay--;
        Touchscreen_sample *s = touchscreen_read();
        // A touch is turned into a left press and queued, so the event loop below treats it like
        // the mouse. touch_down makes a resting finger count once.
        if (s && s->pressed && !touch_down) {
            int tx = std::clamp<int>(s->x, 0, 319), ty = std::clamp<int>(s->y, 0, 239);
            in.warp_mouse(tx, ty);
            Input_event ev;
            ev.type = Input_event::button_down;
            ev.button = 1;
            ev.x = tx;
            ev.y = ty;
            in.push(ev);
            touch_down = 1;
        } else if (s && !s->pressed && touch_down) {
            Input_event ev;
            ev.type = Input_event::button_up;
            ev.button = 1;
            // The release happens where the pointer is now, not at the sample's own position.
            in.get_mouse(ev.x, ev.y);
            in.push(ev);
            touch_down = 0;
        }
        Input_event ev;
        while (in.poll(ev)) {
            int scale = pointer_scale();
            int ex = ev.x / scale, ey = ev.y / scale;
            bool left_down = (ev.type == Input_event::button_down && ev.button == 1) ||
                             (ev.type == Input_event::joy_down && ev.button == hb_b);
            bool left_up = (ev.type == Input_event::button_up && ev.button == 1) ||
                           (ev.type == Input_event::joy_up && ev.button == hb_b);
            bool right_down = (ev.type == Input_event::button_down && ev.button == 3) ||
                              (ev.type == Input_event::joy_down && ev.button == hb_a);
            bool right_up = (ev.type == Input_event::button_up && ev.button == 3) ||
                            (ev.type == Input_event::joy_up && ev.button == hb_a);
            // Handheld buttons stand in for the mouse, B for left and A for right, but their place
            // is taken from the mouse.
            if (ev.type == Input_event::joy_down || ev.type == Input_event::joy_up) {
                int mx, my;
                in.get_mouse(mx, my);
                ex = mx / scale;
                ey = my / scale;
            }
            if (ev.type == Input_event::focus_gained) {
                gwin->resume();
            } else if (ev.type == Input_event::focus_lost) {
                gwin->pause();
            } else if (ev.type == Input_event::key_down) {
                if (ev.key == key_escape)
                    return finish(false);
                // A modifier alone is no answer; otherwise pressing Shift for a capital would end
                // the wait.
                if (ev.key >= key_first_modifier && ev.key <= key_last_modifier)
                    continue;
                // ALT-CTRL-s: a screenshot without a word, and the wait goes on.
                if (ev.key == 's' && (ev.mod & mod_alt) && (ev.mod & mod_ctrl)) {
                    make_screenshot(true);
                    continue;
                }
                if (chr) {
                    int c = ev.key;
                    // Shift only turns letters into capitals: Shift with a gives A, but Shift with
                    // 1 still gives 1. The limit of 128 keeps toupper to plain characters.
                    if ((ev.mod & mod_shift) && c < 128)
                        c = std::toupper(c);
                    *chr = static_cast<char>(c);
                    return finish(true);
                }
            } else if (ev.type == Input_event::motion) {
                follow(ev);
                if (drag_ok &&
                    (in.mouse_held(1) || in.joy_held(hb_b) || (touch_down && !shoulder_held)))
                    drag_moved = act.track_drag(ex, ey);
            } else if (right_down) {
                // Only a right release whose press was seen in this wait can cancel it, so letting
                // go of a button held since before does not.
                right_pressed = true;
            } else if (left_down) {
                if (drag_ok) {
                    x = ex;
                    y = ey;
                    drag_started = act.begin_drag(ex, ey);
                    drag_moved = false;
                }
            } else if (left_up) {
                x = ex;
                y = ey;
                // The shared flags are copied and cleared first, so end_drag already runs with no
                // drag in progress. If it returns true the release belonged to the drag and the
                // wait goes on; otherwise it counts as a click.
                bool dragging = drag_started, moved = drag_moved;
                drag_started = drag_moved = false;
                if (dragging && act.end_drag(ex, ey, moved))
                    continue;
                if (chr)
                    *chr = 0;
                return finish(true);
            } else if (right_up) {
                act.stop_avatar();
                if (gwin->get_mouse3rd() && right_pressed) {
                    right_pressed = false;
                    return finish(false);
                }
            }
        }
        // Moves the mouse 5 window pixels per pass while held. The delay of 1 set here is counted
        // down at the start of the next pass, so movement is continuous, while a longer delay left
        // by another loop runs out first. The diagonal buttons count only when no straight one is
        // held.
        if (dpad_delay == 0) {
            int mx, my;
            in.get_mouse(mx, my);
            int nx = mx, ny = my;
            bool up = in.joy_held(hb_up), down = in.joy_held(hb_down);
            bool left = in.joy_held(hb_left), right = in.joy_held(hb_right);
            if (up || down || left || right) {
                ny += (down ? 5 : 0) - (up ? 5 : 0);
                nx += (right ? 5 : 0) - (left ? 5 : 0);
            } else if (in.joy_held(hb_up_left)) {
                nx -= 5, ny -= 5;
            } else if (in.joy_held(hb_up_right)) {
                nx += 5, ny -= 5;
            } else if (in.joy_held(hb_down_left)) {
                nx -= 5, ny += 5;
            } else if (in.joy_held(hb_down_right)) {
                nx += 5, ny += 5;
            }
            if (nx != mx || ny != my || up || down || left || right) {
                dpad_delay = 1;
                in.warp_mouse(nx, ny);
            }
        }
        if (drag_started)
            gwin->paint_dirty();
        end_pass(gwin);
    }
}

// Scrolls while the right button or A is held, towards the side of the centre where the pointer
// lies. Ends at Escape or after duration_ms, but makes at least one pass, and then centres the
// view on the main actor again.
void run_view_scroll_mode(int duration_ms) {
    Game_window *gwin = Game_window::get_instance();
    Input_source &in = input_source();
    uint32_t end_time = Ticks::now() + static_cast<uint32_t>(duration_ms);
    uint32_t last_repaint = 0;
    Loop_timing t;
    bool done = false;
    Mouse_pointer *mp = Mouse_pointer::get_pointer();
    const bool was_drawn = mp && mp->is_onscreen();
    while (!done) {
        begin_pass(t);
        Input_event ev;
        while (in.poll(ev)) {
            if (ev.type == Input_event::key_down && ev.key == key_escape)
                done = true;
            else if (ev.type == Input_event::motion) {
                follow(ev);
                if (Mouse_pointer *mp = Mouse_pointer::get_pointer()) {
                    const int scale = pointer_scale();
                    mp->select_frame(Mouse_pointer::short_arrows +
                                     direction_from_centre(gwin, ev.x / scale, ev.y / scale));
                }
            }
        }
        uint32_t now = Ticks::now();
        if (static_cast<int32_t>(now - end_time) > 0)
            done = true;
        run_queue(gwin);
        if (last_repaint + pass_ms < now || gwin->get_painted()) {
            if (in.mouse_held(3) || in.joy_held(hb_a)) {
                int mx, my;
                in.get_mouse(mx, my);
                int scale = pointer_scale();
                // Indexed by direction, clockwise from north, as x and y steps. Direction 1 is
                // 1,-1, so the view shifts right and then up.
                static const int steps[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                                {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
                const int *d = steps[direction_from_centre(gwin, mx / scale, my / scale)];
                if (d[0] > 0)
                    gwin->shift_view_right();
                else if (d[0] < 0)
                    gwin->shift_view_left();
                if (d[1] > 0)
                    gwin->shift_view_down();
                else if (d[1] < 0)
                    gwin->shift_view_up();
            }
            // The frame and its black surround cover the view, so the whole of it is repainted
            // before they are laid on top again.
            gwin->set_all_dirty();
            gwin->paint_dirty();
            paint_scroll_window(gwin);
            // Advances in whole steps to keep an even beat: from 1000 with now at 1130 it stops at
            // 1100, and the next repaint comes after 1150.
            while (last_repaint + pass_ms < now)
                last_repaint += pass_ms;
        }
        end_pass(gwin);
    }
    // end_pass draws the pointer on each pass, so one that was hidden on entry must be hidden
    // again.
    if (mp && !was_drawn)
        mp->hide();
    if (Actor *av = gwin->get_main_actor())
        gwin->center_view(av->get_tile().get_packed());
}

// Returns when the actor stands on dest, its frame time falls to 0, its action is no longer the
// one it had on entry, or the limit passes; a limit_ms of 0 means no limit. The caller isn't told
// which, and must pass a real actor. If one of the first three already holds, no pass is made.
void wait_until_actor_arrives(Actor *actor, const Tile_position &dest, int limit_ms) {
    Game_window *gwin = Game_window::get_instance();
    Input_source &in = input_source();
    Action_check same_action(actor);
    uint32_t end_time = Ticks::now() + static_cast<uint32_t>(limit_ms);
    uint32_t last_repaint = 0;
    Loop_timing t;
    bool timed_out = false;
    Mouse_pointer *mp = Mouse_pointer::get_pointer();
    const bool was_drawn = mp && mp->is_onscreen();
    while (actor->get_frame_time() != 0 && same_action.still_current() &&
           actor->get_tile() != dest && !timed_out) {
        begin_pass(t);
        Input_event ev;
        // Other input meanwhile is dropped.
        while (in.poll(ev))
            if (ev.type == Input_event::motion)
                follow(ev);
        uint32_t now = Ticks::now();
        if (limit_ms != 0 && static_cast<int32_t>(now - end_time) > 0)
            timed_out = true;
        // Nothing else in this loop can carry the walk forward, so without it the wait would last
        // until the limit.
        run_queue(gwin);
        if (last_repaint + pass_ms < now || gwin->get_painted()) {
            gwin->paint_dirty();
            while (last_repaint + pass_ms < now)
                last_repaint += pass_ms;
        }
        end_pass(gwin);
    }
    if (mp && !was_drawn)
        mp->hide();
}
