/*
 * Opens, raises, closes and hit-tests the windows of the user interface through one list, where
 * the last gump lies on top. While gumps pause the game, each non-persistent gump on the list
 * holds one pause of the time queue, so whatever adds or drops a gump must also pause or resume.
 * open_gump picks a window class from the shape number, places it in a cascade and appends it.
 * run_modal puts its caller's gump on the same list and feeds it events through handle_modal_event
 * until it is done or escaped.
 */
#include "gumps/gump_manager.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "actors/actors.h"
#include "actors/actors_near.h"
#include "audio/audio.h"
#include "config/configuration.h"
#include "engine/game.h"
#include "engine/gamewin.h"
#include "engine/mainloop.h"
#include "engine/startup.h"
#include "engine/ticks.h"
#include "engine/tqueue.h"
#include "gumps/actor_gump.h"
#include "gumps/container_gump.h"
#include "gumps/jawbone_gump.h"
#include "gumps/paperdoll.h"
#include "gumps/slider.h"
#include "gumps/yesno.h"
#include "handheld/gp2x.h"
#include "input/dragging.h"
#include "input/mouse.h"
#include "map/mapexport.h"
#include "objects/contain.h"
#include "objects/jawbone.h"
#include "shapes/shapeman.h"
#include "shapes/shapes.h"
#include "video/imagewin.h"
#include "video/input.h"

namespace {
const int number_font = 2;
const int gump_open_sfx = 14; // first part's numbering

Time_sensitive_queue *queue() {
    return Game_singletons::gwin ? Game_singletons::gwin->get_tqueue() : nullptr;
}
} // namespace

Gump_manager::Gump_manager() {
    if (!config)
        return;
    std::string v;
    config->value("config/gameplay/right_click_closes_gumps", v, "yes");
    // Any value but "no" leaves right-click closing on, while only an exact "yes" stops gumps from
    // pausing the game. Both settings are written back, so a missing entry appears with its
    // default; the second is first reduced to yes or no.
    right_click_closes = v != "no";
    config->set("config/gameplay/right_click_closes_gumps", v, true);
    config->value("config/gameplay/gumps_dont_pause_game", v, "no");
    dont_pause = v == "yes";
    config->set("config/gameplay/gumps_dont_pause_game", dont_pause ? "yes" : "no", true);
}

Gump_manager::~Gump_manager() {
    // Modal gumps are skipped because their callers own them; prompt_for_number, for one, keeps
    // its slider on the stack, where delete would be invalid.
    for (Gump *g : open_gumps)
        if (!g->is_modal())
            delete g;
}

void Gump_manager::pause_queue() {
    if (Time_sensitive_queue *tq = queue())
        tq->pause(current_ticks);
}

void Gump_manager::resume_queue() {
    if (Time_sensitive_queue *tq = queue())
        tq->end_pause(current_ticks);
}

// Switching with gumps open must settle the pauses they already hold: with three non-persistent
// gumps open, turning the setting on ends three pauses and turning it off starts three. Setting
// the same value again returns early, since repeating this would upset the balance.
void Gump_manager::set_dont_pause(bool tf) {
    if (tf == dont_pause)
        return;
    dont_pause = tf;
    for (Gump *g : open_gumps)
        if (!g->is_persistent()) {
            if (dont_pause)
                resume_queue();
            else
                pause_queue();
        }
}

void Gump_manager::append_gump(Gump *gump) {
    open_gumps.push_back(gump);
    if (gump->is_persistent())
        return;
    open_count++;
    if (pauses())
        pause_queue();
}

void Gump_manager::remove_gump(Gump *gump) {
    auto it = std::find(open_gumps.begin(), open_gumps.end(), gump);
    // A gump that is not on the list leaves the count and the pauses alone, so removing one twice
    // cannot end a pause that belongs to another gump.
    if (it == open_gumps.end())
        return;
    open_gumps.erase(it);
    if (gump->is_persistent())
        return;
    if (open_count > 0)
        open_count--;
    if (pauses())
        resume_queue();
}

void Gump_manager::close_gump(Gump *gump) {
    remove_gump(gump);
    delete gump;
}

