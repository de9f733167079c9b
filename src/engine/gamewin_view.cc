// Screen geometry of the view.
#include "engine/gamewin.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "actors/actors.h"
#include "effects/effects.h"
#include "gumps/gump_manager.h"
#include "map/gamemap.h"
#include "objects/barge.h"
#include "objects/chunks.h"
#include "objects/egg.h"
#include "objects/gameobj.h"
#include "shapes/shapes.h"
#include "usecode/ucsched.h"
#include "video/game_video.h"
#include "video/ibuf8.h"
#include "video/palette.h"

// Turns world tiles into window pixels and moves the view, either by centring it anew or by
// sliding it one tile. Tile coordinates wrap at the world's edges, so corners and differences are
// brought back into range. set_scroll_corner only stores the corner and a two by two box at the
// view's middle; set_scrolls adds the map read and the facts about the camera actor's place, and
// the centring methods end in it. scroll_if_needed compares a tile with that box, and shift_view
// keeps corner, box, pixels and dirty area in step.
void Game_window::set_scroll_corner(int tx, int ty) {
    scroll_tx = tx;
    scroll_ty = ty;
    int w = get_width() / c_tilesize, h = get_height() / c_tilesize;
    // In a view 40 tiles wide, (40 - 2) / 2 puts the box at columns 19 and 20 from the corner.
    scroll_bounds = Rectangle(scroll_tx + (w - 2) / 2, scroll_ty + (h - 2) / 2, 2, 2);
}

// Gives the last pixel, at lower right, of the tile as drawn: the corner tile at lift 0 yields
// c_tilesize - 1 on both axes, and each unit of lift takes four off.
void Game_window::get_tile_location(int tx, int ty, int lift, int &x, int &y) const {
    int dx = static_cast<int16_t>(tx - scroll_tx + 1);
    int dy = static_cast<int16_t>(ty - scroll_ty + 1);
    // Only this side is corrected: a tile just across the world's edge to
    // the left or above lands far off the right or bottom.
    if (dx < -c_num_tiles / 2)
        dx += c_num_tiles;
    // With the corner at row c_num_tiles - 2, row 1 gives 4 - c_num_tiles, which becomes 4.
    if (dy < -c_num_tiles / 2)
        dy += c_num_tiles;
    x = dx * c_tilesize - lift * 4 - 1;
    y = dy * c_tilesize - lift * 4 - 1;
}

void Game_window::get_shape_location(Game_object *obj, int &x, int &y) const {
    Tile_position t = obj->get_tile();
    get_tile_location(t.tx, t.ty, t.tz, x, y);
}

Rectangle Game_window::get_shape_rect(Game_object *obj) const {
    Shape_frame *s = obj->get_shape();
    if (!s)
        return Rectangle(0, 0, 0, 0);
    int x, y;
    get_shape_location(obj, x, y);
    return Rectangle(x - s->get_xleft(), y - s->get_yabove(), s->get_xleft() + s->get_xright() + 1,
                     s->get_yabove() + s->get_ybelow() + 1);
}

// The corner has to be set before the map read, which works on what is in view.
void Game_window::set_scrolls(int newscrolltx, int newscrollty) {
    set_scroll_corner(newscrolltx, newscrollty);
    Barge_object *old_barge = moving_barge;
    map->read_superchunks_in_view();
    // A barge that reading made the moving one gathers its riders.
    if (!old_barge && moving_barge) {
        // Cleared first, so set_moving_barge starts from no barge instead of finding this one in
        // place.
        Barge_object *b = moving_barge;
        moving_barge = nullptr;
        set_moving_barge(b);
    }
    if (!camera_actor || !camera_actor->in_world())
        return;
    Map_chunk *nlist = map->get_chunk(camera_actor->get_cx(), camera_actor->get_cy());
    nlist->need_cache();
    int tx = camera_actor->get_tx(), ty = camera_actor->get_ty();
    skip_above_actor = nlist->get_lowest_blocked_above(tx, ty, camera_actor->get_lift());
    in_dungeon = nlist->is_dungeon(tx, ty);
    ice_dungeon = nlist->get_quadrant_markers() == 15;
}

