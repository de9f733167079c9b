// Screen geometry of the view.
#include "gamewin.h"

#include "objects/gameobj.h"
#include "shapes/shapes.h"

void Game_window::set_scroll_corner(int tx, int ty) {
    scroll_tx = tx;
    scroll_ty = ty;
    int w = get_width() / c_tilesize, h = get_height() / c_tilesize;
    scroll_bounds = Rectangle(scroll_tx + (w - 2) / 2, scroll_ty + (h - 2) / 2, 2, 2);
}

void Game_window::get_tile_location(int tx, int ty, int lift, int &x, int &y) const {
    int dx = static_cast<int16_t>(tx - scroll_tx + 1);
    int dy = static_cast<int16_t>(ty - scroll_ty + 1);
    // Only this side is corrected: a tile just across the world's edge to
    // the left or above lands far off the right or bottom.
    if (dx < -c_num_tiles / 2)
        dx += c_num_tiles;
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