void Gump_manager::close_all_gumps(bool pers) {
    bool closed = false;
    // erase returns the iterator of the next gump, so only the branch that skips a gump advances
    // it. Each non-persistent gump closed here ends the one pause it held, as remove_gump would
    // have done.
    for (auto it = open_gumps.begin(); it != open_gumps.end();) {
        Gump *g = *it;
        if (g->is_modal() || (g->is_persistent() && !pers)) {
            ++it;
            continue;
        }
        if (!g->is_persistent() && pauses())
            resume_queue();
        it = open_gumps.erase(it);
        delete g;
        closed = true;
    }
    open_count = 0;
    if (gwin && gwin->get_proximity())
        gwin->get_proximity()->wait(4);
    if (closed && gwin)
        gwin->paint();
}

bool Gump_manager::any_gump_open(bool no_persistent) const {
    if (!no_persistent)
        return !open_gumps.empty();
    return std::any_of(open_gumps.begin(), open_gumps.end(),
                       [](const Gump *g) { return !g->is_persistent(); });
}

Gump *Gump_manager::find_gump_at(int x, int y, bool pers) const {
    for (auto it = open_gumps.rbegin(); it != open_gumps.rend(); ++it)
        if ((pers || !(*it)->is_persistent()) && (*it)->has_point(x, y))
            return *it;
    return nullptr;
}

// Looks only at the direct owner: for an object in a bag inside a chest it finds the bag's gump,
// not the chest's. An object without an owner gives null.
Gump *Gump_manager::find_gump_for_object(Game_object *obj) const {
    Game_object *owner = obj ? obj->get_owner() : nullptr;
    if (!owner)
        return nullptr;
    for (Gump *g : open_gumps)
        if (g->get_owner() == owner)
            return g;
    return nullptr;
}

Gump *Gump_manager::find_gump_by_shape(Game_object *obj, int shapenum) const {
    for (Gump *g : open_gumps)
        if (g->get_owner() == obj && g->get_shapenum() == shapenum)
            return g;
    return nullptr;
}

void Gump_manager::update_gumps() {
    // The loop runs over a copy, so an update that opens a gump or closes its own does not
    // invalidate the iteration.
    for (Gump *g : std::vector<Gump *>(open_gumps))
        g->update();
}

void Gump_manager::paint_gumps() {
    for (Gump *g : open_gumps)
        g->paint();
}