void Game_window::set_scrolls_centred(unsigned packed) {
    Tile_position t = Tile_position::from_packed(packed);
    int w = get_width() / c_tilesize, h = get_height() / c_tilesize;
    // Taking half the view away can go below zero: column 5 in a view 40 wide gives -15, which
    // wraps to c_num_tiles - 15.
    set_scrolls(wrap_tile(t.tx - w / 2), wrap_tile(t.ty - h / 2));
}

void Game_window::center_view(unsigned packed) {
    set_scrolls_centred(packed);
    set_all_dirty();
}

// Expects one tile along one axis: the block moves and the strip are one tile deep whatever dx and
// dy hold.
void Game_window::shift_view(int dx, int dy) {
    scroll_tx = wrap_tile(scroll_tx + dx);
    scroll_ty = wrap_tile(scroll_ty + dy);
    scroll_bounds.x = wrap_tile(scroll_bounds.x + dx);
    scroll_bounds.y = wrap_tile(scroll_bounds.y + dy);
    if (showing_gumps()) {
        // Gumps lie over the moved pixels: repaint everything.
        set_all_dirty();
        return;
    }
    // The tiles coming into view must be read before the strip is painted.
    map->read_superchunks_in_view();
    Image_buffer8 *ib = get_win_ib8();
    int w = get_width(), h = get_height();
    const int t = c_tilesize;
    Rectangle strip;
    if (dy < 0) {
        ib->move_block(0, 0, w, h - t, 0, t);
        strip = Rectangle(0, 0, w, t);
    } else if (dy > 0) {
        ib->move_block(0, t, w, h - t, 0, 0);
        strip = Rectangle(0, h - t, w, t);
    } else if (dx < 0) {
        ib->move_block(0, 0, w - t, h, t, 0);
        strip = Rectangle(0, 0, t, h);
    } else {
        ib->move_block(t, 0, w - t, h, 0, 0);
        strip = Rectangle(w - t, 0, t, h);
    }
    set_painted(); // every pixel moved
    // The area still to repaint moves with the pixels.
    if (dirty.w > 0) {
        dirty.shift(-dx * t, -dy * t);
        // What slid off the window is dropped, and the list of parts shrinks to this one rectangle
        // because its old entries name places before the move.
        dirty = dirty.intersect(get_win_rect());
        if (dirty.is_empty())
            clear_dirty();
        else
            dirty_parts.assign(1, dirty);
    }
    paint_area(strip);
}

namespace {
// a lies before b when b is less than half the world ahead of it.
bool lies_before(int a, int b) {
    // From a = c_num_tiles - 5 to b = 3, d is 8 - c_num_tiles, below minus half the world, so a
    // lies before b across the edge.
    int d = b - a;
    return (d >= 0 && d < c_num_tiles / 2) || d < -c_num_tiles / 2;
}
} // namespace

// Makes at most one shift on each axis per call, so a tile far off needs repeated calls; the
// result tells whether the view moved.
bool Game_window::scroll_if_needed(unsigned packed, int lift) {
    Tile_position t = Tile_position::from_packed(packed);
    // Height draws things up and left, so the tile is moved likewise before the test: lift 6
    // counts as three tiles.
    int tx = wrap_tile(t.tx - lift / 2);
    int ty = wrap_tile(t.ty - lift / 2);
    bool moved = false;
    int left = wrap_tile(scroll_bounds.x - 1);
    int right = (scroll_bounds.x + scroll_bounds.w) % c_num_tiles;
    if (tx == left || lies_before(tx, left)) {
        shift_view_left();
        moved = true;
    } else if (tx == right || lies_before(right, tx)) {
        shift_view_right();
        moved = true;
    }
    int top = wrap_tile(scroll_bounds.y - 1);
    int bottom = (scroll_bounds.y + scroll_bounds.h) % c_num_tiles;
    if (ty == top || lies_before(ty, top)) {
        shift_view_up();
        moved = true;
    } else if (ty == bottom || lies_before(bottom, ty)) {
        shift_view_down();
        moved = true;
    }
    return moved;
}

bool Game_window::is_in_cached_area(int tx, int ty) const {
    if (!camera_actor || !camera_actor->in_world())
        return false;
    int sx = std::abs(camera_actor->get_cx() / c_chunks_per_schunk - tx / c_tiles_per_schunk);
    int sy = std::abs(camera_actor->get_cy() / c_chunks_per_schunk - ty / c_tiles_per_schunk);
    // 11 are neighbours across the world's edge.
    auto near = [](int d) { return d == 0 || d == 1 || d == 11 || d == 12; };
    return near(sx) && near(sy);
}

