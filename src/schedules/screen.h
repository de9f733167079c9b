// The view in tiles, as the schedules measure what can be seen.
#pragma once

#include "base/rect.h"
#include "base/tiles.h"
#include "engine/gamewin.h"

// The tiles the window shows: its corner and size rounded up to tiles.
inline Rectangle screen_tiles(const Game_window *gwin) {
    return Rectangle(gwin->get_scrolltx(), gwin->get_scrollty(), (gwin->get_width() + 7) / 8,
                     (gwin->get_height() + 7) / 8);
}

// Whether the tile lies in the rectangle, which may reach across the seam.
inline bool in_wrapped_rect(const Rectangle &r, const Tile_position &t) {
    return wrap_tile(t.tx - r.x) < r.w && wrap_tile(t.ty - r.y) < r.h;
}