void Gump_manager::open_gump(Game_object *obj, int shapenum) {
    int paperdoll = 0;
    // 1 stands for an actor window from the gumps file, 2 for one from the paperdoll file. Shape
    // 60 gives 1 in the first part; shape 123 gives 2 in the second part, and elsewhere only when
    // paperdolls are in use.
    if (shapenum >= 57 && shapenum <= 68 && Quarn_Game == FIRST_GAME_PART)
        paperdoll = 1;
    else if (shapenum == 123 &&
             (Quarn_Game == SECOND_GAME_PART || (sman && sman->get_paperdolls_in_use())))
        paperdoll = 2;
    if (gwin) {
        Gump *dragged = gwin->get_dragging_gump();
        if (dragged && dragged->get_owner() == obj && dragged->get_shapenum() == shapenum)
            return;
    }
    if (Gump *open = find_gump_by_shape(obj, shapenum)) {
        // Removing and appending moves the gump to the top; its pause is ended and started again,
        // so the balance holds.
        if (open != open_gumps.back()) {
            remove_gump(open);
            append_gump(open);
        }
        if (gwin)
            gwin->paint();
        return;
    }
    const int file = paperdoll == 2 ? SF_PAPERDOL_VGA : SF_GUMPS_VGA;
    ShapeID probe(shapenum, 0, file);
    Shape_frame *frame = probe.get_shape();
    if (!frame) {
        // A game's or a patch's data may lack the picture.
        std::cerr << "Gump shape " << shapenum << " has no frame 0: no window opened" << std::endl;
        return;
    }
    const int w = gwin ? gwin->get_width() : 320, h = gwin ? gwin->get_height() : 200;
    // The offset grows by a tenth of the window per step: at 320 by 200, step 0 gives (32, 20) and
    // step 3 gives (128, 80). If the frame would cross the right or bottom edge, the cascade
    // restarts at step 0.
    int x = (cascade + 1) * w / 10, y = (cascade + 1) * h / 10;
    if (w < x + frame->get_xright() || h < y + frame->get_ybelow()) {
        x = w / 10;
        y = h / 10;
        cascade = 0;
    }
    Actor *actor = obj ? obj->as_actor() : nullptr;
    Game *game = Game::get_current();
    const int jawbone_shape = game ? game->get_shape_by_name("gumps/jawbone") : -1;
    Gump *gump = nullptr;
    // Actor windows need an actor and the jawbone window a Jawbone_object; when the object is of
    // another kind, gump stays null and the container window below takes over.
    if (paperdoll == 2 && actor) {
        gump = new Paperdoll_gump(actor, x, y, actor->get_npc_num());
    } else if (paperdoll == 1 && actor) {
        gump = new Actor_gump(actor, x, y, shapenum);
    } else if (Quarn_Game == SECOND_GAME_PART && shapenum == jawbone_shape) {
        if (auto *jaw = dynamic_cast<Jawbone_object *>(obj))
            gump = new Jawbone_gump(jaw, x, y);
    }
    // TODO(gumps): the statistics, spellbook, spell scroll and combat
    // statistics windows; until they exist those objects open in a
    // container window.
    if (!gump) {
        auto *cont = new Container_gump(obj, x, y, shapenum);
        cont->init_area(shapenum);
        gump = cont;
    }
    append_gump(gump);
    cascade = cascade + 1 == 8 ? 0 : cascade + 1;
    if (Audio *audio = Audio::get_ptr())
        audio->play_sound_effect(Audio::game_sfx(gump_open_sfx), 128, 0, 0);
    if (gwin)
        gwin->paint();
}

bool Gump_manager::double_clicked(int x, int y, Game_object *&obj) {
    Gump *gump = find_gump_at(x, y, true);
    if (!gump)
        return false;
    if (Game_object *found = gump->find_object(x, y)) {
        obj = found;
        return true;
    }
    if (Gump_button *button = gump->on_button(x, y)) {
        button->double_clicked(x, y);
        return true;
    }
    if (gwin && gwin->get_double_click_closes_gumps()) {
        // close may delete the gump, so it must not be used after this call.
        gump->close();
        gwin->paint();
    }
    return true;
}

// Answering no leaves quit_code as it was, so a value set earlier is still returned.
int Gump_manager::confirm_quit() {
    if (Yesno_gump::ask("Do you really want to quit?"))
        quit_code = 1;
    return quit_code;
}

int Gump_manager::prompt_for_number(int minval, int maxval, int step, int defval,
                                    Paintable *paint) {
    Slider_gump slider(minval, maxval, step, defval);
    // The slider lives on the stack, and run_modal takes it off the list before returning. An
    // escaped slider gives 0, which callers cannot tell from a chosen 0 if the range includes it.
    const bool ok = run_modal(&slider, 0, paint);
    return ok ? slider.get_val() : 0;
}

void Gump_manager::paint_number(int n, int x, int y) {
    if (!sman)
        return;
    const std::string text = std::to_string(n);
    sman->paint_text(number_font, text.c_str(), x - sman->get_text_width(number_font, text.c_str()),
                     y);
}

bool Gump_manager::any_dpad_held() const {
    Input_source &in = input_source();
    for (int b = hb_up; b <= hb_up_right; b++)
        if (in.joy_held(b))
            return true;
    return false;
}