// When the view returns to the main actor from another in a different chunk, emulate_cache clears
// up what is left behind; it needs the old camera actor, so it runs before the assignment.
void Game_window::set_camera_actor(Actor *a) {
    if (a == main_actor && camera_actor && camera_actor != a && main_actor &&
        (camera_actor->get_cx() != main_actor->get_cx() ||
         camera_actor->get_cy() != main_actor->get_cy()))
        emulate_cache(camera_actor->get_cx(), camera_actor->get_cy(), main_actor->get_cx(),
                      main_actor->get_cy());
    camera_actor = a;
    if (a)
        set_scrolls_centred(a->get_tile().get_packed());
    set_all_dirty();
}

// Compares the five by five chunks around the old and new centres and clears up those only the old
// one had.
void Game_window::emulate_cache(int oldcx, int oldcy, int newcx, int newcy) {
    if (oldcx == -1 || oldcy == -1)
        return;
    if (effects)
        effects->remove_weather_effects(far_weather);
    Usecode_script::terminate(
        Tile_position(newcx * c_tiles_per_chunk, newcy * c_tiles_per_chunk, 0), 64);
    bool keep[5][5] = {};
    for (int y = newcy - 2; y <= newcy + 2; y++) {
        if (y < oldcy - 2 || y > oldcy + 2)
            continue;
        for (int x = newcx - 2; x <= newcx + 2; x++) {
            if (x < oldcx - 2 || x > oldcx + 2)
                continue;
            // keep is indexed from the old block's corner. Going from column 10 to 12 keeps
            // indexes 2 to 4; chunks 8 and 9 are left.
            int dx = x - (oldcx - 2), dy = y - (oldcy - 2);
            assert(dx < 5);
            assert(dy < 5);
            keep[dy][dx] = true;
        }
    }
    // Collected first, because removing an object would change the list the iterator is walking.
    Object_vector removes;
    for (int dy = 0; dy < 5; dy++) {
        for (int dx = 0; dx < 5; dx++) {
            if (keep[dy][dx])
                continue;
            int cx = (oldcx - 2 + dx) % c_num_chunks, cy = (oldcy - 2 + dy) % c_num_chunks;
            if (cx < 0 || cy < 0)
                continue;
            Map_chunk *chunk = map->peek_chunk(cx, cy);
            if (!chunk)
                continue;
            Object_iterator next(chunk->get_objects());
            while (Game_object *obj = next.get_next()) {
                // Left behind, an egg may hatch again when the camera
                // comes back.
                if (Egg_object *egg = obj->as_egg())
                    egg->reset();
                if (obj->get_flag(is_temporary_flag))
                    removes.push_back(obj);
            }
        }
    }
    for (Game_object *obj : removes) {
        obj->delete_contents();
        obj->remove_this(false);
    }
    map->cache_out_far_superchunks(newcx, newcy);
    // Comes last, when nothing below uses the removed objects any more.
    flush_removed_objects();
}

void Game_window::resized(int neww, int newh, int newsc, int newscaler) {
    if (window)
        resize_game_video(window.get(), neww, newh, newsc, newscaler);
    if (palette)
        palette->apply(false);
    // Fetched again after the resize, which may have replaced the buffer, and before anything is
    // painted.
    shape_paint_buffer = get_win_ib8();
    if (main_actor) {
        center_view(main_actor->get_tile().get_packed());
        paint();
        if (effects && !showing_gumps()) {
            char msg[40];
            std::snprintf(msg, sizeof(msg), "%dx%dx%d", neww, newh, newsc);
            effects->center_text(msg);
        }
    }
}

bool Game_window::is_moving() const {
    if (moving_barge)
        return moving_barge->get_speed() > 0;
    return main_actor && main_actor->get_frame_time() != 0;
}

void Game_window::show_game_location(int x, int y) const {
    std::cout << "Game location is (" << scroll_tx + x / c_tilesize << ", "
              << scroll_ty + y / c_tilesize << ")" << std::endl;
}
