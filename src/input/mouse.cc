/*
 * Draws the mouse pointer into the game's image buffer, keeps the pixels beneath it so that it can
 * be lifted off again, and picks its shape from the state of the game. draw saves the pixels under
 * box and paints the frame, and hide puts them back. Since both rely on box, the pointer has to be
 * hidden before a move or a change of frame shifts it. pick_direction_cursor also sets
 * avatar_speed from how far the mouse is from the avatar or barge.
 */
#include "input/mouse.h"

#include <algorithm>
#include <vector>

#include "actors/actors.h"
#include "base/dir.h"
#include "cheats/cheat.h"
#include "engine/gamewin.h"
#include "engine/ticks.h"
#include "files/utils.h"
#include "gumps/gump_manager.h"
#include "objects/barge.h"
#include "objects/gameobj.h"
#include "schedules/combat.h"
#include "video/ibuf8.h"
#include "video/imagewin.h"
#include "video/input.h"

namespace {

// Window coordinates to game coordinates and back.
int mouse_scale(Game_window *gwin) {
    Image_window8 *win = gwin ? gwin->get_win() : nullptr;
    if (!win || (win->is_fullscreen() && gwin->get_fastmouse()))
        return 1;
    return std::max(1, win->get_scale());
}

} // namespace

Mouse_pointer::Mouse_pointer(Game_window *g) : gwin(g) {
    if (is_path_key_defined("<PATCH>") && game_path_exists("<PATCH>/pointers.shp"))
        load("<PATCH>/pointers.shp");
    else
        load("<STATIC>/pointers.shp");
    // init runs after the shapes are loaded, as it measures their frames, and before select_frame,
    // which places box from the mouse position.
    init();
    select_frame(10);
}

Mouse_pointer::Mouse_pointer(Game_window *g, DataSource *shapes) : Shape_file(shapes), gwin(g) {
    init();
    select_frame(0);
}

Mouse_pointer::~Mouse_pointer() = default;

void Mouse_pointer::init() {
    int x, y;
    input_source().get_mouse(x, y);
    const int scale = mouse_scale(gwin);
    mousex = x / scale;
    mousey = y / scale;
    // One buffer that covers every frame drawn at the same origin.
    int left = 0, right = 0, above = 0, below = 0;
    for (int i = 0; i < get_num_frames(); ++i)
        if (Shape_frame *f = get_frame(i)) {
            left = std::max(left, f->get_xleft());
            right = std::max(right, f->get_xright());
            above = std::max(above, f->get_yabove());
            below = std::max(below, f->get_ybelow());
        }
    // One more for the origin's own column and row: a furthest reach of 3 left and 8 right gives a
    // width of 12.
    box.w = left + right + 1;
    box.h = above + below + 1;
    if (Image_buffer8 *ib = gwin ? gwin->get_win_ib8() : nullptr)
        save_under = ib->create_another(box.w, box.h);
    on_screen = false;
    avatar_speed = gwin ? gwin->get_frame_delay() : 0;
}

void Mouse_pointer::select_frame(int framenum) {
    cur_framenum = framenum;
    cur = nullptr;
    // Falls back to the nearest lower frame that exists: asking for 36 in a file of 12 frames
    // starts the search at 11. cur_framenum keeps the number asked for, so pick_direction_cursor
    // doesn't select it again next time.
    for (int n = std::min(framenum, get_num_frames() - 1); n >= 0 && !cur; --n)
        cur = get_frame(n);
    if (cur) {
        box.x = mousex - cur->get_xleft();
        box.y = mousey - cur->get_yabove();
    }
    dirty = dirty.w > 0 ? dirty.add(box) : box;
}

void Mouse_pointer::draw() {
    Image_buffer8 *ib = gwin ? gwin->get_win_ib8() : nullptr;
    if (on_screen || !ib || !save_under || !cur)
        return;
    // The copy has to come before the paint, or hide would put back the pointer instead of the
    // background.
    ib->get_block(save_under.get(), box.x, box.y);
    cur->paint_rle(ib, mousex, mousey);
    on_screen = true;
}

void Mouse_pointer::hide() {
    if (!on_screen)
        return;
    if (Image_buffer8 *ib = gwin ? gwin->get_win_ib8() : nullptr)
        ib->put_buffer(save_under.get(), box.x, box.y);
    on_screen = false;
    // Starts the dirty area afresh at the old position; the next move_to or select_frame adds the
    // new one.
    dirty = box;
}

void Mouse_pointer::move_to(int x, int y) {
    if (Image_buffer8 *ib = gwin ? gwin->get_win_ib8() : nullptr) {
        // In a buffer 320 pixels wide, x = 325 becomes 319, and at scale 2 the system mouse is
        // warped to 638 to agree.
        const int cx = std::min(x, ib->get_width() - 1), cy = std::min(y, ib->get_height() - 1);
        if (cx != x || cy != y) {
            const int scale = mouse_scale(gwin);
            input_source().warp_mouse(cx * scale, cy * scale);
        }
        x = cx;
        y = cy;
    }
    box.x += x - mousex;
    box.y += y - mousey;
    dirty = dirty.w > 0 ? dirty.add(box) : box;
    mousex = x;
    mousey = y;
}