bool Gump_manager::run_modal(Modal_gump *gump, int pointer_frame, Paintable *paint) {
    Input_source &in = input_source();
    // Modal loops can nest; only the outermost call switches unicode input on, and the last one to
    // end switches it off.
    if (modal_count++ == 0)
        in.set_unicode(true);
    // This pause comes on top of the one append_gump may start, so the time queue stands still
    // during a modal gump even when gumps are set not to pause the game.
    if (Time_sensitive_queue *tq = queue())
        tq->pause(Ticks::now());
    Mouse_pointer *mp = Mouse_pointer::get_pointer();
    const int old_frame = mp ? mp->get_framenum() : 0;
    if (mp && pointer_frame != 1000 && pointer_frame != old_frame)
        mp->select_frame(pointer_frame);
    append_gump(gump);
    if (gwin) {
        gwin->paint();
        if (paint)
            paint->paint();
    }
    if (mp)
        mp->draw();
    Image_window8 *win = gwin ? gwin->get_win() : nullptr;
    if (gwin && gwin->get_painted()) {
        if (win)
            win->show();
        gwin->clear_painted();
    }
    // A right press made before this loop must not let its later release close the gump.
    right_pressed = false;
    bool escaped = false;
    Loop_timing timing;
    while (!gump->is_done() && !escaped) {
        pace_pass(timing);
        current_ticks = Ticks::now();
        if (mp)
            mp->hide();
        pointer_moved = false;
        // A step of the direction buttons sets the delay to 1, and this line clears it in the next
        // pass. Since handle_modal_event also tries a step for every event, the delay holds
        // movement to one step a pass however many events arrive.
        if (dpad_delay > 0)
            dpad_delay--;
        // Touches become ordinary mouse events: button 1, or button 3 while the shoulder button is
        // held. The touch flags make a finger resting on the screen push one press and not one in
        // every pass.
        if (Touchscreen_sample *s = touchscreen_read()) {
            auto push_button = [&in](Input_event::Type type, int button, int bx, int by) {
                in.push(make_event(type, bx, by, button));
            };
            if (s->pressed) {
                const int tx = std::clamp<int>(s->x, 0, 319), ty = std::clamp<int>(s->y, 0, 239);
                in.warp_mouse(tx, ty);
                if (!touch_down && !shoulder_held) {
                    push_button(Input_event::button_down, 1, tx, ty);
                    touch_down = 1;
                } else if (!touch_right_down && shoulder_held) {
                    push_button(Input_event::button_down, 3, tx, ty);
                    touch_right_down = 1;
                }
            } else {
                int mx, my;
                in.get_mouse(mx, my);
                if (touch_down && !shoulder_held) {
                    push_button(Input_event::button_up, 1, mx, my);
                    touch_down = 0;
                } else if (touch_right_down && shoulder_held) {
                    push_button(Input_event::button_up, 3, mx, my);
                    touch_right_down = 0;
                }
            }
        }
        Input_event ev;
        bool any = false;
        while (!gump->is_done() && !escaped && in.poll(ev)) {
            any = true;
            if (!handle_modal_event(gump, ev))
                escaped = true;
        }
        if (!any && !gump->is_done() && !escaped && any_dpad_held() && dpad_delay == 0)
            dpad_pointer_step();
        if (termination_requested)
            escaped = true;
        if (mp)
            mp->draw();
        if (gwin && gwin->get_painted()) {
            if (win)
                win->show();
            gwin->clear_painted();
        } else if (pointer_moved && mp && win) {
            show_pointer_area(win, mp);
        }
    }
    if (mp)
        mp->hide();
    // The gump must be off the list before the final paint, or it would be drawn once more. The
    // pointer frame is compared with the one found at the start, so a frame selected during the
    // loop is undone too.
    remove_gump(gump);
    if (mp && mp->get_framenum() != old_frame)
        mp->select_frame(old_frame);
    if (gwin) {
        gwin->paint();
        if (win)
            win->show();
        gwin->clear_painted();
    }
    if (Time_sensitive_queue *tq = queue())
        tq->end_pause(Ticks::now());
    if (--modal_count == 0)
        in.set_unicode(false);
    // Escaping wins: a gump that is already done when termination is requested still gives false.
    return !escaped;
}

