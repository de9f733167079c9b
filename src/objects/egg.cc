#include "objects/egg.h"

#include <algorithm>

#include "files/exceptions.h"
#include "gamemap.h"
#include "gamewin.h"
#include "objects/chunks.h"
#include "shapes/shapeinf.h"
#include "tiles.h"

void Egg_object::move(int newtx, int newty, int newlift) {
    if (newtx < 0 || newtx >= c_num_tiles || newty < 0 || newty >= c_num_tiles)
        return;
    remove_this(true);
    set_invalid();
    set_shape_pos(newtx % c_tiles_per_chunk, newty % c_tiles_per_chunk);
    set_lift(newlift);
    gmap->get_chunk(newtx / c_tiles_per_chunk, newty / c_tiles_per_chunk)->add_egg(this);
    gwin->add_dirty(this);
}

void Egg_object::set_area() {
    if (probability == 0 || type == path) {
        area = Rectangle(0, 0, 0, 0);
        return;
    }
    Tile_position t = get_tile();
    int d = distance;
    switch (criteria) {
        case cached_in:
            area = Rectangle(t.tx - 32, t.ty - 32, 64, 64);
            break;
        case avatar_far:
            area = Rectangle(t.tx - d - 1, t.ty - d - 1, 2 * d + 3, 2 * d + 3);
            break;
        case avatar_footpad:
        case party_footpad: {
            Shape_info &info = get_info();
            int xs = info.get_3d_xtiles(), ys = info.get_3d_ytiles();
            area = Rectangle(t.tx + 1 - xs, t.ty + 1 - ys, xs, ys);
            break;
        }
        default: {
            int w = (criteria == external_criteria && d <= 1) ? 2 * d + 3 : 2 * d + 1;
            area = Rectangle(t.tx - d, t.ty - d, w, w);
            break;
        }
    }
    // Clipped to the world; the far edges stay where they were.
    if (area.x < 0) {
        area.w += area.x;
        area.x = 0;
    }
    if (area.y < 0) {
        area.h += area.y;
        area.y = 0;
    }
    area.w = std::min(area.w, c_num_tiles - area.x);
    area.h = std::min(area.h, c_num_tiles - area.y);
}

bool Egg_object::is_active(Game_object *, int, int, int, int, int) {
    throw quarn_exception("Egg activity is not built yet");
}

void Egg_object::hatch(Game_object *, bool) {
    throw quarn_exception("Egg hatching is not built yet");
}