// Unlike move_to, it neither clamps, warps the mouse nor adds to dirty.
void Mouse_pointer::set_location(int x, int y) {
    mousex = x;
    mousey = y;
    if (cur) {
        box.x = mousex - cur->get_xleft();
        box.y = mousey - cur->get_yabove();
    }
}

void Mouse_pointer::flash_shape(int framenum) {
    const int previous = cur_framenum;
    hide();
    if (framenum != cur_framenum)
        select_frame(framenum);
    draw();
    if (gwin && gwin->get_win()) {
        gwin->get_win()->show();
        gwin->clear_painted();
    }
    Ticks::delay(600);
    // Lifts the flashed shape before the repaint and before select_frame moves box. The pointer
    // ends off screen, with its earlier frame chosen, until the next draw.
    hide();
    if (gwin)
        gwin->paint();
    if (previous != cur_framenum)
        select_frame(previous);
    if (gwin)
        gwin->set_painted();
}

namespace {

// A foe near enough to hurry the walk: a living, hostile character whose
// fight has begun. God mode fears nobody.
bool hostile_near(Game_window *gwin) {
    if (cheat.in_god_mode())
        return false;
    std::vector<Actor *> near;
    gwin->get_nearby_npcs(near);
    for (Actor *npc : near) {
        if (npc->get_flag(Actor::dead) || npc->get_alignment() <= 1)
            continue;
        auto *fight = dynamic_cast<Combat_schedule *>(npc->get_schedule());
        if (fight && npc->get_schedule_type() == Actor::combat_schedule && fight->get_music_done())
            return true;
    }
    return false;
}

// The frame a map-editor mode shows, -1 for a mode without one.
int editor_frame(int mode) {
    static const int frames[4] = {Mouse_pointer::hand, 36, 40, Mouse_pointer::editor};
    return mode >= 0 && mode < 4 ? frames[mode] : -1;
}

// num / den, a zero distance to the edge counting as the whole way there.
float fraction(float num, float den) {
    if (den != 0)
        return num / den;
    return num > 0 ? 1.0f : 0.0f;
}

} // namespace

void Mouse_pointer::pick_direction_cursor() {
    if (!gwin)
        return;
    // -1 means that no fixed shape applies, so a direction arrow is worked out below. The fixed
    // shapes leave avatar_speed as it was.
    int frame = -1;
    Gump_manager *gm = gwin->get_gump_man();
    if (gwin->main_actor_frozen()) {
        frame = hand;
    } else if (!gm || !gm->any_gump_open()) {
        if (gwin->get_dragging_gump())
            frame = hand;
        else if (cheat.in_map_editor())
            frame = editor_frame(cheat.get_edit_mode());
        else if (Combat_schedule::is_paused())
            frame = short_combat_arrows; // the first, pointing north
    } else if (!gm->gumps_dont_pause_game()) {
        frame = hand;
    } else if (Gump *g = gm->find_gump_at(mousex, mousey, true)) {
        if (!g->keeps_map_pointer())
            frame = hand;
    }
    if (frame < 0) {
        Actor *avatar = gwin->get_main_actor();
        Barge_object *barge = gwin->get_moving_barge();
        if (!avatar && !barge)
            return;
        int ox, oy;
        if (barge) {
            // The barge's centre: its corner is its far south-east.
            gwin->get_shape_location(barge, ox, oy);
            ox -= 4 * barge->get_xtiles();
            oy -= 4 * barge->get_ytiles();
        } else {
            gwin->get_shape_location(avatar, ox, oy);
        }
        // Screen y grows downward, so dy is flipped to make up positive. In a 320 by 200 buffer
        // with the origin at (160, 100) and the mouse at (240, 80), dx = 80, dy = 20, fx = 0.5, fy
        // = 0.2 and f = 0.5, the middle range.
        const int dx = mousex - ox, dy = oy - mousey;
        const int d = direction_from_delta(dy, dx);
        Image_buffer8 *ib = gwin->get_win_ib8();
        const float w = static_cast<float>(ib->get_width()),
                    h = static_cast<float>(ib->get_height());
        const float fx = std::max(fraction(static_cast<float>(-dx), static_cast<float>(ox)),
                                  fraction(static_cast<float>(dx), w - static_cast<float>(ox)));
        const float fy = std::max(fraction(static_cast<float>(dy), static_cast<float>(oy)),
                                  fraction(static_cast<float>(-dy), h - static_cast<float>(oy)));
        const double f = std::max(fx, fy);
        const bool combat = gwin->in_combat_mode();
        // Nearby characters are searched only outside combat mode and from 0.4 outward. When hurry
        // is set, the long arrows are not chosen even at 0.8 and beyond.
        const bool hurry = combat || (f >= 0.4 && hostile_near(gwin));
        const int delay = gwin->get_frame_delay();
        if (f < 0.4) {
            frame = (combat ? short_combat_arrows : short_arrows) + d;
            avatar_speed = delay;
        } else if (f < 0.8 || hurry) {
            frame = (combat ? long_combat_arrows : medium_arrows) + d;
            // For a delay of 200 this gives 150 with hurry set and 100 otherwise; the outer range
            // gives 50.
            avatar_speed = hurry ? delay * 100 / 133 : delay / 2;
        } else {
            frame = long_arrows + d;
            avatar_speed = delay / 4;
        }
    }
    if (frame != cur_framenum)
        select_frame(frame);
}