// Works in game pixels and warps in window pixels. At scale 2 with the mouse at (101, 60) and up
// and right held, the position is (50, 30), moves to (55, 25) and is warped to (110, 50).
void Gump_manager::dpad_pointer_step() {
    if (dpad_delay != 0)
        return;
    Input_source &in = input_source();
    const int scale = pointer_scale();
    int mx, my;
    in.get_mouse(mx, my);
    int x = mx / scale, y = my / scale;
    bool moved = false;
    if (in.joy_held(hb_up)) {
        y -= 5;
        moved = true;
    }
    if (in.joy_held(hb_down)) {
        y += 5;
        moved = true;
    }
    if (in.joy_held(hb_left)) {
        x -= 5;
        moved = true;
    }
    if (in.joy_held(hb_right)) {
        x += 5;
        moved = true;
    }
    // The separate diagonal buttons count only when no straight direction is held, which keeps a
    // step from being added twice; the first one held wins.
    if (!moved) {
        static const struct {
            int button, dx, dy;
        } diagonals[] = {{hb_up_left, -5, -5},
                         {hb_up_right, 5, -5},
                         {hb_down_left, -5, 5},
                         {hb_down_right, 5, 5}};
        for (const auto &d : diagonals)
            if (in.joy_held(d.button)) {
                x += d.dx;
                y += d.dy;
                moved = true;
                break;
            }
    }
    if (!moved)
        return;
    dpad_delay = 1;
    in.warp_mouse(x * scale, y * scale);
}

bool Gump_manager::handle_modal_event(Modal_gump *gump, const Input_event &ev) {
    Input_source &in = input_source();
    const int scale = pointer_scale();
    const int x = ev.x / scale, y = ev.y / scale;
    dpad_pointer_step();
    // Some handheld buttons are turned into mouse or key events and queued, so they come back
    // through the matching cases of this switch. The position stays in window pixels because it is
    // divided by the scale then.
    auto push_at_pointer = [&in](Input_event::Type type, int button) {
        Input_event e;
        e.type = type;
        e.button = button;
        in.get_mouse(e.x, e.y);
        in.push(e);
    };
    auto push_key = [&in](int key, int unicode) {
        Input_event e;
        e.type = Input_event::key_down;
        e.key = key;
        e.unicode = unicode;
        in.push(e);
    };
    const bool mouse3rd = gwin && gwin->get_mouse3rd();
    switch (ev.type) {
        case Input_event::motion:
            if (Mouse_pointer *mp = Mouse_pointer::get_pointer())
                mp->move_to(x, y);
            pointer_moved = true;
            if (in.mouse_held(1))
                gump->mouse_drag(x, y);
            break;
        case Input_event::button_down:
            if (ev.button == 1)
                gump->mouse_down(x, y);
            else if (ev.button == 2 && mouse3rd) {
                gump->key_down(13);
                gump->text_input(13, 13);
            } else if (ev.button == 3)
                right_pressed = true;
            else if (ev.button == 4)
                gump->wheel_up();
            else if (ev.button == 5)
                gump->wheel_down();
            break;
        case Input_event::button_up:
            if (ev.button == 1)
                gump->mouse_up(x, y);
            else if (ev.button == 3 && mouse3rd && right_pressed) {
                // The press is used up even when right-click closing is off. When it is on, false
                // makes run_modal report an escape.
                right_pressed = false;
                if (right_click_closes)
                    return false;
            }
            break;
        case Input_event::joy_down:
            switch (ev.button) {
                case hb_l:
                    gump->key_down(276);
                    break;
                case hb_r:
                    gump->key_down(275);
                    break;
                case hb_a:
                    push_at_pointer(Input_event::button_down, 3);
                    break;
                case hb_b:
                    push_at_pointer(Input_event::button_down, 1);
                    break;
                case hb_y:
                    push_key('y', 'Y');
                    break;
                case hb_x:
                    push_key('x', 'X');
                    break;
                default:
                    break;
            }
            break;
        case Input_event::joy_up:
            if (ev.button == hb_a)
                push_at_pointer(Input_event::button_up, 3);
            else if (ev.button == hb_b)
                push_at_pointer(Input_event::button_up, 1);
            break;
        case Input_event::quit:
            if (confirm_quit())
                return false;
            break;
        case Input_event::key_down:
            if (ev.key == key_escape)
                return false;
            if (ev.key == 's' && (ev.mod & mod_alt) && (ev.mod & mod_ctrl)) {
                make_screenshot(true);
                break;
            }
            gump->key_down(ev.key);
            gump->text_input(ev.key, ev.unicode);
            break;
        default:
            break;
    }
    return true;
}
